#include "foundation/sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "foundation/timer.h"
#include "platform/audio.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/program.h"

cVector<DSSOUNDDATA> g_SoundTable;
cVector<SOUNDFILE> g_SoundFiles;

const int32_t g_SoundVolumeSteps[11] = {-10000, -3000, -2000, -1300, -800, -500, -300, -150, -80, -30, 0};

namespace {

// More copies than this are taken for a broken record.
constexpr int kMaxCopies = 1024;

struct DSState {
  std::recursive_mutex lock;
  bool started = false;
  platform::WindowHandle window;
  cVector<DSSOUNDDATA>* table = nullptr;
  cVector<SOUNDFILE>* files = nullptr;
};

DSState& DS() {
  static DSState state;
  return state;
}

platform::SoundBuffer* CopyAt(DSSOUNDDATA& entry, int copy) {
  if (!entry.lpBuffers || copy < 0 || copy >= std::max(entry.nCount, 1)) return nullptr;
  return entry.lpBuffers[copy];
}

// A RIFF file read whole, with the chunk walk bounded by its size.
struct RiffChunk {
  size_t data = 0;  // offset of the chunk's data
  uint32_t size = 0;
};

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Finds the sub-chunk id in [from, end); chunks are padded to even sizes.
bool FindChunk(const std::vector<uint8_t>& file, size_t from, size_t end, const char* id, RiffChunk& out) {
  size_t at = from;
  while (at + 8 <= end) {
    const uint32_t size = Le32(&file[at + 4]);
    if (std::memcmp(&file[at], id, 4) == 0) {
      out.data = at + 8;
      out.size = size;
      return true;
    }
    const size_t next = at + 8 + static_cast<size_t>(size) + (size & 1);
    if (next <= at) return false;
    at = next;
  }
  return false;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  std::FILE* f = platform::OpenFile(path, "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Why the mixer refuses PCM data of a format, for the report log.
std::string WhyUnplayable(const platform::PcmFormat& f) {
  std::string why;
  if (f.bits != 8 && f.bits != 16 && f.bits != 24) {
    FormatString(why, "%uビットのPCMには対応していません"_sj, static_cast<unsigned>(f.bits));
  } else if (f.channels != 1 && f.channels != 2) {
    FormatString(why, "%uチャンネルの音には対応していません"_sj, static_cast<unsigned>(f.channels));
  } else if (!platform::IsPlayablePcm(f)) {
    FormatString(why, "%u Hzの音には対応していません"_sj, static_cast<unsigned>(f.rate));
  } else {
    why = "音のデータが1サンプルもありません"_sj;
  }
  return why;
}

bool ReadWave(const char* path, WAVEREAD* out, const char** why);

void LogAudioNotice(platform::AudioNotice notice, const std::string& detail) {
  std::string text;
  if (!platform::Utf8ToCp932(detail, text)) text = detail;
  switch (notice) {
    case platform::AudioNotice::NoDevice:
      LogAndDebug("オーディオデバイスを開けません（%s）。音なしで続けます"_sj, text.c_str());
      std::fprintf(stderr, "%s: no sound device could be opened (%s); playing without sound\n", platform::kProgramName,
                   detail.c_str());
      break;
    case platform::AudioNotice::DeviceLost:
      LogAndDebug("オーディオデバイスがなくなりました。音なしで続けます"_sj);
      break;
    case platform::AudioNotice::DeviceBack: LogAndDebug("オーディオデバイスを開きました。音が出ます"_sj); break;
    case platform::AudioNotice::NoSoundFont:
      LogAndDebug("サウンドフォント %s を読み込めません。MIDIの曲は音なしになります"_sj, text.c_str());
      break;
  }
}

}  // namespace

void LogAudioNotices() { platform::SetAudioNoticeHandler(LogAudioNotice); }

bool DS_Init(platform::WindowHandle window, int samplesPerSec, int bitsPerSample, int channels) {
  (void)samplesPerSec;  // the output mixes at its own rate and resamples every buffer
  (void)bitsPerSample;
  (void)channels;
  LogAudioNotices();
  DSState& ds = DS();
  std::lock_guard lk(ds.lock);
  if (ds.started) DSRelease();
  if (!platform::AcquireAudio()) {
    DebugLog("DIRECTSOUNDCREATE_ERR!");
    return false;
  }
  if (!platform::IsWindowObject(window)) {
    platform::ReleaseAudio();
    DebugLog("SETCOOPERATIVELEVEL_ERR!");
    return false;
  }
  ds.window = window;
  ds.table = nullptr;
  ds.files = nullptr;
  ds.started = true;
  return true;
}

bool DSIsStarted() {
  std::lock_guard lk(DS().lock);
  return DS().started;
}

void DSRelease() {
  DSState& ds = DS();
  std::lock_guard lk(ds.lock);
  if (!ds.started) return;
  if (ds.table) {
    for (DSSOUNDDATA& entry : *ds.table) DSFreeSound(entry);
  }
  ds.started = false;
  ds.table = nullptr;
  ds.files = nullptr;
  platform::ReleaseAudio();
}

int DSLoadSoundTable(cVector<DSSOUNDDATA>& table, cVector<SOUNDFILE>& files, int volume) {
  DSState& ds = DS();
  std::lock_guard lk(ds.lock);
  ds.table = &table;
  ds.files = &files;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    if (table[i].lpBuffers) continue;
    SOUNDFILE& file = files[i];
    const int v = volume != 0 ? volume : file.nVolume;
    char path[261];
    std::memcpy(path, file.szPath, 260);
    path[260] = '\0';
    DSLoadSound(table[i], path, file.nCopies, v);
  }
  return 1;
}

bool DSLoadSound(DSSOUNDDATA& entry, const char* path, int copies, int volume) {
  DSState& ds = DS();
  std::lock_guard lk(ds.lock);
  if (!ds.started) return true;
  GetTimerElapsed(1);
  if (entry.lpBuffers) DSFreeSound(entry);
  std::memset(&entry, 0, sizeof entry);
  // Every entry has at least its own buffer; an absurd count is a broken
  // record and is refused like a failed allocation.
  if (copies < 1) copies = 1;
  if (copies > kMaxCopies) {
    DebugLogF("%sのメモリ確保失敗！"_sj, path);
    return false;
  }
  entry.lpBuffers = new (std::nothrow) platform::SoundBuffer*[copies]();
  if (!entry.lpBuffers) {
    DebugLogF("%sのメモリ確保失敗！"_sj, path);
    return false;
  }
  if (!DSCreateBuffer(&entry.lpBuffers[0], path)) return false;
  for (int i = 1; i < copies; ++i) {
    if (!DSDuplicateBuffer(&entry.lpBuffers[i], entry.lpBuffers[0])) {
      // The entry keeps copy 0 alone; the duplicates made so far go.
      for (int j = 1; j < i; ++j) {
        platform::ReleaseSoundBuffer(entry.lpBuffers[j]);
        entry.lpBuffers[j] = nullptr;
      }
      DebugLogF("%sのメモリ共用バッファの生成失敗！"_sj, path);
      return false;
    }
  }
  entry.nCount = copies;
  std::snprintf(entry.szName, sizeof entry.szName, "%s", path);
  if (volume != 0) {
    for (int i = 0; i < copies; ++i) DSSetVolume(entry, i, volume, 0);
  }
  return true;
}

bool DSCreateBuffer(platform::SoundBuffer** out, const char* path) {
  *out = nullptr;
  WAVEREAD wave{};
  const char* why;
  if (!ReadWave(path, &wave, &why)) {
    LogAndDebug("%s の読み込みに失敗しました！（%s）"_sj, platform::ShownGamePath(path).c_str(), why);
    // An entry that names no file is no file to tell the person about.
    if (*path) TellFileOnTerminal(path, "読み込みに失敗しました！（"_sj + std::string(why) + "）"_sj);
    return false;
  }
  platform::PcmFormat format;
  format.rate = wave.wfx.nSamplesPerSec;
  format.channels = wave.wfx.nChannels;
  format.bits = wave.wfx.wBitsPerSample;
  *out = platform::CreateSoundBuffer(format, wave.lpData, static_cast<size_t>(wave.nSize));
  DSFreeWave(&wave);
  if (!*out) {
    DebugLogF("%s生成失敗！"_sj, path);
    ReportUnusableFile(path, WhyUnplayable(format).c_str());
    return false;
  }
  return true;
}

bool DSDuplicateBuffer(platform::SoundBuffer** out, platform::SoundBuffer* source) {
  std::lock_guard lk(DS().lock);
  if (!DS().started) return true;
  *out = platform::DuplicateSoundBuffer(source);
  return *out != nullptr;
}

void DSFreeSound(DSSOUNDDATA& entry) {
  std::lock_guard lk(DS().lock);
  if (!DS().started || !entry.lpBuffers) return;
  for (int i = entry.nCount - 1; i >= 1; --i) platform::ReleaseSoundBuffer(entry.lpBuffers[i]);
  platform::ReleaseSoundBuffer(entry.lpBuffers[0]);
  delete[] entry.lpBuffers;
  entry.lpBuffers = nullptr;
  entry.nCount = 0;
  entry.nNext = 0;
}

void DSPlay(DSSOUNDDATA& entry, uint32_t flags) {
  std::lock_guard lk(DS().lock);
  if (!DS().started) return;
  if (entry.nNext < 0 || entry.nNext >= std::max(entry.nCount, 1)) entry.nNext = 0;
  platform::SoundBuffer* copy = CopyAt(entry, entry.nNext);
  if (!copy) return;
  platform::StopSoundBuffer(copy);
  platform::SetSoundBufferPosition(copy, 0);
  platform::PlaySoundBuffer(copy, (flags & DSBPLAY_LOOPING) != 0);
  if (++entry.nNext >= entry.nCount) entry.nNext = 0;
}

int DSSetVolume(DSSOUNDDATA& entry, int copy, int volume, int relative) {
  std::lock_guard lk(DS().lock);
  if (!DS().started) return 0;
  platform::SoundBuffer* buffer = CopyAt(entry, copy);
  if (!buffer) return 0;
  long long v = volume;
  if (relative == 1) v += platform::GetSoundBufferVolume(buffer);
  v = std::clamp<long long>(v, platform::kVolumeMin, platform::kVolumeMax);
  return platform::SetSoundBufferVolume(buffer, static_cast<int32_t>(v));
}

int DSGetVolume(DSSOUNDDATA& entry, int copy) {
  std::lock_guard lk(DS().lock);
  if (!DS().started) return 0;
  platform::SoundBuffer* buffer = CopyAt(entry, copy);
  return buffer ? platform::GetSoundBufferVolume(buffer) : 0;
}

namespace {

constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
// The extensible "fmt " chunk: the plain one with cbSize 22, then the valid
// bits, the channel mask and the sub-format's GUID.
constexpr size_t kExtensibleFmtBytes = 40;
constexpr size_t kSubFormatAt = 24;
// The GUID of every sub-format that is an old format tag: the tag in its
// first two bytes, then these.
constexpr uint8_t kTagGuidRest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The sub-format of an extensible header as the person can look it up:
// its GUID, with the name of the format tag it stands for where known.
std::string SubFormatName(const uint8_t* guid) {
  char text[64];
  auto u16 = [&](int at) { return static_cast<unsigned>(guid[at] | (guid[at + 1] << 8)); };
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(Le32(guid)), u16(4), u16(6), guid[8], guid[9], guid[10], guid[11], guid[12],
                guid[13], guid[14], guid[15]);
  std::string name = text;
  if (std::memcmp(guid + 2, kTagGuidRest, sizeof kTagGuidRest) != 0) return name;
  switch (guid[0] | (guid[1] << 8)) {
    case 0x0002: name += "（MS ADPCM）"_sj; break;
    case 0x0003: name += "（IEEE浮動小数点）"_sj; break;
    case 0x0006: name += "（A-law）"_sj; break;
    case 0x0007: name += "（μ-law）"_sj; break;
    case 0x0011: name += "（IMA ADPCM）"_sj; break;
    case 0x0055: name += "（MP3）"_sj; break;
  }
  return name;
}

// The bytes of a data chunk whose size was left 0: up to the chunk after
// it, or to the end of the RIFF. The chunk after it is the first place
// from which whole chunks run one after another to the end exactly (the
// last one's pad byte may be left out). Chunks start at even offsets, so a
// chunk of odd length is followed by a pad byte (written as 0): a zero that
// ends the samples after a whole number of frames of an odd size is that
// pad, not a sample.
size_t UnknownDataSize(const std::vector<uint8_t>& file, size_t from, size_t end, unsigned blockAlign) {
  // runs[i]: whole chunks run from from + i to the end; found from the end
  // back, each place from the place its chunk leads to.
  std::vector<uint8_t> runs(end - std::min(end, from) + 1, 0);
  size_t next = end;
  for (size_t at = end >= 8 ? end - 8 + 1 : 0; at-- > from;) {
    bool named = true;
    for (size_t k = 0; k < 4; ++k) named = named && file[at + k] >= 0x20 && file[at + k] <= 0x7E;
    if (!named) continue;
    const uint64_t after = at + 8 + static_cast<uint64_t>(Le32(&file[at + 4]));
    const uint64_t aligned = after + (after & 1);
    const bool runsOn = after == end || after + 1 == end || (aligned < end && runs[aligned - from]);
    runs[at - from] = runsOn ? 1 : 0;
    if (runsOn && (at - from) % 2 == 0) next = at;
  }
  size_t size = next - std::min(next, from);
  if (blockAlign % 2 == 1 && size % 2 == 0 && size > 0 && file[from + size - 1] == 0 && (size - 1) % blockAlign == 0)
    --size;
  return size;
}

// DSReadWave, with the reason of a refusal for the line that names the file.
bool ReadWave(const char* path, WAVEREAD* out, const char** why) {
  std::memset(out, 0, sizeof *out);
  *why = "";
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file)) {
    *why = WhyFileNotOpened(path);
    return false;
  }
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0) {
    LogAndDebug("%s の読み込みに失敗しました…\n不正なファイルです。"_sj, platform::ShownGamePath(path).c_str());
    *why = "RIFF WAVEのファイルではありません"_sj;
    return false;
  }
  // A recorder that streams leaves the sizes it could not know as 0: such
  // a RIFF (like one that claims more than the file) runs to the file's end.
  const uint32_t riffSize = Le32(&file[4]);
  const size_t riffEnd = riffSize == 0 ? file.size() : std::min<size_t>(file.size(), 8 + static_cast<size_t>(riffSize));
  RiffChunk fmt;
  if (!FindChunk(file, 12, riffEnd, "fmt ", fmt)) {
    *why = "fmt チャンク（音の形式）がありません"_sj;
    return false;
  }
  const bool inFile = fmt.data + fmt.size <= file.size();
  const bool extensible =
      inFile && fmt.size >= 2 && (file[fmt.data] | (file[fmt.data + 1] << 8)) == kWaveFormatExtensible;
  if (!inFile || (fmt.size > sizeof(WAVEFORMATEX) && !extensible) || (extensible && fmt.size < kExtensibleFmtBytes)) {
    LogAndDebug(
        "%s の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生できます。"_sj,
        platform::ShownGamePath(path).c_str());
    *why = "fmt チャンクが対応していない形式か、壊れています"_sj;
    return false;
  }
  if (extensible) {
    // The extensible header of PCM is the plain one.
    const uint8_t* guid = &file[fmt.data + kSubFormatAt];
    if ((guid[0] | (guid[1] << 8)) != WAVE_FORMAT_PCM ||
        std::memcmp(guid + 2, kTagGuidRest, sizeof kTagGuidRest) != 0) {
      LogAndDebug(
          "%s の読み込みに失敗しました…\nPCM形式以外の形式です（拡張形式のサブフォーマット %s）。\n本ソフトではPCM形式のみ再生できます。"_sj,
          platform::ShownGamePath(path).c_str(), SubFormatName(guid).c_str());
      *why = "PCM形式以外の形式です"_sj;
      return false;
    }
    std::memcpy(&out->wfx, &file[fmt.data], 16);
    out->wfx.wFormatTag = WAVE_FORMAT_PCM;
    out->wfx.cbSize = 0;
  } else {
    std::memcpy(&out->wfx, &file[fmt.data], fmt.size);
  }
  if (out->wfx.wFormatTag != WAVE_FORMAT_PCM) {
    std::memset(out, 0, sizeof *out);
    LogAndDebug("%s の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。"_sj,
                platform::ShownGamePath(path).c_str());
    *why = "PCM形式以外の形式です"_sj;
    return false;
  }
  RiffChunk data;
  const size_t afterFmt = fmt.data + fmt.size + (fmt.size & 1);
  if (!FindChunk(file, afterFmt, riffEnd, "data", data)) {
    *why = "data チャンク（音のデータ）がありません"_sj;
    return false;
  }
  // A data chunk that claims more than the file holds keeps what is there;
  // one whose size was left 0 runs to the chunk after it or the RIFF's end.
  const size_t there = file.size() - std::min(file.size(), data.data);
  const size_t size = data.size == 0 ? UnknownDataSize(file, data.data, riffEnd, out->wfx.nBlockAlign)
                                     : std::min<size_t>(data.size, there);
  // A size of all ones is a recorder's "not known" (the samples run to the
  // end); any other size past the end is a file cut short.
  if (data.size != 0xFFFFFFFF && data.size > there && there > 0)
    ReportDamagedFile(path, "途中で切れています。切れたところまで再生します"_sj);
  if (size == 0) {
    // A chunk that declares samples and is cut before the first of them.
    const bool cut = data.size != 0 && data.size != 0xFFFFFFFF && there == 0;
    *why = cut ? "data チャンクの見出しの後で切れています（音のデータがありません）"_sj
               : "data チャンクが空です（音のデータがありません）"_sj;
    return false;
  }
  if (size > 0x7FFFFFFF) {
    *why = "音のデータが大きすぎます"_sj;
    return false;
  }
  out->lpData = static_cast<uint8_t*>(std::malloc(size));
  if (!out->lpData) {
    *why = "メモリが足りません"_sj;
    return false;
  }
  std::memcpy(out->lpData, &file[data.data], size);
  out->nSize = static_cast<int32_t>(size);
  return true;
}

}  // namespace

bool DSReadWave(const char* path, WAVEREAD* out) {
  const char* why;
  return ReadWave(path, out, &why);
}

void DSFreeWave(WAVEREAD* wave) {
  std::free(wave->lpData);
  wave->lpData = nullptr;
}
