#pragma once
#include <cstdint>

// The Ogg Vorbis player: player objects that each stream one song from its
// file, decoded while the mixer plays it, with a loop count and a volume.
// Objects come from the factory that LoadOggPlayer hands out; it is null
// when the player cannot start (no audio output).
namespace platform {

struct OggVoiceState {
  bool loaded = false;
  bool playing = false;
  float volume = 1.0f;
  int32_t loopCount = 0;
  uint64_t framesPlayed = 0;   // output frames of the song mixed since it was loaded
  uint64_t framesDecoded = 0;  // output frames decoded since it was loaded, mixed or waiting
  uint32_t loops = 0;          // times the song started again from its beginning
};

class OggVoice {
 public:
  // A game path; false when the file is missing or not Ogg Vorbis.
  virtual bool Load(const char* path) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // Repeats after the first play; 0x7FFFFFFF repeats without end.
  virtual void SetLoopCount(int32_t count) = 0;
  virtual void SetVolume(float volume) = 0;  // 0.0 - 1.0
  virtual void Delete() = 0;
  virtual OggVoiceState State() = 0;

 protected:
  virtual ~OggVoice() = default;
};

using OggVoiceFactory = OggVoice* (*)();

// What a song file holds that the Ogg player cannot load, for the
// program's log: a file that cannot be read (not there, no permission to
// read it, a folder, another failure of the system), or what is in it (the
// Ogg container carries other codecs under the same name). Vorbis is a
// Vorbis stream that is damaged or of a layout the player does not take;
// Damaged is an Ogg file whose first page is cut or does not hold together.
enum class OggContent { Missing, Denied, Folder, Unreadable, NotOgg, Damaged, Vorbis, Opus, Flac, Speex, OtherCodec };
OggContent ExamineOggFile(const char* path);
// Whether an Ogg file was cut short: its last page is not whole, or is not
// the last of its stream. Such a song plays up to the cut.
bool OggEndsEarly(const char* path);

// Each successful load holds the audio output until UnloadOggPlayer.
OggVoiceFactory LoadOggPlayer();
void UnloadOggPlayer();

}  // namespace platform
