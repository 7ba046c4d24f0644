#include "foundation/smf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "platform/files.h"

namespace {

// One event of a source track.
struct SmfNode {
  uint64_t time = 0;
  int track = 0;
  uint8_t status = 0;
  std::vector<uint8_t> data;  // as written after the status byte
};

uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

void AppendVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t buf[4];
  const int n = cSmfFile::WriteVarLen(buf, value);
  out.insert(out.end(), buf, buf + n);
}

// Reads the tracks one after another from byte 14, each up to its End of
// Track, into one list of nodes; returns the largest end time. A track
// whose declared length ends inside the file where the next track's
// header stands (or at the end of the file, for the last) is read within
// that length, and the next track starts there even when an event of this
// one claims to run on past it. broken: the tracks that end before their
// End of Track (an event runs past the track or the file).
uint64_t ReadTracks(const uint8_t* bytes, size_t size, std::vector<SmfNode>& nodes, std::vector<int>& broken) {
  const int tracks = Be16(bytes + 10);
  size_t pos = 14;
  uint64_t maxEnd = 0;
  for (int t = 0; t < tracks; ++t) {
    if (pos + 8 > size) break;  // the file ends before this track
    const uint64_t declared = pos + 8 + static_cast<uint64_t>(Be32(bytes + pos + 4));
    const bool kept = declared <= size && (t == tracks - 1 || declared == size ||
                                           (declared + 4 <= size && std::memcmp(bytes + declared, "MTrk", 4) == 0));
    const size_t end = kept ? static_cast<size_t>(declared) : size;
    pos += 8;
    uint64_t time = 0;
    uint8_t running = 0;
    bool ended = false;
    while (pos < end) {
      uint32_t delta = 0;
      const int used = ReadVarLen(bytes + pos, end - pos, &delta);
      if (used == 0) break;
      pos += used;
      if (pos >= end) break;
      time += delta;
      uint8_t status = running;
      if (bytes[pos] & 0x80) status = bytes[pos++];
      if (status < 0x80) break;  // data without any status: the track is broken here
      running = status;
      SmfNode node;
      node.time = time;
      node.track = t;
      node.status = status;
      if (status == 0xFF) {
        if (pos + 2 <= end && bytes[pos] == 0x2F && bytes[pos + 1] == 0x00) {
          pos += 2;
          ended = true;
          break;
        }
        if (pos >= end) break;
        const uint8_t type = bytes[pos++];
        uint32_t len = 0;
        const int n = ReadVarLen(bytes + pos, end - pos, &len);
        if (n == 0 || len > end - pos - n) break;
        node.data.push_back(type);
        AppendVarLen(node.data, len);
        node.data.insert(node.data.end(), bytes + pos + n, bytes + pos + n + len);
        pos += n + len;
      } else if (status == 0xF0 || status == 0xF7) {
        uint32_t len = 0;
        const int n = ReadVarLen(bytes + pos, end - pos, &len);
        if (n == 0 || len > end - pos - n) break;
        AppendVarLen(node.data, len);
        node.data.insert(node.data.end(), bytes + pos + n, bytes + pos + n + len);
        pos += n + len;
      } else {
        const size_t len = (status >= 0xC0 && status <= 0xDF) ? 1 : 2;
        if (len > end - pos) break;
        node.data.assign(bytes + pos, bytes + pos + len);
        pos += len;
      }
      nodes.push_back(std::move(node));
    }
    if (!ended) broken.push_back(t);
    if (kept) pos = end;
    maxEnd = std::max(maxEnd, time);
  }
  SmfNode end;
  end.time = maxEnd;
  end.track = std::max(tracks - 1, 0);
  end.status = 0xFF;
  end.data = {0x2F, 0x00};
  nodes.push_back(std::move(end));
  return maxEnd;
}

}  // namespace

int ReadVarLen(const uint8_t* bytes, size_t available, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    if (static_cast<size_t>(i) >= available) return 0;
    v = (v << 7) | (bytes[i] & 0x7F);
    if (!(bytes[i] & 0x80)) {
      *value = v;
      return i + 1;
    }
  }
  return 0;
}

int cSmfFile::WriteVarLen(uint8_t* out, uint32_t value) {
  int n;
  if (value < 0x80)
    n = 1;
  else if (value < 0x4000)
    n = 2;
  else if (value < 0x200000)
    n = 3;
  else if (value <= 0x0FFFFFFF)
    n = 4;
  else
    return 0;
  for (int i = 0; i < n; ++i) {
    const int shift = 7 * (n - 1 - i);
    out[i] = static_cast<uint8_t>(((value >> shift) & 0x7F) | (i < n - 1 ? 0x80 : 0));
  }
  return n;
}

cSmfFile::cSmfFile(const char* path) : m_strName(path ? path : "") { Load(path ? path : ""); }

cSmfFile::~cSmfFile() { std::free(m_lpImage); }

void cSmfFile::Load(const char* path) {
  std::FILE* f = platform::OpenFile(path, "rb");
  if (f && platform::IsFolder(path)) {
    std::fclose(f);
    f = nullptr;
  }
  if (!f) {
    m_strWhy = WhyFileNotOpened(path);
    LogAndDebug("Midi %s Create ファイルが開けません（%s）"_sj, platform::ShownGamePath(m_strName).c_str(),
                m_strWhy.c_str());
    return;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  std::free(m_lpImage);
  m_lpImage = Validate(bytes.data(), bytes.size());
}

uint8_t* cSmfFile::Validate(const uint8_t* bytes, size_t size) {
  // The reader's own log line, and why in words a person can act on.
  auto refuse = [this](const char* logged, const std::string& why) -> uint8_t* {
    LogAndDebug("Midi %s Init %s"_sj, platform::ShownGamePath(m_strName).c_str(), logged);
    m_strWhy = why;
    return nullptr;
  };
  if (size == 0) return refuse("標準MIDIでない(4)"_sj, "空のファイルです（0バイト）"_sj);
  if (size < 4 || std::memcmp(bytes, "MThd", 4) != 0)
    return refuse("標準MIDIでない(4)"_sj, "標準MIDIファイルではありません（先頭が\"MThd\"ではありません）"_sj);
  if (size < 14)
    return refuse("標準MIDIでない(6)"_sj, "ヘッダーの途中で切れています（標準MIDIファイルのヘッダーは14バイト）"_sj);
  if (Be32(bytes + 4) != 6) return refuse("標準MIDIでない(6)"_sj, "ヘッダーが壊れています（長さが6ではありません）"_sj);
  const uint16_t format = Be16(bytes + 8);
  std::string why;
  FormatString(why, "フォーマット%uの標準MIDIファイルには対応していません（フォーマット0か1で保存し直して下さい）"_sj,
               static_cast<unsigned>(format));
  if (format == 2) return refuse("対応フォーマットが2でない"_sj, why);
  if (format > 2) return refuse("対応フォーマットが0または1でない"_sj, why);
  if (size < 18 || std::memcmp(bytes + 14, "MTrk", 4) != 0)
    return refuse("標準MIDIでない(4)"_sj, "ヘッダーの後にトラック（\"MTrk\"）がありません"_sj);
  return Build(bytes, size);
}

uint8_t* cSmfFile::Build(const uint8_t* bytes, size_t size) {
  std::vector<SmfNode> nodes;
  std::vector<int> broken;
  ReadTracks(bytes, size, nodes, broken);
  for (int t : broken)
    LogAndDebug("Midi %s Init トラック%dがEnd of Trackの前で切れています"_sj,
                platform::ShownGamePath(m_strName).c_str(), t + 1);
  const bool notes = std::any_of(nodes.begin(), nodes.end(), [](const SmfNode& n) {
    return (n.status & 0xF0) == 0x90 && n.data.size() == 2 && n.data[1] != 0;
  });
  if (!notes)
    LogAndDebug("Midi %s Init 音符がひとつもありません（鳴る音がありません）"_sj,
                platform::ShownGamePath(m_strName).c_str());
  // The earliest pending event of all tracks first, ties to the lowest
  // track: a stable sort by time and track.
  std::stable_sort(nodes.begin(), nodes.end(), [](const SmfNode& a, const SmfNode& b) {
    return a.time != b.time ? a.time < b.time : a.track < b.track;
  });
  std::vector<uint8_t> image = {'M', 'T',       'h',       'd', 0,   0,   0,   6, 0, 0, 0,
                                1,   bytes[12], bytes[13], 'M', 'T', 'r', 'k', 0, 0, 0, 0};
  uint64_t previous = 0;
  for (const SmfNode& node : nodes) {
    AppendVarLen(image, static_cast<uint32_t>(node.time - previous));
    previous = node.time;
    image.push_back(node.status);
    image.insert(image.end(), node.data.begin(), node.data.end());
  }
  const uint32_t length = static_cast<uint32_t>(image.size() - kSmfHeaderBytes);
  image[18] = length >> 24;
  image[19] = (length >> 16) & 0xFF;
  image[20] = (length >> 8) & 0xFF;
  image[21] = length & 0xFF;
  auto* out = static_cast<uint8_t*>(std::malloc(image.size()));
  if (out) std::memcpy(out, image.data(), image.size());
  return out;
}

int cSmfFile::ImageEnd() const { return m_lpImage ? kSmfHeaderBytes + static_cast<int>(Be32(m_lpImage + 18)) : 0; }

uint16_t cSmfFile::Division() const { return m_lpImage ? Be16(m_lpImage + 12) : 0; }
