#include "foundation/midi.h"

#include <cstring>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "platform/files.h"
#include "foundation/text.h"
#include "platform/clock.h"

using namespace platform;

namespace {

constexpr uint32_t kEndOfTrackEvent = 0x40002FFF;
constexpr int kEventBytes = 12;  // delta, stream id and event word

// One event of the image as it goes into a block.
struct BlockEvent {
  uint32_t delta = 0;  // ticks after the event before
  uint8_t status = 0;
  uint32_t word = 0;
  int size = kEventBytes;          // bytes in the block
  int next = 0;                    // where the next event starts in the image
  const uint8_t* sysEx = nullptr;  // the data of a SysEx after its length
  uint32_t sysExLength = 0;
  bool skip = false;  // not played: its delta is owed to the next event
};

// A meta event at p: the End of Track and a tempo are played, the others
// skipped. False when the image is cut short in it.
bool ReadMetaEvent(const uint8_t* image, int p, int end, BlockEvent& e) {
  if (p + 2 >= end) return false;
  const uint8_t type = image[p + 1];
  uint32_t len = 0;
  const int m = ReadVarLen(image + p + 2, end - p - 2, &len);
  if (m == 0 || len > static_cast<uint32_t>(end - p - 2 - m)) return false;
  e.next = p + 2 + m + static_cast<int>(len);
  if (type == 0x2F) {
    e.word = kEndOfTrackEvent;
  } else if (type == 0x51 && len == 3) {
    const uint8_t* t = image + p + 2 + m;
    e.word = MEVT_TEMPO | (t[0] << 16) | (t[1] << 8) | t[2];
  } else {
    e.skip = true;
  }
  return true;
}

// A SysEx at p, stored as its status byte and its data; one that can never
// fit a block of blockSize bytes is left out rather than stall the song.
// False when the image is cut short in it.
bool ReadSysExEvent(const uint8_t* image, int p, int end, int blockSize, const std::string& song, BlockEvent& e) {
  uint32_t len = 0;
  const int m = ReadVarLen(image + p + 1, end - p - 1, &len);
  if (m == 0 || len > static_cast<uint32_t>(end - p - 1 - m)) return false;
  e.next = p + 1 + m + static_cast<int>(len);
  const uint32_t paramLen = len + 1;
  const int padded = static_cast<int>((paramLen + 3) & ~3u);
  if (kEventBytes + padded > blockSize) {
    LogAndDebug("Midi %s SysEx %u バイトは大きすぎるので飛ばします"_sj, platform::ShownGamePath(song).c_str(),
                paramLen);
    e.skip = true;
    return true;
  }
  e.word = MEVT_LONGMSG | paramLen;
  e.size = kEventBytes + padded;
  e.sysEx = image + p + 1 + m;
  e.sysExLength = len;
  return true;
}

// A channel message at p: two bytes for a program change or channel
// pressure, three for the others. False when the image is cut short in it.
bool ReadChannelEvent(const uint8_t* image, int p, int end, BlockEvent& e) {
  const uint8_t status = image[p];
  const int len = (status >= 0xC0 && status <= 0xDF) ? 2 : 3;
  if (p + len > end) return false;
  e.next = p + len;
  e.word = status | (image[p + 1] << 8) | (len == 3 ? image[p + 2] << 16 : 0);
  return true;
}

// The event at pos: its delta, then a meta event, a SysEx or a channel
// message. False at a damaged or cut-short event, where the song ends.
bool ReadEvent(const uint8_t* image, int pos, int end, int blockSize, const std::string& song, BlockEvent& e) {
  e = BlockEvent{};
  const int n = ReadVarLen(image + pos, end - pos, &e.delta);
  if (n == 0 || pos + n >= end) return false;
  const int p = pos + n;
  e.status = image[p];
  if (e.status == 0xFF) return ReadMetaEvent(image, p, end, e);
  if (e.status == 0xF0 || e.status == 0xF7) return ReadSysExEvent(image, p, end, blockSize, song, e);
  return ReadChannelEvent(image, p, end, e);
}

void PutEvent(uint8_t* at, uint32_t delta, uint32_t word) {
  const uint32_t zero = 0;
  std::memcpy(at, &delta, 4);
  std::memcpy(at + 4, &zero, 4);
  std::memcpy(at + 8, &word, 4);
}

// The events of one block as they are stored. The delta of a skipped event
// is owed to the next event stored; the last event stored asks the device
// for a callback, unless it is the End of Track.
class BlockWriter {
 public:
  BlockWriter(uint8_t* out, int capacity) : m_Out(out), m_Capacity(capacity) {}

  void Skip(const BlockEvent& e, int pos) {
    if (m_CarryStart < 0) m_CarryStart = pos;
    m_Carry += e.delta;
  }
  bool Fits(const BlockEvent& e) const { return m_Used + e.size <= m_Capacity; }
  // Where the next block starts when e does not fit this one: a skipped
  // run before it is read again with it.
  int ResumeAt(int pos) const { return m_CarryStart >= 0 ? m_CarryStart : pos; }
  void Store(const BlockEvent& e) {
    uint8_t* at = m_Out + m_Used;
    PutEvent(at, m_Carry + e.delta, e.word);
    if (e.sysEx) {
      at[kEventBytes] = e.status;
      std::memcpy(at + kEventBytes + 1, e.sysEx, e.sysExLength);
    }
    m_Carry = 0;
    m_CarryStart = -1;
    m_Last = m_Used;
    m_Used += e.size;
    m_Ended = e.word == kEndOfTrackEvent;
  }
  bool Ended() const { return m_Ended; }
  // Sets the callback flag of the last event; returns the bytes used.
  int Finish() {
    if (m_Last >= 0 && !m_Ended) {
      uint32_t word;
      std::memcpy(&word, m_Out + m_Last + 8, 4);
      word |= MEVT_F_CALLBACK;
      std::memcpy(m_Out + m_Last + 8, &word, 4);
    }
    return m_Used;
  }

 private:
  uint8_t* m_Out;
  int m_Capacity;
  int m_Used = 0;
  int m_Last = -1;        // offset of the last event stored
  bool m_Ended = false;   // the End of Track is stored
  uint32_t m_Carry = 0;   // delta of skipped events, owed to the next one
  int m_CarryStart = -1;  // where the skipped run began
};

// The block as the device takes it: used bytes of events, not yet queued.
void ResetBlockHeader(MidiBlock& block, int used) {
  block.dwBytesRecorded = used;
  block.dwFlags.store(0);
  block.lpNext = nullptr;
  block.reserved = 0;
  block.dwOffset = 0;
  std::memset(block.dwReserved, 0, sizeof block.dwReserved);
}

}  // namespace

cMidiStream::cMidiStream(const char* path) : cSmfFile(path) {
  if (m_lpImage) Open();
}

cMidiStream::~cMidiStream() {
  if (!m_lpImage) return;
  {
    std::lock_guard lk(m_Lock);
    m_bClosing = true;
  }
  LogDeviceError("Reset", ResetMidiOutput(m_hStream));
  // The callback thread ends before the device and the buffers go.
  if (m_hThread) {
    while (!m_hThread->HasEnded() && !PostThreadMessageTo(m_hThread->Id(), WM_QUIT)) SleepMs(1);
    m_hThread->Join();
    m_hThread.reset();
  }
  for (int i = 0; i < m_nBuffers; ++i) LogDeviceError("Unprepare", UnprepareMidiBlock(m_hStream, &m_lpHeaders[i]));
  LogDeviceError("Close", CloseMidiStream(m_hStream));
  m_hStream = nullptr;
  if (m_lpHeaders) {
    for (int i = 0; i < m_nBuffers; ++i) delete[] m_lpHeaders[i].lpData;
    delete[] m_lpHeaders;
  }
}

const char* cMidiStream::GetErrorText(uint32_t code) {
  thread_local char text[512] = "";
  if (code != 0) std::snprintf(text, sizeof text, "%s", MidiErrorText(code).c_str());
  return text;
}

void cMidiStream::LogDeviceError(const char* what, uint32_t code) {
  if (code != MMSYSERR_NOERROR)
    LogAndDebug("Midi %s %s %s", platform::ShownGamePath(m_strName).c_str(), what, GetErrorText(code));
}

void cMidiStream::Open() {
  std::lock_guard lk(m_Lock);
  m_nNextBuffer = 0;
  m_nBuffers = kBufferCount;
  m_lpHeaders = new MidiBlock[m_nBuffers];
  for (int i = 0; i < m_nBuffers; ++i) {
    m_lpHeaders[i].lpData = new char[m_nBufferSize]();
    m_lpHeaders[i].dwBufferLength = m_nBufferSize;
    m_lpHeaders[i].dwUser = i;
  }
  m_hThread = Thread::Start(MidiStreamThreadProc, this);
  if (m_hThread) {
    while (!PostThreadMessageTo(m_hThread->Id(), WM_APP)) SleepMs(1);
  }
  LogDeviceError("Open", OpenMidiStream(&m_hStream, MIDI_MAPPER, m_hThread ? m_hThread->Id() : 0));
  LogDeviceError("Property", SetMidiStreamDivision(m_hStream, Division()));
  m_nReadPos = kSmfHeaderBytes;
  m_nState = 0;
  QueueNextBlock();
}

int cMidiStream::FillBuffer(MidiBlock& block) {
  std::memset(block.lpData, 0, m_nBufferSize);
  BlockWriter writer(reinterpret_cast<uint8_t*>(block.lpData), m_nBufferSize);
  const int end = ImageEnd();
  int pos = m_nReadPos;
  BlockEvent e;
  while (pos < end && !writer.Ended()) {
    if (!ReadEvent(m_lpImage, pos, end, m_nBufferSize, m_strName, e)) {
      pos = end;  // a damaged or cut-short event ends the song
    } else if (e.skip) {
      writer.Skip(e, pos);
      pos = e.next;
    } else if (!writer.Fits(e)) {
      pos = writer.ResumeAt(pos);
      break;
    } else {
      writer.Store(e);
      pos = e.next;
    }
  }
  ResetBlockHeader(block, writer.Finish());
  return pos - m_nReadPos;
}

void cMidiStream::QueueNextBlock() {
  if (m_nReadPos >= ImageEnd()) return;
  MidiBlock& block = m_lpHeaders[m_nNextBuffer];
  if (block.dwFlags.load(std::memory_order_acquire) & MHDR_INQUEUE) return;
  m_nReadPos += FillBuffer(block);
  if (block.dwBytesRecorded == 0) return;
  LogDeviceError("Prepare", PrepareMidiBlock(m_hStream, &block));
  LogDeviceError("Out", QueueMidiBlock(m_hStream, &block));
  m_nNextBuffer = (m_nNextBuffer + 1) % m_nBuffers;
}

void cMidiStream::Play(int value, int unused, int loop) {
  (void)value;
  (void)unused;
  if (!m_lpImage) return;
  std::lock_guard lk(m_Lock);
  PlayLocked(loop);
}

void cMidiStream::PlayLocked(int loop) {
  m_bLoop = loop;
  if (m_nState == 1) return;
  LogDeviceError("Restart", RestartMidiStream(m_hStream));
  const int previous = m_nState;
  m_nState = 1;
  if (previous == 2) return;
  if (m_nReadPos < ImageEnd()) QueueNextBlock();
}

void cMidiStream::Stop(int pause) {
  if (!m_lpImage) return;
  std::lock_guard lk(m_Lock);
  StopLocked(pause);
}

void cMidiStream::StopLocked(int pause) {
  if (pause == 0) {
    LogDeviceError("Stop", StopMidiStream(m_hStream));
    m_nState = 0;
    m_nReadPos = kSmfHeaderBytes;
    QueueNextBlock();
  } else if (m_nState == 1) {
    LogDeviceError("Pause", PauseMidiStream(m_hStream));
    m_nState = 2;
  }
}

int cMidiStream::State() {
  std::lock_guard lk(m_Lock);
  return m_nState;
}

void cMidiStream::OnPositionCallback(MidiBlock* block) {
  std::lock_guard lk(m_Lock);
  if (m_bClosing || !block) return;
  uint32_t word = 0;
  if (block->dwOffset + 12 <= block->dwBytesRecorded) std::memcpy(&word, block->lpData + block->dwOffset + 8, 4);
  if ((word & 0x00FFFFFF) == 0x002FFF) {
    StopLocked(0);
    if (m_bLoop) PlayLocked(m_bLoop);
  } else if (m_nReadPos < ImageEnd()) {
    QueueNextBlock();
  }
}

unsigned MidiStreamThreadProc(void* arg) {
  auto* stream = static_cast<cMidiStream*>(arg);
  Message msg;
  while (GetMessage(msg)) {
    if (msg.message != MM_MOM_POSITIONCB) continue;
    stream->OnPositionCallback(reinterpret_cast<MidiBlock*>(msg.lParam));
    AcknowledgeMidiCallback(reinterpret_cast<MidiStreamHandle>(msg.wParam));
  }
  return 0;
}

bool IsMidiFileExtension(const std::string& ext) {
  if (ext == "mid") return true;
  std::string lower = ext;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "midi" || lower == "kar";
}

cMidiPlayer::~cMidiPlayer() { DestroyAll(); }

int cMidiPlayer::Play(int channel, const char* path, int loop) {
  StopAll(1);
  DestroyAll();
  m_strRefusal.clear();
  std::string ext;
  GetExtension(ext, path);
  if (!IsMidiFileExtension(ext) || channel < 0 || channel >= static_cast<int>(m_Streams.size())) return 0;
  cMidiStream* stream = new cMidiStream(path);
  m_Streams[channel] = stream;
  m_strRefusal = stream->m_strWhy;
  if (!stream->m_lpImage) return 0;
  stream->Play(m_Values[channel], 0, loop);
  return 1;
}

void cMidiPlayer::StopAll(int pause) {
  for (cMidiStream* s : m_Streams) {
    if (s) s->Stop(pause);
  }
}

void cMidiPlayer::DestroyAll() {
  for (cMidiStream*& s : m_Streams) {
    delete s;
    s = nullptr;
  }
}
