#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Standard MIDI Files of format 0 or 1, read into one format-0 image in
// memory: every track merged by time into a single track in which every
// event carries its status byte. The image is a complete file: "MThd",
// length 6, format 0, one track, the source's division, "MTrk" and the
// track length (22 header bytes), then the events; the last one is the
// single End of Track at the end time of the longest track.
//
// Every read is bounded by the file: a track that runs past the end of the
// file ends there, as if its End of Track had been reached. A track is
// read within its declared length where that length ends at the next
// track's header, so an event that claims to run on past it cannot take
// the tracks after it. A track that ends before its End of Track, and a
// song without a note, are logged.

constexpr int kSmfHeaderBytes = 22;

// A variable-length number of at most 4 bytes of the available ones; the
// bytes used, or 0 when it is longer or runs past them.
int ReadVarLen(const uint8_t* bytes, size_t available, uint32_t* value);

class cSmfFile {
 public:
  explicit cSmfFile(const char* path);
  virtual ~cSmfFile();
  cSmfFile(const cSmfFile&) = delete;
  cSmfFile& operator=(const cSmfFile&) = delete;

  void Load(const char* path);
  // The image built from the file's bytes, or null (with the log line)
  // when the file is refused. The image is malloc'ed.
  uint8_t* Validate(const uint8_t* bytes, size_t size);
  uint8_t* Build(const uint8_t* bytes, size_t size);

  // 1 byte below 0x80, 2 below 0x4000, 3 below 0x200000, 4 up to
  // 0x0FFFFFFF; nothing above. Returns the bytes written.
  static int WriteVarLen(uint8_t* out, uint32_t value);

  // The end of the image: 22 + its track length; 0 without an image.
  int ImageEnd() const;
  uint16_t Division() const;

  uint8_t* m_lpImage = nullptr;
  std::string m_strName;
  // Why the file was refused, in the person's words ("" when it was not).
  std::string m_strWhy;
};
