/*
 * Plays background songs from numbered slots, handing each to an Ogg player or to one of two MIDI
 * players. Init picks the MIDI side, which stays in use until Release, then loads the Ogg player
 * and sizes both for the channels. SetSong writes a path and volume into the caller's slot arrays
 * and notes the kind, and Play reads them back, so those arrays have to outlive their use here. A
 * song that starts silences the other side; one that cannot start leaves both stopped.
 */
#include "foundation/music.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "foundation/text.h"
#include "platform/audio_ogg.h"
#include "platform/synth.h"

// The destructor runs at program exit and calls Release, which returns at once when the music has
// already been released.
cMusic g_Music;

namespace {

// A path longer than 259 bytes is cut to fit and still ends in a NUL.
void CopyPath(char (&out)[260], const std::string& path) { std::snprintf(out, sizeof out, "%s", path.c_str()); }

}  // namespace

cMusic::~cMusic() { Release(); }

int cMusic::Init(const MUSICINIT& init) {
  if (m_bInit) Release();
  LogAudioNotices();
  m_bInit = 1;
  if (m_Ggs.Open(init.bDirectMusic)) {
    m_bGgs = 1;
  } else {
    m_bGgs = 0;
    m_Midi.DestroyAll();
    m_Midi.m_Streams.clear();
    m_Midi.m_Values.clear();
    m_bMidiDevice = platform::OpenSynth();
  }
  // On failure m_bInit stays 1, so a later Release still closes the MIDI side opened above.
  if (!m_Ogg.Load()) return 0;
  SetChannels(init.nChannels);
  m_lpOggFiles = init.lpOggFiles;
  m_lpMidiFiles = init.lpMidiFiles;
  m_Kinds.assign(init.nSlots > 0 ? init.nSlots : 0, MUSICKIND_NONE);
  return 1;
}

// MIDI streams of channels that remain are kept, while the Ogg voices are all made anew and the
// states return to 0. Going from 4 channels to 2 deletes streams 2 and 3 and keeps 0 and 1.
int cMusic::SetChannels(int channels) {
  if (!m_bInit) return 1;
  if (channels < 0) channels = 0;
  if (!m_bGgs) {
    // Streams of channels that go away are destroyed with them.
    for (int i = channels; i < static_cast<int>(m_Midi.m_Streams.size()); ++i) {
      delete m_Midi.m_Streams[i];
      m_Midi.m_Streams[i] = nullptr;
    }
    m_Midi.m_Streams.resize(channels, nullptr);
    m_Midi.m_Values.resize(channels, 0);
  }
  m_Ogg.Create(channels);
  m_States.assign(channels, 0);
  return 1;
}

// Returns 1 for a recognised extension and 0 for an unknown or absent one. Before Init it returns
// 1 and stores nothing.
int cMusic::SetSong(int slot, const char* path, int volume) {
  if (!m_bInit) return 1;
  if (slot < 0 || slot >= static_cast<int>(m_Kinds.size()) || !m_lpOggFiles || !m_lpMidiFiles) return 0;
  std::string ext;
  const std::string source = path ? path : "";
  GetExtension(ext, source);
  OGGFILE& ogg = m_lpOggFiles[slot];
  MUSICFILE& midi = m_lpMidiFiles[slot];
  if (ext == "mid" || ext == "MID") {
    std::string named;
    ReplaceExtension(named, source, "mid");
    CopyPath(midi.szPath, named);
    midi.nVolume = volume;
    m_Kinds[slot] = MUSICKIND_MIDI;
    return 1;
  }
  if (IsMidiFileExtension(ext)) {  // "midi" and "kar" keep their names
    CopyPath(midi.szPath, source);
    midi.nVolume = volume;
    m_Kinds[slot] = MUSICKIND_MIDI;
    return 1;
  }
  if (ext == "ogg" || ext == "OGG") {
    CopyPath(ogg.szPath, source);
    ogg.nVolume = volume;
    m_Kinds[slot] = MUSICKIND_OGG;
    return 1;
  }
  // An unknown extension puts the path in both arrays, so that Play can try it as Ogg and then as
  // MIDI. Without an extension both paths are emptied and the slot has nothing to play.
  const bool none = ext.empty();
  CopyPath(ogg.szPath, none ? std::string() : source);
  CopyPath(midi.szPath, none ? std::string() : source);
  ogg.nVolume = none ? 0 : volume;
  midi.nVolume = none ? 0 : volume;
  m_Kinds[slot] = MUSICKIND_NONE;
  return 0;
}

bool cMusic::PlayOgg(int channel, int slot, int loop) {
  OGGFILE& ogg = m_lpOggFiles[slot];
  if (m_Ogg.Play(channel, &ogg, loop, ogg.nVolume) == 0) return false;
  const std::string path(ogg.szPath, strnlen(ogg.szPath, sizeof ogg.szPath));
  // Checked only once the song has started; a truncated file is reported but still counts as
  // playing.
  if (platform::OggEndsEarly(path.c_str())) {
    ReportDamagedFile(path.c_str(), "途中で切れています。切れたところまで再生します"_sj);
  }
  return true;
}

bool cMusic::PlayMidi(int channel, int slot, int loop) {
  MUSICFILE& midi = m_lpMidiFiles[slot];
  // One byte more than the slot's field, so the copy ends in a NUL even when all 260 bytes are
  // filled.
  char path[261];
  std::memcpy(path, midi.szPath, 260);
  path[260] = '\0';
  if (m_bGgs) return m_Ggs.Play(channel, path, loop, midi.nVolume) != 0;
  return m_Midi.Play(channel, path, loop) != 0;
}

void cMusic::StopMidi(int mode) {
  if (m_bGgs) {
    m_Ggs.Stop(mode);
  } else {
    m_Midi.StopAll(mode);
  }
}

int cMusic::Play(int channel, int slot, int loop, int midiStopMode, int force) {
  if (!m_bInit) return 1;
  // The song already current is not restarted unless force is set. Stop leaves m_nCurSong as it
  // is, so starting the same slot after it needs force too.
  if (slot == m_nCurSong && force == 0) return 1;
  // Without players (their start failed) or for a slot or channel that
  // does not exist, requests stay silent.
  if (channel < 0 || channel >= static_cast<int>(m_States.size()) || slot < 0 ||
      slot >= static_cast<int>(m_Kinds.size()) || !m_lpOggFiles || !m_lpMidiFiles) {
    m_nCurSong = -1;
    return 0;
  }
  m_nCurSong = slot;
  const int kind = m_Kinds[slot];
  if (kind == MUSICKIND_NONE || kind == MUSICKIND_OGG) {
    if (PlayOgg(channel, slot, loop)) {
      m_States[channel] = MUSICKIND_OGG;
      // The other side is stopped only after the new song has started. The caller's stop mode
      // counts just for slots of unknown kind; a slot known to be Ogg uses 0.
      StopMidi(kind == MUSICKIND_NONE ? midiStopMode : 0);
      return 1;
    }
  }
  if (kind == MUSICKIND_NONE || kind == MUSICKIND_MIDI) {
    if (PlayMidi(channel, slot, loop)) {
      m_States[channel] = MUSICKIND_MIDI;
      m_Ogg.Stop();
      return 1;
    }
  }
  m_States[channel] = 0;
  // Forgetting the slot lets the next request for it try again instead of returning 1 as already
  // current.
  m_nCurSong = -1;
  m_Ogg.Stop();
  StopMidi(0);
  ReportUnplayableSong(slot, kind);
  return 0;
}

void cMusic::ReportUnplayableSong(int slot, int kind) {
  if (kind == MUSICKIND_MIDI) {
    const MUSICFILE& midi = m_lpMidiFiles[slot];
    const std::string path(midi.szPath, strnlen(midi.szPath, sizeof midi.szPath));
    // The outside player reads the file itself and gives no cause.
    const std::string why = m_bGgs ? "" : m_Midi.m_strRefusal;
    if (!path.empty()) ReportUnusableFile(path.c_str(), why.empty() ? "MIDIの曲として再生できません"_sj : why.c_str());
    return;
  }
  // Slots of unknown kind are examined through the Ogg array as well, since SetSong gave both
  // arrays the same path.
  const OGGFILE& ogg = m_lpOggFiles[slot];
  const std::string path(ogg.szPath, strnlen(ogg.szPath, sizeof ogg.szPath));
  if (path.empty()) return;
  const char* why = "Ogg VorbisでもMIDIでもありません"_sj;
  switch (platform::ExamineOggFile(path.c_str())) {
    case platform::OggContent::Missing: why = "ファイルが見つかりません"_sj; break;
    case platform::OggContent::Denied: why = "ファイルを読む権限がありません"_sj; break;
    case platform::OggContent::Folder: why = "ファイルではなくフォルダです"_sj; break;
    case platform::OggContent::Unreadable: why = "ファイルを読み込めません"_sj; break;
    case platform::OggContent::NotOgg:
      // For a slot of unknown kind the first text stays, because MIDI was tried too.
      if (kind == MUSICKIND_OGG) why = "Oggファイルではありません"_sj;
      break;
    case platform::OggContent::Damaged: why = "壊れています（Oggの最初のページが正しくありません）"_sj; break;
    case platform::OggContent::Vorbis: why = "壊れているか、対応していない形式のOgg Vorbisです"_sj; break;
    case platform::OggContent::Opus: why = "Ogg Opusには対応していません（Ogg Vorbisのみ再生できます）"_sj; break;
    case platform::OggContent::Flac: why = "Ogg FLACには対応していません（Ogg Vorbisのみ再生できます）"_sj; break;
    case platform::OggContent::Speex: why = "Ogg Speexには対応していません（Ogg Vorbisのみ再生できます）"_sj; break;
    case platform::OggContent::OtherCodec: why = "Ogg Vorbis以外の形式には対応していません"_sj; break;
  }
  ReportUnusableFile(path.c_str(), why);
}

void cMusic::Stop() {
  if (!m_bInit) return;
  StopMidi(0);
  m_Ogg.Stop();
}

int cMusic::Release() {
  if (!m_bInit) return 0;
  m_Ogg.Release();
  if (m_bGgs) {
    GgsUnload();
  } else {
    m_Midi.DestroyAll();
    m_Midi.m_Streams.clear();
    m_Midi.m_Values.clear();
  }
  // The streams are destroyed before the device they play on is closed, and CloseSynth is called
  // only if OpenSynth succeeded.
  if (m_bMidiDevice) platform::CloseSynth();
  m_bMidiDevice = false;
  m_bGgs = 0;
  m_States.clear();
  m_nCurSong = -1;
  m_bInit = 0;
  return 1;
}
