// The compound-file container: names, stream contents and positioning, and every damaged or
// hostile layout ending in ECFileError with its code, never in a crash, a hang or a huge
// allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <istream>
#include <streambuf>
#include <sstream>

#include "support/XlsTestWriter.h"
#include "cfb/CFile.h"

using namespace velmora::xls;
using namespace velmora::testing;

namespace {

// Byte i is the low byte of seed + 7i + i/251. The i/251 term breaks the 256-byte period of 7i, so
// a read from the wrong sector or a shifted offset no longer matches. With seed 1: byte 0 is 1,
// byte 1 is 8, and byte 251 is (1 + 1757 + 1) mod 256 = 223.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return b;
}

// Layout of BuildCompoundFile with two 5000-byte streams: FAT at sector 0, directory at
// sector 1, "Workbook" at sectors 2..11, "Other" at 12..21.
Bytes TwoStreams() {
  // Both streams are at least 4096 bytes, so they sit in regular 512-byte sectors. Each takes ten
  // sectors, the last holding 392 data bytes and 120 of padding. The file is the header plus 22
  // sectors, 11776 bytes.
  return BuildCompoundFile({{"Workbook", Pattern(5000, 1)}, {"Other", Pattern(5000, 99)}});
}

// Stores v little-endian: 0x7FFFFFFF written at 0x2C becomes FF FF FF 7F there.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Sector n starts at 512 * (n + 1), past the header, so the entry of sector 5 sits at 532.
size_t FatEntry(uint32_t sector) { return 512 + 4 * sector; }
// The directory in sector 1 begins at 1024 with 128-byte entries. Entry 0 is the root, and entry 2
// is Other, whose start set to 2 below collides with Workbook's first sector.
size_t DirEntry(uint32_t id) { return 512 * 2 + 128 * id; }

TEST(CFile, OpensStreamsByNameWithoutRegardToCase) {
  auto file = TCFile::CreateFromBytes(TwoStreams());
  ASSERT_EQ(file->Root().Count(), 2);
  auto* wb = dynamic_cast<TCFileStream*>(file->Root().FindItem("WORKBOOK"));
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(wb->Name(), "Workbook");
  EXPECT_EQ(file->Root().FindItem("Workbook2"), nullptr);
  ASSERT_EQ(wb->Size(), 5000);
  Bytes got(6000);
  // Asking for 6000 returns 5000 because a read stops at the stream's size.
  EXPECT_EQ(wb->Read(got.data(), 6000), 5000);
  got.resize(5000);
  EXPECT_EQ(got, Pattern(5000, 1));
  auto* other = dynamic_cast<TCFileStream*>(file->Root().FindItem("other"));
  ASSERT_NE(other, nullptr);
  Bytes two(2);
  other->SetPosition(600);  // crosses a sector boundary at 1024
  EXPECT_EQ(other->Read(two.data(), 2), 2);
  EXPECT_EQ(two[0], Pattern(5000, 99)[600]);
}

TEST(CFile, ADiscardedStreamPartIsNeverReadAndTheOtherStreamsStayWhole) {
  // Two big streams side by side, so the pages at their border hold both.
  const Bytes first = Pattern(40000, 1), second = Pattern(40000, 99);
  auto file = TCFile::CreateFromBytes(BuildCompoundFile({{"Workbook", first}, {"Other", second}}));
  auto* wb = dynamic_cast<TCFileStream*>(file->Root().FindItem("Workbook"));
  auto* other = dynamic_cast<TCFileStream*>(file->Root().FindItem("Other"));
  ASSERT_TRUE(wb && other);
  wb->Discard(30000);
  wb->Discard(10000);  // going back gives nothing back again
  Bytes got(40000);
  wb->SetPosition(29000);
  EXPECT_EQ(wb->Read(got.data(), 100), 0);  // inside a discarded sector
  wb->SetPosition(30208);                   // the first sector kept (30000 / 512 = 59)
  // Reading from 30208 to the end gives 40000 - 30208 = 9792 bytes, equal to the pattern at the
  // same offsets.
  ASSERT_EQ(wb->Read(got.data(), 40000), 40000 - 30208);
  EXPECT_TRUE(std::equal(first.begin() + 30208, first.end(), got.begin()));
  wb->Discard(40000);
  // Workbook is wholly discarded by now, yet Other still returns all 40000 bytes. The pages it
  // shares at the border were not dropped with Workbook's part.
  ASSERT_EQ(other->Read(got.data(), 40000), 40000);
  EXPECT_EQ(got, second);
}

TEST(CFile, SeekAndPositionFollowThePlatformStream) {
  auto file = TCFile::CreateFromBytes(TwoStreams());
  auto* s = static_cast<TCFileStream*>(file->Root().FindItem("Workbook"));
  // Origins 0, 1 and 2 count from the start, the current position and the end: 10, then 15, then
  // 5000 - 4 = 4996.
  EXPECT_EQ(s->Seek(10, 0), 10);
  EXPECT_EQ(s->Seek(5, 1), 15);
  EXPECT_EQ(s->Seek(-4, 2), 4996);
  uint32_t dw = 0;
  // Reading four bytes from 4996 takes the last four and leaves the position at 5000, so the
  // two-byte read that follows fails.
  EXPECT_TRUE(s->ReadDWord(dw));
  uint16_t w = 0;
  EXPECT_FALSE(s->ReadWord(w));     // at the end
  EXPECT_EQ(s->Seek(-1, 0), 5000);  // before the start: unchanged
  EXPECT_FALSE(s->ReadBytes(nullptr, 4));
  try {
    // Unlike Seek, which leaves the position alone for a target before the start, SetPosition
    // throws.
    s->SetPosition(-1);
    FAIL();
  } catch (const ECFileError& e) {
    EXPECT_EQ(e.ErrorCode, ECFILE_STREAM_SETPOSITION);
    EXPECT_STREQ(e.what(), "Can not set stream position");
  }
}

TEST(CFile, SmallStreamsComeFromTheMiniStream) {
  // Written by LibreOffice: the summary streams are shorter than 4096 bytes.
  TCFile file(TCFileCreateMode::cfCreateFromFile,
              std::string(VELMORA_FIXTURES) + "/xls/basics-libreoffice.xls");
  auto* summary = dynamic_cast<TCFileStream*>(file.Root().FindItem("\x05SummaryInformation"));
  ASSERT_NE(summary, nullptr);
  ASSERT_GT(summary->Size(), 0);
  ASSERT_LT(summary->Size(), 4096);
  uint16_t byteOrder = 0;
  ASSERT_TRUE(summary->ReadWord(byteOrder));
  EXPECT_EQ(byteOrder, 0xFFFE);  // property sets open with their byte-order mark
}

TEST(CFile, OpensFromAStreamFromItsStart) {
  const Bytes bytes = TwoStreams();
  std::stringstream in(std::string(bytes.begin(), bytes.end()));
  // The read position starts at 700, yet the streams are found, so CreateFromStream reads the
  // container from offset 0.
  in.seekg(700);
  auto file = TCFile::CreateFromStream(in);
  EXPECT_NE(file->Root().FindItem("Other"), nullptr);
}

// Bytes behind a stream that may refuse to seek, or claim more bytes than it holds.
class MemoryStreamBuf : public std::streambuf {
 public:
  // The get area points into bytes rather than a copy, so the vector must outlive this buffer and
  // its istream.
  MemoryStreamBuf(Bytes& bytes, bool seekable, std::streamoff claimedExtra)
      : seekable_(seekable), extra_(claimedExtra) {
    char* p = reinterpret_cast<char*>(bytes.data());
    setg(p, p, p + bytes.size());
  }

 protected:
  // An unseekable buffer answers every seek with -1, the streambuf failure value. Otherwise
  // end-relative seeks count from size + extra_, and any target up to that is accepted while the
  // get pointer stops at the real end. With TwoStreams and 5000 claimed, seeking to the end
  // reports 16776, but nothing is read past byte 11776.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (!seekable_) return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    const off_type base = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? gptr() - eback()
                                                      : size + extra_;
    const off_type target = base + off;
    if (target < 0 || target > size + extra_) return pos_type(off_type(-1));
    setg(eback(), eback() + std::min(target, size), egptr());
    return pos_type(target);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
    return seekoff(off_type(pos), std::ios_base::beg, mode);
  }

 private:
  bool seekable_;
  std::streamoff extra_;
};

TEST(CFile, AStreamThatClaimsMoreBytesOpensWithWhatItHolds) {
  Bytes bytes = TwoStreams();
  MemoryStreamBuf buffer(bytes, /*seekable=*/true, /*claimedExtra=*/5000);
  std::istream in(&buffer);
  auto file = TCFile::CreateFromStream(in);
  auto* other = dynamic_cast<TCFileStream*>(file->Root().FindItem("Other"));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Size(), 5000);
}

TEST(CFile, AStreamThatCannotGoBackToItsStartIsNotACompoundFile) {
  Bytes bytes = TwoStreams();
  MemoryStreamBuf buffer(bytes, /*seekable=*/false, 0);
  std::istream in(&buffer);
  try {
    // The bytes form a valid container, but without a seek back to the start the opener refuses
    // them with ECFILE_OPEN_DOCFILE.
    TCFile::CreateFromStream(in);
    FAIL() << "opened";
  } catch (const ECFileError& e) {
    EXPECT_EQ(e.ErrorCode, ECFILE_OPEN_DOCFILE);
  }
}

TEST(CFile, DamagedLayoutsFailWithTheirCodes) {
  // Header fields the cases change: 0x1E sector shift, 0x2C FAT sector count, 0x30 first directory
  // sector, 0x4C first FAT sector listed in the header. Directory entry fields: 0x42 object type,
  // 0x44 left sibling id, 0x74 start sector, 0x78 stream size.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    // Damage to the header, FAT or directory gives ECFILE_OPEN_DOCFILE. Damage to one stream's
    // chain, start or size gives ECFILE_OPEN_STREAM. Both are thrown from CreateFromBytes itself.
    TCFileErrorCode code;
  } cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, ECFILE_OPEN_DOCFILE},
      {"bad signature",
       [](Bytes& b) {
         b[0] = 'P';
         b[1] = 'K';
       },
       ECFILE_OPEN_DOCFILE},
      {"truncated header", [](Bytes& b) { b.resize(300); }, ECFILE_OPEN_DOCFILE},
      {"odd sector size", [](Bytes& b) { b[0x1E] = 10; }, ECFILE_OPEN_DOCFILE},
      {"FAT count past the file", [](Bytes& b) { Put32(b, 0x2C, 0x7FFFFFFF); },
       ECFILE_OPEN_DOCFILE},
      {"FAT sector past the file", [](Bytes& b) { Put32(b, 0x4C, 5000); }, ECFILE_OPEN_DOCFILE},
      {"directory sector past the file", [](Bytes& b) { Put32(b, 0x30, 9999); },
       ECFILE_OPEN_DOCFILE},
      {"directory chain loops", [](Bytes& b) { Put32(b, FatEntry(1), 1); }, ECFILE_OPEN_DOCFILE},
      {"directory sibling cycle", [](Bytes& b) { Put32(b, DirEntry(2) + 0x44, 1); },
       ECFILE_OPEN_DOCFILE},
      {"sibling id past the directory", [](Bytes& b) { Put32(b, DirEntry(1) + 0x44, 77); },
       ECFILE_OPEN_DOCFILE},
      {"root is not a root", [](Bytes& b) { b[DirEntry(0) + 0x42] = 1; }, ECFILE_OPEN_DOCFILE},
      {"stream chain loops", [](Bytes& b) { Put32(b, FatEntry(5), 3); }, ECFILE_OPEN_STREAM},
      {"stream chain leaves the file", [](Bytes& b) { Put32(b, FatEntry(5), 40000); },
       ECFILE_OPEN_STREAM},
      {"stream chain ends early", [](Bytes& b) { Put32(b, FatEntry(5), 0xFFFFFFFE); },
       ECFILE_OPEN_STREAM},
      {"stream start past the file", [](Bytes& b) { Put32(b, DirEntry(1) + 0x74, 0xFFFFFFF0); },
       ECFILE_OPEN_STREAM},
      {"absurd stream size", [](Bytes& b) { Put32(b, DirEntry(1) + 0x78, 0x7FFFFFF0); },
       ECFILE_OPEN_STREAM},
      {"streams share sectors", [](Bytes& b) { Put32(b, DirEntry(2) + 0x74, 2); },
       ECFILE_OPEN_STREAM},
      {"small stream without a mini stream", [](Bytes& b) { Put32(b, DirEntry(2) + 0x78, 100); },
       ECFILE_OPEN_STREAM},
  };
  // Each case damages a fresh copy, so faults never mix. ADD_FAILURE rather than FAIL lets the
  // remaining cases run after one opens.
  for (const auto& c : cases) {
    Bytes bytes = TwoStreams();
    c.damage(bytes);
    try {
      TCFile::CreateFromBytes(bytes);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const ECFileError& e) {
      EXPECT_EQ(e.ErrorCode, c.code) << c.what << ": " << e.what();
    }
  }
}

TEST(CFile, DifatChainThatLoopsFails) {
  // With 250 sectors in the file a count of 240 FAT sectors is believable; it needs the 109
  // header entries and two DIFAT sectors, and the first DIFAT sector points at itself.
  Bytes b = BuildCompoundFile({{"Workbook", Pattern(250 * 512, 3)}});
  Put32(b, 0x2C, 240);
  Put32(b, 0x44, 3);
  Put32(b, 0x48, 2);
  // Sector 3 starts at 512 * 4, and its last four bytes name the next DIFAT sector, here 3 itself.
  // 240 FAT sectors minus the 109 in the header leaves 131, more than the 127 one DIFAT sector
  // holds, hence a count of 2.
  Put32(b, 512 * 4 + 508, 3);
  try {
    TCFile::CreateFromBytes(b);
    FAIL();
  } catch (const ECFileError& e) {
    EXPECT_EQ(e.ErrorCode, ECFILE_OPEN_DOCFILE);
  }
}

TEST(CFile, PartialLastSectorReadsAsZeros) {
  Bytes bytes = TwoStreams();
  // Other's last sector holds 392 data bytes and 120 of padding, so cutting 450 removes stream
  // bytes 4670 to 4999. Offset 4600 is still in the file, and the cut tail reads as zeros.
  bytes.resize(bytes.size() - 450);  // cuts the last 330 bytes of "Other"
  auto file = TCFile::CreateFromBytes(bytes);
  auto* s = static_cast<TCFileStream*>(file->Root().FindItem("Other"));
  Bytes all(5000);
  EXPECT_EQ(s->Read(all.data(), 5000), 5000);
  EXPECT_EQ(all[4600], Pattern(5000, 99)[4600]);
  EXPECT_EQ(all[4999], 0);
}

TEST(CFile, MissingFileAndWritingModesFail) {
  try {
    TCFile f(TCFileCreateMode::cfCreateFromFile, "/nonexistent/book.xls");
    FAIL();
  } catch (const ECFileError& e) {
    EXPECT_STREQ(e.what(), "Can not open a file (probably it is already opened or does not exist)");
  }
  EXPECT_THROW(TCFile(TCFileCreateMode::cfCreateNew, "/tmp/x.xls"), ECFileError);
}

}  // namespace
