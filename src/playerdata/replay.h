#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "records/record.h"

class cInputState;
class cSaveData;
class cStageData;

// Replays: the input of player 1 in every frame of an attempt at a stage,
// kept as two run-length coded streams of 16-bit words (directions and
// buttons, each with its own runs, so a direction held while the buttons
// change costs nothing in the direction stream), with the random seed of the
// attempt. Play-back feeds the recorded words to the play scene in place of
// the devices, and since the game's random numbers and arithmetic are
// deterministic the attempt runs again as it was played.
//
// A replay file ("user_data\rpl4\<stage>__YYYY__MM_DD__hh_mm.rpl4_881") is
// the int32 data version, then:
//   the stage as played (the stage file form, the settings, rules,
//     backgrounds and texts as the stage was loaded, ending with the int32
//     123456789);
//   the recording: its generic block (one field, the seed; no string), then
//     int32 n and n int16 direction words, int32 n and n int16 button words,
//     int32 n and n int32 direction runs, int32 n and n int32 button runs;
//   the progress at the start of the attempt (the file form of cSaveData;
//     files of version 172 and older have none).
//
// How the play scene (on the game thread) uses it:
//
//   At the set-up of every attempt (SetStage):
//     in replay play-back (title command TITLECMD_REPLAY):
//       ReloadReplayForAttempt();   // the file named by g_Stage.m_strPath
//     then, in every mode:
//       m_nSeed = StartReplayAttempt(bReplayPlay);  // seeds the random numbers
//   On the first entry of a game outside replay play-back, and when a story
//   or free play goes on to a following stage file: ClearReplays().
//   Every frame of play, before the input is used, the scene's replay keys
//     (F1/F2, CheckReplayKeys of world/play_scene.h) may ask the main
//     window to save g_Replay or g_PrevReplay (the hooks of
//     InstallReplayHooks); the frame then ends there.
//   Then, in replay play-back:
//       if (PlayReplayFrame(g_Input[0])) { the replay has ended: RestoreVars(1),
//         SetStage(1, 1), phase 1 (it starts again) }
//     otherwise, after player 1's input was read and filtered:
//       RecordReplayFrame(g_Input[0]);   // nothing when the project's replay
//                                        // switch is off
//
// An attempt needs no call at its end: its recording stays the current one
// (F1 saves it, also from the game-over and clear screens) until the next
// attempt starts, and StartReplayAttempt then keeps it as the previous one
// (F2), with its progress copy.

class cReplay : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cReplay)
  cReplay() { Clear(); }

  // Registers m_nSeed, the only member of the generic block.
  void SetupFields(int version) override;
  // The recording's part of a replay file. The streams are emptied first, so
  // a stream stored with a count of 0 or below comes out empty. 0 when the
  // file is short, or when the streams do not fit together (a stream whose
  // words and runs differ in number, a run below 1): such a recording could
  // not be played back.
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  // Empty streams, seed 0, play-back at the beginning.
  void Clear();
  // Takes other's streams and seed; the play-back restarts.
  void CopyFrom(const cReplay& other);

  // Appends one frame: the direction word extends the last direction run
  // when it is the same word, else starts a new run of 1; the button word
  // likewise in its own stream.
  void Record(const cInputState& input);
  void Record(int16_t wDir, int16_t wButton);
  // The next frame of play-back: 0 with the direction word in out[0] and the
  // button word in out[1]; 1 when either stream has run out (nothing
  // written). N recorded frames give N zeros, then 1.
  int Play(int16_t out[2]);
  // Play-back from the first frame.
  void ResetPlayback();

  cVector<int16_t> m_DirValues;
  cVector<int16_t> m_BtnValues;
  cVector<int32_t> m_DirRuns;
  cVector<int32_t> m_BtnRuns;
  int32_t m_nSeed = 0;
  // Play-back state, never saved: the run being played in each stream and
  // the frames of it already played.
  int32_t m_nDirPos = 0, m_nBtnPos = 0;
  int32_t m_nDirFrame = 0, m_nBtnFrame = 0;
};

// The recording of the current attempt and of the one before it.
extern cReplay g_Replay;
extern cReplay g_PrevReplay;
// The project's replay switch: attempts are recorded and F1/F2 save them.
bool ReplaySwitchOn();

// The extension of the replay files this program writes: "rpl4_881".
std::string ReplayFileExtension();

// Writes a replay file: the stage (stage, with snapshot's settings,
// backgrounds and texts), the recording and the progress. The file appears
// only when it is complete; 1 then, 0 when it could not be written (an older
// file of that name stays as it was).
int SaveReplayFile(cReplay& replay, const char* path, cStageData& stage, cStageData& snapshot, cSaveData& progress);
// Reads a replay file into replay (play-back at its beginning), stage (its
// path and loading state kept), snapshot (the stage's settings, rules,
// backgrounds and texts) and, for files after version 172, progress. 1 when
// it was read; 0 when it cannot be opened, was written by a newer program,
// is short or damaged (the stage record must end with its trailer and place
// a hero), and then none of the four has changed.
int LoadReplayFile(cReplay& replay, const char* path, cStageData& stage, cStageData& snapshot, cSaveData& progress);

// The proposed name of a new replay of the stage named stageName (the
// progress's stage name): "user_data\rpl4\" + the name without its folder
// (with the progress's stage-key suffix when its key switch is set), its
// extension replaced by "__YYYY__MM_DD__hh_mm." with the local time and the
// replay extension; when that file exists, " (2)" ... " (999)" before the
// extension; made absolute. An empty stage name gives an empty name. 1 with
// the name in out; 0 with out empty when every one of those names is taken.
int MakeReplayFileName(std::string& out, const char* stageName);

// The set-up of an attempt in replay play-back: the replay file named by
// g_Stage.m_strPath is read again into g_Replay, g_Stage and g_SaveData (the
// world of every restart begins as the recorded one did). 1 when read; 0
// after asking the main window to close (the set-up goes on with what it
// has).
int ReloadReplayForAttempt();
// The seed of a new attempt, with which the calling thread's random numbers
// are seeded. In replay play-back the recorded seed, play-back from the
// beginning. Otherwise a seed from the clock; with the project's replay
// switch on, the current recording and its progress copy become the
// previous ones, the progress is copied for the new attempt and the
// recording starts empty with the new seed.
int32_t StartReplayAttempt(int bReplayPlay);
// One frame of play-back into input: its directions and buttons cleared and
// then set from g_Replay. 1 when the replay has ended.
int PlayReplayFrame(cInputState& input);
// One frame of play into g_Replay, when the project's replay switch is on.
void RecordReplayFrame(const cInputState& input);
// Both recordings emptied (a new game, or a following stage file).
void ClearReplays();

// Gives the shell the replay file requests of the main window: the load of
// the title's replay command, the proposed name and the save of F1/F2 (a
// save that fails is reported in a message box and the game goes on).
void InstallReplayHooks();
