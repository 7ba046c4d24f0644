// The demo game's music heard through the audio output while the whole
// program plays it headless: the title's Ogg song, then the MIDI song of a
// stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mixer.h"
#include "platform/msgbox.h"
#include "playerdata/player_data_fixture.h"
#include "support/player_run.h"

namespace {

class MusicRun : public DemoGameRun {
 protected:
  MusicRun() : DemoGameRun(DEMO_GAME_DIR) {}
  void TearDown() override {
    platform::SetMixerTap(nullptr);
    DemoGameRun::TearDown();
  }
};

// Per source, the output frames (MixedFrames) of the blocks in which it
// sounded.
struct Listener {
  std::mutex lock;
  std::vector<uint64_t> ogg, midi;

  void Hear(uint64_t frame, const std::string& source, float peak) {
    if (peak < 0.01f) return;  // below -40 dB
    std::lock_guard lk(lock);
    if (source == "ogg") ogg.push_back(frame);
    if (source == "midi") midi.push_back(frame);
  }
};

// The title plays its Ogg song while it stands; free play then takes the
// mine on, whose MIDI song replaces it (an Ogg song stops when a MIDI song
// starts).
TEST_F(MusicRun, TheTitleSoundsItsOggSongAndTheStageItsMidiSong) {
  // Three presses of Down reach "Free play", taken at frame 80; the stage
  // folder's dialog is answered with the mine.
  WriteNativeFile("keys.txt", "0\n60 DOWN\n61\n66 DOWN\n67\n72 DOWN\n73\n80 Z\n81\n");
  platform::DialogAnswer choice;
  choice.texts = {{1152, "c02-1.stg4_000"}};
  platform::PushDialogAnswer(choice);
  Listener heard;
  platform::SetMixerTap([&](uint64_t frame, const char* source, float peak) { heard.Hear(frame, source, peak); });
  ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "300", "--input", "keys.txt"}), 0);
  platform::SetMixerTap(nullptr);

  std::lock_guard lk(heard.lock);
  ASSERT_FALSE(heard.ogg.empty()) << "the title's Ogg song was not heard";
  ASSERT_FALSE(heard.midi.empty()) << "the stage's MIDI song was not heard";
  EXPECT_LT(heard.ogg.back(), heard.midi.front());
}

}  // namespace
