/*
 * Reads a compound-file container held wholly in memory. The file or stream is copied into a
 * zero-padded image. Open then checks the header, gathers the FAT from the header and DIFAT sector
 * lists, reads the directory and builds a tree of TCFileStorage and TCFileStream items. One
 * ChainWalker over the FAT serves the directory, the mini stream, the mini FAT and every large
 * stream, so no sector can belong to two of them. Large streams read straight from the image
 * through their sector lists; small streams are copied out of the mini stream when opened. Any
 * damage raises ECFileError.
 */
#include "cfb/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/TextUtils.h"

namespace velmora::xls {

// ---- container layout ----

namespace {
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr size_t kDirEntrySize = 128;
// Bounds the recursion of DirectoryTree::Fill through nested storages.
constexpr int kMaxStorageDepth = 64;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Little-endian readers: the header, tables and directory store integers low byte first, whatever
// the host's byte order.
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

[[noreturn]] void Fail(TCFileErrorCode code) { throw ECFileError(code); }

// Walks sector chains of one allocation table. Each sector may belong to one chain only, which
// turns loops and cross-linked chains into errors and bounds the work by the sector count.
class ChainWalker {
 public:
  // FLimit is the smaller of the given sector count and the table length, so neither a short FAT
  // nor entries past the image can be followed. FUsed persists across Walk calls, which keeps all
  // chains walked with one walker disjoint.
  ChainWalker(const std::vector<uint32_t>& table, uint32_t limit)
      : FTable(table), FLimit(std::min<size_t>(limit, table.size())), FUsed(FLimit, false) {}

  // The first `needed` sectors of the chain at `start`, or the whole chain when needed is
  // unbounded; false when the chain loops, leaves the table or ends too early.
  bool Walk(uint32_t start, uint64_t needed, std::vector<uint32_t>& out) {
    out.clear();
    uint32_t s = start;
    while (out.size() < needed) {
      // Reaching the end marker counts as success only for an unbounded walk. A bounded walk that
      // ends here found fewer sectors than the stream's size needs. A bounded walk that reaches
      // its count stops without looking at the next link.
      if (s == kEndOfChain) return needed == std::numeric_limits<uint64_t>::max();
      // Rejects the special markers above kMaxRegSect, sectors past the limit, and a sector
      // already taken by this chain or an earlier one.
      if (s > kMaxRegSect || s >= FLimit || FUsed[s]) return false;
      FUsed[s] = true;
      out.push_back(s);
      s = FTable[s];
    }
    return true;
  }

 private:
  const std::vector<uint32_t>& FTable;
  size_t FLimit;
  std::vector<bool> FUsed;
};

struct DirEntry {
  std::string name;
  uint8_t type = 0;
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  uint32_t start = 0;
  uint64_t size = 0;
};
}  // namespace

// ---- TCFileStream ----

TCFileStream::TCFileStream(std::string name, const TCFile* file, std::vector<uint32_t> sectors,
                           uint32_t size, std::vector<uint8_t> smallData, bool inMiniStream)
    : TCFileItem(std::move(name)),
      FFile(file),
      FSectors(std::move(sectors)),
      FSize(size),
      FSmallData(std::move(smallData)),
      FInMini(inMiniStream) {}

// Copies up to count bytes from the position and advances it. Returns 0 at or past the end, for a
// negative position, or inside sectors Discard has released. Large streams copy chunk by chunk
// because consecutive stream sectors need not be adjacent in the image. With 512-byte sectors,
// reading 100 bytes at 1000 gives index 1, offset 488, a first chunk of 24 bytes, then 76 bytes
// from the start of FSectors[2].
int32_t TCFileStream::Read(void* buffer, int32_t count) {
  if (!buffer || count <= 0 || FPosition < 0 || static_cast<uint32_t>(FPosition) >= FSize) return 0;
  if (FDiscarded > 0 &&
      static_cast<uint64_t>(FPosition) < uint64_t{FDiscarded} * FFile->SectorSize())
    return 0;
  const uint32_t pos = static_cast<uint32_t>(FPosition);
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), FSize - pos);
  auto* out = static_cast<uint8_t*>(buffer);
  if (FInMini) {
    std::memcpy(out, FSmallData.data() + pos, n);
  } else {
    const uint32_t sectorSize = FFile->SectorSize();
    uint32_t done = 0;
    while (done < n) {
      const uint32_t at = pos + done;
      const uint32_t index = at / sectorSize;
      const uint32_t offset = at % sectorSize;
      const uint32_t chunk = std::min(n - done, sectorSize - offset);
      std::memcpy(out + done, FFile->SectorData(FSectors[index]) + offset, chunk);
      done += chunk;
    }
  }
  FPosition += static_cast<int32_t>(n);
  return static_cast<int32_t>(n);
}

bool TCFileStream::ReadWord(uint16_t& value) {
  uint8_t b[2];
  // When fewer than two bytes remain, value is left unchanged.
  if (Read(b, 2) != 2) return false;
  value = U16(b);
  return true;
}

bool TCFileStream::ReadDWord(uint32_t& value) {
  uint8_t b[4];
  // When fewer than four bytes remain, value is left unchanged.
  if (Read(b, 4) != 4) return false;
  value = U32(b);
  return true;
}

bool TCFileStream::ReadBytes(void* buffer, int32_t size) { return Read(buffer, size) > 0; }

// Origin 0 counts from the start, 1 from the position and 2 from the size. A target below zero or
// beyond int32 leaves the position unchanged, and the position after the call is returned. A
// target past FSize is kept, and Read then returns 0.
int32_t TCFileStream::Seek(int32_t offset, int origin) {
  int64_t base = 0;
  if (origin == 1)
    base = FPosition;
  else if (origin == 2)
    base = FSize;
  const int64_t target = base + offset;
  if (target >= 0 && target <= std::numeric_limits<int32_t>::max())
    FPosition = static_cast<int32_t>(target);
  return FPosition;
}

void TCFileStream::SetPosition(int32_t position) {
  // Seek rejects only a negative target from the start, so a mismatch means position was negative.
  if (Seek(position, 0) != position) Fail(ECFILE_STREAM_SETPOSITION);
}

// Releases the image pages of the stream's whole sectors before position. It only applies to large
// streams, since small ones live in their own buffer. With 512-byte sectors, position 1300 gives
// upTo 2: stream sectors 0 and 1 go and the partly read third stays. Work resumes at FDiscarded,
// so calls with growing positions release each sector once.
void TCFileStream::Discard(int32_t position) {
  if (FInMini || position <= 0) return;
  const uint32_t upTo = std::min<uint32_t>(static_cast<uint32_t>(position) / FFile->SectorSize(),
                                           static_cast<uint32_t>(FSectors.size()));
  // Consecutive sectors go back together, so the pages between them go too.
  uint32_t i = FDiscarded;
  while (i < upTo) {
    uint32_t j = i;
    while (j + 1 < upTo && FSectors[j + 1] == FSectors[j] + 1) ++j;
    FFile->DiscardSectors(FSectors[i], FSectors[j]);
    i = j + 1;
  }
  FDiscarded = std::max(FDiscarded, upTo);
}

// ---- TCFileStorage ----

TCFileItem* TCFileStorage::FindItem(std::string_view name) const {
  // Only ASCII letters compare without case; other bytes of the UTF-8 names must match exactly,
  // and the first match wins.
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  for (const auto& item : FItems) {
    const std::string& n = item->Name();
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; ++i) same = upper(n[i]) == upper(name[i]);
    if (same) return item.get();
  }
  return nullptr;
}

// ---- TCFile ----

void TCFile::AllocateImage(size_t size) {
  // Rounds up to a multiple of 4096, with at least 4096 bytes: 5000 gives 8192 and 0 gives 4096.
  // The zeroed tail lets a partial last sector be copied whole without leaving the buffer, while
  // FImageSize keeps the real size.
  const size_t padded = std::max<size_t>((size + 4095) & ~size_t{4095}, 4096);
  FImage = MakeLargeBuffer<uint8_t>(padded);
  FImageSize = size;
  std::memset(FImage.get() + size, 0, padded - size);
}

TCFile::TCFile(TCFileCreateMode mode, const std::string& fileName) : FName(fileName) {
  // Only opening an existing file is supported; any other mode throws.
  if (mode != TCFileCreateMode::cfCreateFromFile) Fail(ECFILE_CREATE_DOCFILE);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) Fail(ECFILE_OPEN_DOCFILE);
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(ECFILE_OPEN_DOCFILE);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) {
    ::close(fd);
    Fail(ECFILE_OPEN_DOCFILE);
  }
  AllocateImage(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < FImageSize) {
    // pread may return fewer bytes than asked, so the loop resumes where it stopped. It stops on
    // error or end of file, and the size check after close turns a short read into a failure.
    const ssize_t n = ::pread(fd, FImage.get() + done, FImageSize - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != FImageSize) Fail(ECFILE_OPEN_DOCFILE);
  Open();
}

std::unique_ptr<TCFile> TCFile::CreateFromStream(std::istream& source) {
  // Clears earlier failure flags, which would otherwise make the seek below do nothing.
  source.clear();
  // A stream that tells its size is read once, straight into the image; growing a buffer
  // chunk by chunk would copy a 30 MB workbook about three times over.
  source.seekg(0, std::ios::end);
  // Seeking to the end and telling gives the size; -1 when the stream cannot seek.
  const std::streamoff end = source ? static_cast<std::streamoff>(source.tellg()) : -1;
  source.clear();
  source.seekg(0, std::ios::beg);
  // An empty or unseekable stream, or a size beyond half of size_t's range, takes the chunked path
  // below.
  if (end > 0 && static_cast<uint64_t>(end) <= std::numeric_limits<size_t>::max() / 2) {
    std::unique_ptr<TCFile> file(new TCFile());
    file->AllocateImage(static_cast<size_t>(end));
    source.read(reinterpret_cast<char*>(file->FImage.get()), static_cast<std::streamsize>(end));
    const auto got = static_cast<size_t>(source.gcount());
    if (got < file->FImageSize) {
      // Fewer bytes than announced: keep what is there, zero-padded like any short file.
      std::memset(file->FImage.get() + got, 0, file->FImageSize - got);
      // The header check then measures the bytes actually read.
      file->FImageSize = got;
    }
    file->Open();
    return file;
  }
  std::vector<uint8_t> bytes;
  constexpr size_t kChunk = 100000;
  // Grows by 100000 bytes per read and trims to what arrived; the first short read ends the loop.
  for (;;) {
    const size_t old = bytes.size();
    bytes.resize(old + kChunk);
    source.read(reinterpret_cast<char*>(bytes.data() + old), kChunk);
    const auto got = static_cast<size_t>(source.gcount());
    bytes.resize(old + got);
    if (got < kChunk) break;
  }
  return CreateFromBytes(std::move(bytes));
}

std::unique_ptr<TCFile> TCFile::CreateFromBytes(std::vector<uint8_t> bytes) {
  std::unique_ptr<TCFile> file(new TCFile());
  file->AllocateImage(bytes.size());
  if (!bytes.empty()) std::memcpy(file->FImage.get(), bytes.data(), bytes.size());
  file->Open();
  return file;
}

const uint8_t* TCFile::SectorData(uint32_t sector) const {
  // The first sector-sized block of the image holds the header, so sector s starts one sector
  // later. With 512-byte sectors, sector 0 is at byte 512 and sector 3 at 2048. No bound is
  // checked here; callers pass sectors below the header's count.
  return FImage.get() + (static_cast<size_t>(sector) + 1) * FSectorSize;
}

void TCFile::DiscardSectors(uint32_t first, uint32_t last) const {
  // A sector also holds no other stream's bytes, so only pages wholly inside the run go; the
  // header, the tables and the other streams are never touched.
  const size_t begin = (static_cast<size_t>(first) + 1) * FSectorSize;
  // The end is one past sector last, clamped to the real size so the zero padding beyond the file
  // is left alone.
  const size_t end = std::min((static_cast<size_t>(last) + 2) * FSectorSize, FImageSize);
  if (end > begin) DiscardLargePages(FImage.get() + begin, end - begin);
}

// ---- opening the container ----

namespace {

// What the header says of the layout.
struct HeaderInfo {
  uint16_t Major = 0;
  // 512 for major version 3, 4096 for version 4.
  uint32_t SectorSize = 0;
  uint32_t SectorCount = 0;  // sectors present in the image (a partial last one counts)
  uint32_t NumFat = 0;
  uint32_t FirstDir = 0;
  uint32_t FirstMiniFat = 0;
  uint32_t NumMiniFat = 0;
  uint32_t FirstDifat = 0;
  uint32_t NumDifat = 0;
};

// The header of the image, checked: signature, byte order, version with its sector size, mini
// stream cutoff, and counts no larger than the image.
HeaderInfo ReadHeader(const uint8_t* h, size_t imageSize) {
  // The header fields occupy the first 512 bytes whatever the sector size.
  if (imageSize < 512 || std::memcmp(h, kSignature, 8) != 0) Fail(ECFILE_OPEN_DOCFILE);
  HeaderInfo info;
  info.Major = U16(h + 0x1A);
  const uint16_t shift = U16(h + 0x1E);
  // These two fixed header fields must hold exactly these values.
  if (U16(h + 0x1C) != 0xFFFE || U16(h + 0x20) != 6) Fail(ECFILE_OPEN_DOCFILE);
  // Version 3 requires a shift of 9 (512-byte sectors) and version 4 a shift of 12 (4096-byte
  // sectors).
  if (!((info.Major == 3 && shift == 9) || (info.Major == 4 && shift == 12)))
    Fail(ECFILE_OPEN_DOCFILE);
  // The cutoff must equal kMiniStreamCutoff because StreamOpener chooses the mini stream by that
  // constant.
  if (U32(h + 0x38) != kMiniStreamCutoff) Fail(ECFILE_OPEN_DOCFILE);
  info.SectorSize = 1u << shift;
  // The header block must be present. Sectors after it are counted rounding up: 5000 bytes with
  // 512-byte sectors gives (5000 − 512 + 511) / 512 = 9, the ninth only partly present.
  if (imageSize < info.SectorSize) Fail(ECFILE_OPEN_DOCFILE);
  // A partial last sector is read as if padded with zeros (the image is padded).
  info.SectorCount = static_cast<uint32_t>(std::min<size_t>(
      (imageSize - info.SectorSize + info.SectorSize - 1) / info.SectorSize, kMaxRegSect));
  info.NumFat = U32(h + 0x2C);
  info.FirstDir = U32(h + 0x30);
  info.FirstMiniFat = U32(h + 0x3C);
  info.NumMiniFat = U32(h + 0x40);
  info.FirstDifat = U32(h + 0x44);
  info.NumDifat = U32(h + 0x48);
  // At least one FAT sector is required. No count may exceed the sectors present, which also
  // bounds the reserves and loops that follow.
  if (info.NumFat == 0 || info.NumFat > info.SectorCount || info.NumDifat > info.SectorCount ||
      info.NumMiniFat > info.SectorCount)
    Fail(ECFILE_OPEN_DOCFILE);
  return info;
}

// The FAT: its sector list (109 entries in the header, then the DIFAT chain), then its entries.
std::vector<uint32_t> ReadFat(const TCFile& file, const uint8_t* h, const HeaderInfo& info) {
  // 128 entries for 512-byte sectors, 1024 for 4096.
  const uint32_t entriesPerSector = info.SectorSize / 4;
  std::vector<uint32_t> fatSectors;
  fatSectors.reserve(info.NumFat);
  // The header holds up to 109 FAT sector numbers, starting at offset 0x4C.
  for (uint32_t i = 0; i < kHeaderDifatEntries && fatSectors.size() < info.NumFat; ++i)
    fatSectors.push_back(U32(h + 0x4C + 4 * i));
  std::vector<bool> difatSeen(info.SectorCount, false);
  uint32_t difatSector = info.FirstDifat;
  // Each DIFAT sector holds entriesPerSector − 1 FAT sector numbers (127 with 512-byte sectors)
  // and, in its last slot, the next DIFAT sector. Reading stops once NumFat numbers are gathered.
  for (uint32_t d = 0; d < info.NumDifat && fatSectors.size() < info.NumFat; ++d) {
    // An out-of-range or revisited DIFAT sector means a broken or looping list.
    if (difatSector >= info.SectorCount || difatSeen[difatSector]) Fail(ECFILE_OPEN_DOCFILE);
    difatSeen[difatSector] = true;
    const uint8_t* p = file.SectorData(difatSector);
    for (uint32_t i = 0; i + 1 < entriesPerSector && fatSectors.size() < info.NumFat; ++i)
      fatSectors.push_back(U32(p + 4 * i));
    difatSector = U32(p + 4 * (entriesPerSector - 1));
  }
  if (fatSectors.size() < info.NumFat) Fail(ECFILE_OPEN_DOCFILE);

  std::vector<uint32_t> fat;
  fat.reserve(static_cast<size_t>(info.NumFat) * entriesPerSector);
  for (const uint32_t s : fatSectors) {
    // The FAT gets NumFat × entriesPerSector entries, possibly more than the image holds;
    // ChainWalker's limit keeps walks inside SectorCount.
    if (s >= info.SectorCount) Fail(ECFILE_OPEN_DOCFILE);
    const uint8_t* p = file.SectorData(s);
    for (uint32_t i = 0; i < entriesPerSector; ++i) fat.push_back(U32(p + 4 * i));
  }
  return fat;
}

constexpr uint64_t kWholeChain = std::numeric_limits<uint64_t>::max();

// The directory entries, from the directory's sector chain; the first must be the root.
std::vector<DirEntry> ReadDirectory(const TCFile& file, ChainWalker& regular,
                                    const HeaderInfo& info) {
  std::vector<uint32_t> chain;
  // The directory chain is walked to its end marker with the shared walker, so its sectors are
  // claimed before any stream's.
  if (!regular.Walk(info.FirstDir, kWholeChain, chain) || chain.empty()) Fail(ECFILE_OPEN_DOCFILE);
  std::vector<DirEntry> dir;
  // Four entries per 512-byte sector, thirty-two per 4096-byte sector.
  dir.reserve(chain.size() * (info.SectorSize / kDirEntrySize));
  for (const uint32_t s : chain) {
    const uint8_t* sector = file.SectorData(s);
    for (size_t off = 0; off < info.SectorSize; off += kDirEntrySize) {
      const uint8_t* e = sector + off;
      DirEntry d;
      // The length is in bytes including the terminating NUL. Clamping it to 64 keeps the read
      // within 32 UTF-16 units, and an earlier NUL ends the name.
      const uint16_t nameBytes = std::min<uint16_t>(U16(e + 0x40), 64);
      std::u16string name;
      for (size_t i = 0; i < nameBytes / 2u && i < 32; ++i) {
        const char16_t ch = static_cast<char16_t>(U16(e + 2 * i));
        if (ch == 0) break;
        name.push_back(ch);
      }
      d.name = Utf16ToUtf8(name);
      d.type = e[0x42];
      d.left = U32(e + 0x44);
      d.right = U32(e + 0x48);
      d.child = U32(e + 0x4C);
      d.start = U32(e + 0x74);
      // Version 3 entries use only the low 32 bits of the size field.
      d.size = info.Major == 3 ? U32(e + 0x78) : U64(e + 0x78);
      dir.push_back(std::move(d));
    }
  }
  // The chain is non-empty, so dir[0] exists. It must be of type 5, because Open passes it to
  // StreamOpener as the mini stream's holder and starts the tree from its child.
  if (dir[0].type != 5) Fail(ECFILE_OPEN_DOCFILE);
  return dir;
}

// Opens the streams of the directory: a large one keeps its sector chain, a small one is copied
// out of the mini stream. The mini stream (held by the root entry) and the mini FAT are read
// lazily, only when a small stream exists.
class StreamOpener {
 public:
  StreamOpener(const TCFile& file, ChainWalker& regular, const DirEntry& root,
               const HeaderInfo& info)
      : FFile(file), FRegular(regular), FRoot(root), FInfo(info) {}

  std::unique_ptr<TCFileStream> Open(const DirEntry& d) {
    // The size must fit an int32 position and cannot exceed the bytes of all sectors, which bounds
    // every count of needed sectors.
    if (d.size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        d.size > static_cast<uint64_t>(FInfo.SectorCount) * FInfo.SectorSize)
      Fail(ECFILE_OPEN_STREAM);
    const uint32_t size = static_cast<uint32_t>(d.size);
    std::vector<uint32_t> sectors;
    // An empty stream claims no sectors. Marking it small sends Read down the buffer path, where
    // it returns 0.
    if (size == 0)
      return std::make_unique<TCFileStream>(d.name, &FFile, sectors, 0, std::vector<uint8_t>{},
                                            true);
    // Below 4096 bytes the data lies in the mini stream. For example, 100 bytes needs (100 + 63) /
    // 64 = 2 mini sectors, so 128 bytes are copied, but FSize stays 100 and the last 28 are never
    // read.
    if (size < kMiniStreamCutoff) {
      LoadMini();
      // Created once, limited to the mini stream's count of 64-byte sectors; its used set spans
      // all small streams.
      if (!FMini)
        FMini = std::make_unique<ChainWalker>(
            FMiniFat, static_cast<uint32_t>(FMiniStream.size() / kMiniSectorSize));
      const uint64_t needed = (size + kMiniSectorSize - 1) / kMiniSectorSize;
      if (!FMini->Walk(d.start, needed, sectors)) Fail(ECFILE_OPEN_STREAM);
      std::vector<uint8_t> data(sectors.size() * kMiniSectorSize);
      for (size_t i = 0; i < sectors.size(); ++i)
        std::memcpy(data.data() + i * kMiniSectorSize,
                    FMiniStream.data() + static_cast<size_t>(sectors[i]) * kMiniSectorSize,
                    kMiniSectorSize);
      return std::make_unique<TCFileStream>(d.name, &FFile, std::vector<uint32_t>{}, size,
                                            std::move(data), true);
    }
    // For example, 5000 bytes with 512-byte sectors needs 10 sectors, claimed in the shared
    // walker.
    const uint64_t needed = (size + FInfo.SectorSize - 1) / FInfo.SectorSize;
    if (!FRegular.Walk(d.start, needed, sectors)) Fail(ECFILE_OPEN_STREAM);
    return std::make_unique<TCFileStream>(d.name, &FFile, std::move(sectors), size,
                                          std::vector<uint8_t>{}, false);
  }

 private:
  void LoadMini() {
    if (FMiniLoaded) return;
    // Set first, so later small streams reuse what was loaded.
    FMiniLoaded = true;
    const uint32_t sectorSize = FInfo.SectorSize;
    const uint64_t rootSize = FRoot.size;
    if (rootSize > static_cast<uint64_t>(FInfo.SectorCount) * sectorSize) Fail(ECFILE_OPEN_STREAM);
    const uint64_t needed = (rootSize + sectorSize - 1) / sectorSize;
    std::vector<uint32_t> ms;
    // The mini stream's sectors are claimed in the shared walker like any large stream's.
    if (!FRegular.Walk(FRoot.start, needed, ms)) Fail(ECFILE_OPEN_STREAM);
    FMiniStream.resize(ms.size() * sectorSize);
    for (size_t i = 0; i < ms.size(); ++i)
      std::memcpy(FMiniStream.data() + i * sectorSize, FFile.SectorData(ms[i]), sectorSize);
    std::vector<uint32_t> mf;
    // With no mini FAT sectors, FMiniFat stays empty. The mini walker's limit is then zero and
    // every small stream fails to open.
    if (FInfo.NumMiniFat > 0 && !FRegular.Walk(FInfo.FirstMiniFat, FInfo.NumMiniFat, mf))
      Fail(ECFILE_OPEN_STREAM);
    for (const uint32_t s : mf) {
      const uint8_t* p = FFile.SectorData(s);
      for (uint32_t i = 0; i < sectorSize / 4; ++i) FMiniFat.push_back(U32(p + 4 * i));
    }
  }

  const TCFile& FFile;
  ChainWalker& FRegular;
  const DirEntry& FRoot;
  const HeaderInfo& FInfo;
  bool FMiniLoaded = false;
  std::vector<uint8_t> FMiniStream;
  std::vector<uint32_t> FMiniFat;
  std::unique_ptr<ChainWalker> FMini;
};

// The directory tree: each storage's children form a binary tree through left and right
// siblings; every entry may be reached once, so a cycle or a shared entry is damage.
class DirectoryTree {
 public:
  DirectoryTree(const std::vector<DirEntry>& dir, StreamOpener& streams)
      : FDir(dir), FStreams(streams), FReached(dir.size(), false) {
    // The root counts as reached, so a sibling or child link back to entry 0 fails.
    FReached[0] = true;
  }

  // Walks each storage's sibling tree in order with an explicit stack, left subtree first, so
  // items are appended from left to right. Recursion happens only for nested storages, up to
  // kMaxStorageDepth.
  void Fill(TCFileStorage& storage, uint32_t childId, int depth) {
    if (depth > kMaxStorageDepth) Fail(ECFILE_OPEN_STORAGE);
    std::vector<uint32_t> stack;
    uint32_t cur = childId;
    while (cur != kNoStream || !stack.empty()) {
      while (cur != kNoStream) {
        // An out-of-range id, or an entry already reached anywhere in the tree, fails the whole
        // open.
        if (cur >= FDir.size() || FReached[cur]) Fail(ECFILE_OPEN_DOCFILE);
        FReached[cur] = true;
        stack.push_back(cur);
        cur = FDir[cur].left;
      }
      const uint32_t id = stack.back();
      stack.pop_back();
      const DirEntry& d = FDir[id];
      // Entries of other types are skipped, but their right sibling is still followed.
      if (d.type == 1) {
        auto sub = std::make_unique<TCFileStorage>(d.name);
        // A missing child (kNoStream) gives an empty storage.
        if (d.child != kNoStream && d.child >= FDir.size()) Fail(ECFILE_OPEN_STORAGE);
        Fill(*sub, d.child, depth + 1);
        storage.Append(std::move(sub));
      } else if (d.type == 2) {
        storage.Append(FStreams.Open(d));
      }
      cur = d.right;
    }
  }

 private:
  const std::vector<DirEntry>& FDir;
  StreamOpener& FStreams;
  std::vector<bool> FReached;
};

}  // namespace

// FSectorSize must be set before ReadFat, because SectorData uses it. One walker serves
// ReadDirectory and StreamOpener, so the directory, mini stream, mini FAT and large streams claim
// disjoint sectors. The walker, directory and opener are locals; the streams keep only the TCFile
// pointer and their own sector lists or buffers.
void TCFile::Open() {
  FRoot = std::make_unique<TCFileStorage>("Root Entry");
  const HeaderInfo info = ReadHeader(FImage.get(), FImageSize);
  FSectorSize = info.SectorSize;
  FSectorCount = info.SectorCount;
  const std::vector<uint32_t> fat = ReadFat(*this, FImage.get(), info);
  ChainWalker regular(fat, FSectorCount);
  const std::vector<DirEntry> dir = ReadDirectory(*this, regular, info);
  StreamOpener streams(*this, regular, dir[0], info);
  DirectoryTree(dir, streams).Fill(*FRoot, dir[0].child, 0);
}

}  // namespace velmora::xls
