#include "foundation/midi.h"

#include <cstring>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "platform/clock.h"

using namespace platform;

namespace {

constexpr uint32_t kEndOfTrackEvent = 0x40002FFF;

void PutEvent(uint8_t* at, uint32_t delta, uint32_t word) {
  const uint32_t zero = 0;
  std::memcpy(at, &delta, 4);
  std::memcpy(at + 4, &zero, 4);
  std::memcpy(at + 8, &word, 4);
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
  if (code != MMSYSERR_NOERROR) LogAndDebug("Midi %s %s %s", m_strName.c_str(), what, GetErrorText(code));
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
  uint8_t* out = reinterpret_cast<uint8_t*>(block.lpData);
  std::memset(out, 0, m_nBufferSize);
  const uint8_t* image = m_lpImage;
  const int end = ImageEnd();
  int pos = m_nReadPos;
  int used = 0;
  int last = -1;        // offset of the last event stored
  bool ended = false;   // the End of Track is stored
  uint32_t carry = 0;   // delta of skipped events, owed to the next one
  int carryStart = -1;  // where the skipped run began
  while (pos < end) {
    uint32_t delta = 0;
    const int n = ReadVarLen(image + pos, end - pos, &delta);
    if (n == 0 || pos + n >= end) {
      pos = end;
      break;
    }
    int p = pos + n;
    const uint8_t status = image[p];
    uint32_t word = 0;
    int size = 12;  // bytes in the block
    int bytes = 0;  // bytes of the image
    const uint8_t* params = nullptr;
    uint32_t paramLen = 0;
    bool skip = false;
    if (status == 0xFF) {
      if (p + 2 >= end) {
        pos = end;
        break;
      }
      const uint8_t type = image[p + 1];
      uint32_t len = 0;
      const int m = ReadVarLen(image + p + 2, end - p - 2, &len);
      if (m == 0 || len > static_cast<uint32_t>(end - p - 2 - m)) {
        pos = end;
        break;
      }
      bytes = 2 + m + static_cast<int>(len);
      if (type == 0x2F) {
        word = kEndOfTrackEvent;
      } else if (type == 0x51 && len == 3) {
        const uint8_t* t = image + p + 2 + m;
        word = MEVT_TEMPO | (t[0] << 16) | (t[1] << 8) | t[2];
      } else {
        skip = true;
      }
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t len = 0;
      const int m = ReadVarLen(image + p + 1, end - p - 1, &len);
      if (m == 0 || len > static_cast<uint32_t>(end - p - 1 - m)) {
        pos = end;
        break;
      }
      bytes = 1 + m + static_cast<int>(len);
      paramLen = len + 1;
      const int padded = static_cast<int>((paramLen + 3) & ~3u);
      if (12 + padded > m_nBufferSize) {
        // It can never fit a block: it is left out rather than stall the song.
        LogAndDebug("Midi %s SysEx %u バイトは大きすぎるので飛ばします"_sj, m_strName.c_str(), paramLen);
        skip = true;
      } else {
        word = MEVT_LONGMSG | paramLen;
        size = 12 + padded;
        params = image + p;  // the status byte, then the data
        // The data follow the length; copied below without it.
      }
    } else {
      const int len = (status >= 0xC0 && status <= 0xDF) ? 2 : 3;
      if (p + len > end) {
        pos = end;
        break;
      }
      bytes = len;
      word = status | (image[p + 1] << 8) | (len == 3 ? image[p + 2] << 16 : 0);
    }
    if (skip) {
      if (carryStart < 0) carryStart = pos;
      carry += delta;
      pos = p + bytes;
      continue;
    }
    if (used + size > m_nBufferSize) {
      if (carryStart >= 0) pos = carryStart;  // the skipped run is read again with this event
      break;
    }
    PutEvent(out + used, carry + delta, word);
    if (params) {
      uint32_t len = 0;
      const int m = ReadVarLen(image + p + 1, end - p - 1, &len);
      out[used + 12] = status;
      std::memcpy(out + used + 13, image + p + 1 + m, len);
    }
    carry = 0;
    carryStart = -1;
    last = used;
    used += size;
    pos = p + bytes;
    if (word == kEndOfTrackEvent) {
      ended = true;
      break;
    }
  }
  if (last >= 0 && !ended) {
    uint32_t w;
    std::memcpy(&w, out + last + 8, 4);
    w |= MEVT_F_CALLBACK;
    std::memcpy(out + last + 8, &w, 4);
  }
  block.dwBytesRecorded = used;
  block.dwFlags.store(0);
  block.lpNext = nullptr;
  block.reserved = 0;
  block.dwOffset = 0;
  std::memset(block.dwReserved, 0, sizeof block.dwReserved);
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
  std::string ext;
  GetExtension(ext, path);
  if (!IsMidiFileExtension(ext) || channel < 0 || channel >= static_cast<int>(m_Streams.size())) return 0;
  cMidiStream* stream = new cMidiStream(path);
  m_Streams[channel] = stream;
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
