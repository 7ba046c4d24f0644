#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/smf.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Track(const Bytes& events) {
  Bytes t = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
  const uint32_t n = static_cast<uint32_t>(events.size());
  t[4] = n >> 24, t[5] = n >> 16, t[6] = n >> 8, t[7] = n;
  t.insert(t.end(), events.begin(), events.end());
  return t;
}

Bytes Smf(uint16_t format, const std::vector<Bytes>& tracks, uint16_t division = 480) {
  Bytes f = {'M',
             'T',
             'h',
             'd',
             0,
             0,
             0,
             6,
             static_cast<uint8_t>(format >> 8),
             static_cast<uint8_t>(format),
             0,
             static_cast<uint8_t>(tracks.size()),
             static_cast<uint8_t>(division >> 8),
             static_cast<uint8_t>(division)};
  for (const Bytes& t : tracks) {
    Bytes chunk = Track(t);
    f.insert(f.end(), chunk.begin(), chunk.end());
  }
  return f;
}

std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes ImageOf(const cSmfFile& smf) {
  if (!smf.m_lpImage) return {};
  return Bytes(smf.m_lpImage, smf.m_lpImage + smf.ImageEnd());
}

// Three tracks: tempo changes, a program change and notes with running
// status, and a longer track that sets the end time.
const std::vector<Bytes> kThreeTracks = {
    {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00},
    {0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00},
    {0x00, 0x90, 0x40, 0x64, 0x87, 0x40, 0x80, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00},
};

}  // namespace

TEST(SmfFile, ThreeTracksMergeIntoOneImageByTimeInTrackOrder) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  WriteNativeFile(dir.path() + "/song.mid", ToString(Smf(1, kThreeTracks)));
  cSmfFile smf("song.mid");
  const Bytes expected = {
      'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,    0x01, 0xE0, 'M',
      'T',  'r',  'k',  0,    0,    0,    39,   0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // t 0: track 0 first
      0x00, 0xC0, 0x05,                                                                    // track 1
      0x00, 0x90, 0x3C, 0x64,                                                              //
      0x00, 0x90, 0x40, 0x64,                                                              // track 2
      0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,                                      // t 480
      0x00, 0x90, 0x3C, 0x00,                                                              // running status written out
      0x83, 0x60, 0x80, 0x40, 0x00,                                                        // t 960
      0x00, 0xFF, 0x2F, 0x00,  // one End of Track at the longest track's end
  };
  EXPECT_EQ(ImageOf(smf), expected);
  EXPECT_EQ(smf.Division(), 480);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "");
}

TEST(SmfFile, SystemExclusiveAndMetaEventsKeepTheirBytes) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  // A SysEx and a text meta event keep their bytes and lengths.
  const Bytes track = {0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7, 0x10, 0xFF, 0x01, 0x02,
                       'h',  'i',  0x05, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  WriteNativeFile(dir.path() + "/song.mid", ToString(Smf(0, {track}, 96)));
  cSmfFile smf("song.mid");
  const Bytes expected = {'M',  'T',  'h',  'd',  0,   0,   0,    6,    0,    0,    0,    1,    0x00, 0x60,
                          'M',  'T',  'r',  'k',  0,   0,   0,    20,   0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7,
                          0x10, 0xFF, 0x01, 0x02, 'h', 'i', 0x05, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(ImageOf(smf), expected);
}

TEST(SmfFile, VariableLengthNumbers) {
  struct Case {
    uint32_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {200, {0x81, 0x48}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0x10000000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t out[4] = {};
    const int n = cSmfFile::WriteVarLen(out, c.value);
    EXPECT_EQ(Bytes(out, out + n), c.bytes);
    if (n > 0) {
      uint32_t back = 1234;
      EXPECT_EQ(ReadVarLen(out, n, &back), n);
      EXPECT_EQ(back, c.value);
      EXPECT_EQ(ReadVarLen(out, n - 1, &back), 0);  // cut short
    }
  }
  const uint8_t tooLong[] = {0x81, 0x81, 0x81, 0x81, 0x01};
  uint32_t v = 0;
  EXPECT_EQ(ReadVarLen(tooLong, sizeof tooLong, &v), 0);
}

TEST(SmfFile, RefusedFilesLeaveNoImageAndLogWhy) {
  Bytes badLength = Smf(0, {{0x00, 0xFF, 0x2F, 0x00}});
  badLength[7] = 7;
  Bytes noTrack = Smf(0, {{0x00, 0xFF, 0x2F, 0x00}});
  noTrack[14] = 'X';
  struct Case {
    const char* name;
    Bytes file;
    const char* line;
  } cases[] = {
      {"riff", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "Midi x.mid Init 標準MIDIでない(4)"_sj},
      {"length 7", badLength, "Midi x.mid Init 標準MIDIでない(6)"_sj},
      {"format 2", Smf(2, {{0x00, 0xFF, 0x2F, 0x00}}), "Midi x.mid Init 対応フォーマットが2でない"_sj},
      {"format 3", Smf(3, {{0x00, 0xFF, 0x2F, 0x00}}), "Midi x.mid Init 対応フォーマットが0または1でない"_sj},
      {"no MTrk", noTrack, "Midi x.mid Init 標準MIDIでない(4)"_sj},
      {"short header", {'M', 'T', 'h', 'd', 0, 0}, "Midi x.mid Init 標準MIDIでない(6)"_sj},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    WriteNativeFile(dir.path() + "/x.mid", ToString(c.file));
    cSmfFile smf("x.mid");
    EXPECT_EQ(smf.m_lpImage, nullptr);
    EXPECT_EQ(ReadNativeFile("Report_Game.txt"), std::string(c.line) + "\n");
  }
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  cSmfFile missing("none.mid");
  EXPECT_EQ(missing.m_lpImage, nullptr);
  std::filesystem::create_directory(dir.path() + "/folder.mid");
  cSmfFile folder("folder.mid");
  EXPECT_EQ(folder.m_lpImage, nullptr);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"),
            "Midi none.mid Create ファイルが開けません（ファイルが見つかりません）\n"_sj
            "Midi folder.mid Create ファイルが開けません（ファイルではなくフォルダです）\n"_sj);
}

TEST(SmfFile, ATrackCutByTheFileEndEndsThere) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  // The header claims three tracks; the file ends inside the second one's
  // third event, and the third track is missing.
  Bytes file = Smf(1, kThreeTracks);
  file.resize(14 + 8 + kThreeTracks[0].size() + 8 + 9);
  WriteNativeFile(dir.path() + "/cut.mid", ToString(file));
  cSmfFile smf("cut.mid");
  ASSERT_NE(smf.m_lpImage, nullptr);
  const Bytes image = ImageOf(smf);
  const Bytes tail = {0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  ASSERT_GE(image.size(), tail.size());
  EXPECT_EQ(Bytes(image.end() - tail.size(), image.end()), tail);
}

// A track is read within its declared length where the next track's header
// stands there (or the file ends, or for the last track): an event that
// claims to run past its track (or past the file) ends that track alone,
// with a line, and the tracks after it play; bytes after the last track are
// not its events.
// A song that holds no note says so.
TEST(SmfFile, ATrackThatRunsPastItsLengthLeavesTheNextTracksWhole) {
  const Bytes note = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  const Bytes tempoOnly = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  // A text event whose length (0x7F) runs on far past its track.
  const Bytes overrun = {0x00, 0xFF, 0x01, 0x7F, 'a', 'b', 0x00, 0xFF, 0x2F, 0x00};
  // A system-exclusive message whose length runs past the end of the file.
  const Bytes sysexPastFile = {0x00, 0xF0, 0x83, 0x60, 0x01, 0x02};
  const std::string brokenLine = "Midi x.mid Init トラック%dがEnd of Trackの前で切れています\n"_sj;
  const std::string noNote = "Midi x.mid Init 音符がひとつもありません（鳴る音がありません）\n"_sj;
  auto broken = [&](int track) {
    std::string line = brokenLine;
    line.replace(line.find("%d"), 2, std::to_string(track));
    return line;
  };
  struct Case {
    const char* name;
    std::vector<Bytes> tracks;
    int notes;           // note-ons in the image
    std::string log;     // the report log
    uint32_t after = 0;  // bytes at the last track's end that its declared length leaves out
  } cases[] = {
      {"whole", {tempoOnly, note, note}, 2, ""},
      {"first runs past", {overrun, note, note}, 2, broken(1)},
      {"middle runs past", {note, overrun, note}, 2, broken(2)},
      {"last runs past the file", {note, note, sysexPastFile}, 2, broken(3)},
      {"no note", {tempoOnly, tempoOnly}, 0, noNote},
      {"no note left", {overrun, tempoOnly}, 0, broken(1) + noNote},
      // The last track's length ends after its first note-on; another
      // note-on and an End of Track follow.
      {"last cut short, bytes after it",
       {note, note, {0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}},
       3,
       broken(3),
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    Bytes file = Smf(1, c.tracks);
    const size_t lengthAt = file.size() - c.tracks.back().size() - 4;
    const uint32_t declared = static_cast<uint32_t>(c.tracks.back().size()) - c.after;
    file[lengthAt] = declared >> 24, file[lengthAt + 1] = declared >> 16, file[lengthAt + 2] = declared >> 8;
    file[lengthAt + 3] = declared;
    WriteNativeFile(dir.path() + "/x.mid", ToString(file));
    cSmfFile smf("x.mid");
    ASSERT_NE(smf.m_lpImage, nullptr);
    const Bytes image = ImageOf(smf);
    int notes = 0;
    for (size_t i = kSmfHeaderBytes; i + 2 < image.size(); ++i) {
      if (image[i] == 0x90 && image[i + 1] == 0x3C && image[i + 2] == 0x64) ++notes;
    }
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(ReadNativeFile("Report_Game.txt"), c.log);
  }
}

TEST(SmfFile, FuzzedFilesNeverCrashAndEveryImageIsWellFormed) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  const Bytes base = Smf(1, kThreeTracks);
  std::mt19937 rng(99);
  for (int i = 0; i < 500; ++i) {
    Bytes file = base;
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < flips; ++k) file[14 + rng() % (file.size() - 14)] = static_cast<uint8_t>(rng());
    if (rng() % 4 == 0) file.resize(rng() % file.size());
    WriteNativeFile(dir.path() + "/f.mid", ToString(file));
    cSmfFile smf("f.mid");
    if (!smf.m_lpImage) continue;
    // Walk the image: every event must lie inside it, the last one is
    // the End of Track.
    const int end = smf.ImageEnd();
    int pos = kSmfHeaderBytes;
    int lastStatus = 0;
    while (pos < end) {
      uint32_t delta = 0;
      const int n = ReadVarLen(smf.m_lpImage + pos, end - pos, &delta);
      ASSERT_GT(n, 0);
      pos += n;
      ASSERT_LT(pos, end);
      lastStatus = smf.m_lpImage[pos++];
      ASSERT_GE(lastStatus, 0x80);
      if (lastStatus == 0xFF) {
        pos += 1;
        uint32_t len = 0;
        const int m = ReadVarLen(smf.m_lpImage + pos, end - pos, &len);
        ASSERT_GT(m, 0);
        pos += m + static_cast<int>(len);
      } else if (lastStatus == 0xF0 || lastStatus == 0xF7) {
        uint32_t len = 0;
        const int m = ReadVarLen(smf.m_lpImage + pos, end - pos, &len);
        ASSERT_GT(m, 0);
        pos += m + static_cast<int>(len);
      } else {
        pos += (lastStatus >= 0xC0 && lastStatus <= 0xDF) ? 1 : 2;
      }
    }
    EXPECT_EQ(pos, end);
    EXPECT_EQ(lastStatus, 0xFF);
  }
}
