// The compound-file container ([MS-CFB]) that holds an Excel 97-2003 workbook: a tree of named
// storages and streams read from a file or from a stream.
//
// The whole container is read into memory when it is opened and every chain in it (FAT, DIFAT,
// mini FAT, directory, each stream) is walked and checked then, so a damaged or hostile file
// fails at open with ECFileError and never later. Sizes and positions are 32-bit signed, as
// the platform's stream interface has them. Single-threaded.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/LargeMemory.h"
#include "cfb/CFileErrors.h"

namespace velmora::xls {

class TCFile;

class TCFileItem {
 public:
  virtual ~TCFileItem() = default;
  const std::string& Name() const { return FName; }  // UTF-8
  virtual bool IsStorage() const = 0;

 protected:
  explicit TCFileItem(std::string name) : FName(std::move(name)) {}
  std::string FName;
};

// One stream of the container. Reads never run past its size.
class TCFileStream : public TCFileItem {
 public:
  TCFileStream(std::string name, const TCFile* file, std::vector<uint32_t> sectors, uint32_t size,
               std::vector<uint8_t> smallData, bool inMiniStream);
  bool IsStorage() const override { return false; }

  // Reads up to count bytes at the position; answers the count read (0 for a null buffer).
  int32_t Read(void* buffer, int32_t count);
  bool ReadWord(uint16_t& value);
  bool ReadDWord(uint32_t& value);
  // True when at least one byte was read (a short read counts as success).
  bool ReadBytes(void* buffer, int32_t size);
  // origin 0 from start, 1 from current, 2 from end; answers the new position. A seek before
  // the start leaves the position unchanged.
  int32_t Seek(int32_t offset, int origin);
  int32_t Size() const { return static_cast<int32_t>(FSize); }
  int32_t Position() const { return FPosition; }
  // Raises ECFILE_STREAM_SETPOSITION when the position can not be set.
  void SetPosition(int32_t position);
  // The caller reads nothing before `position` again: the memory that holds only those bytes
  // goes back to the system, so a big stream read once costs its size only while it is read.
  // Reads before it answer nothing from then on.
  void Discard(int32_t position);

 private:
  const TCFile* FFile;
  std::vector<uint32_t> FSectors;  // regular-sector chain of a large stream
  uint32_t FSize;
  std::vector<uint8_t> FSmallData;  // contents of a stream held in the mini stream
  bool FInMini;
  int32_t FPosition = 0;
  uint32_t FDiscarded = 0;  // sectors of the chain given back
};

class TCFileStorage : public TCFileItem {
 public:
  explicit TCFileStorage(std::string name) : TCFileItem(std::move(name)) {}
  bool IsStorage() const override { return true; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TCFileItem* GetItem(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  // First direct child whose name equals `name` without regard to ASCII letter case; null when
  // none.
  TCFileItem* FindItem(std::string_view name) const;
  void Append(std::unique_ptr<TCFileItem> item) { FItems.push_back(std::move(item)); }

 private:
  std::vector<std::unique_ptr<TCFileItem>> FItems;
};

enum class TCFileCreateMode { cfCreateNew, cfCreateFromFile, cfCreateNewInMemory };

class TCFile {
 public:
  // Opens a compound file; only cfCreateFromFile is supported (the others belong to writing
  // and raise ECFILE_CREATE_DOCFILE). A missing file, one that is not a compound file, or a
  // damaged one raises ECFILE_OPEN_DOCFILE; a storage or stream whose data can not be reached,
  // ECFILE_OPEN_STORAGE / ECFILE_OPEN_STREAM.
  TCFile(TCFileCreateMode mode, const std::string& fileName);
  // Copies the whole source stream from its start and opens the container held in it.
  static std::unique_ptr<TCFile> CreateFromStream(std::istream& source);
  // Opens the container held in a byte buffer.
  static std::unique_ptr<TCFile> CreateFromBytes(std::vector<uint8_t> bytes);

  const std::string& Name() const { return FName; }
  TCFileStorage& Root() { return *FRoot; }
  const TCFileStorage& Root() const { return *FRoot; }

  // Sector size of the file (512 or 4096) and the file image, for the streams.
  uint32_t SectorSize() const { return FSectorSize; }
  const uint8_t* SectorData(uint32_t sector) const;
  // Gives back the memory of the whole pages inside sectors first..last (consecutive ones),
  // which no one reads again.
  void DiscardSectors(uint32_t first, uint32_t last) const;

 private:
  TCFile() = default;
  void Open();

  // The file image, padded with zeros to whole 4096-byte blocks (so a partial last sector reads
  // as zeros).
  void AllocateImage(size_t size);

  std::string FName;
  LargeBuffer<uint8_t> FImage;
  size_t FImageSize = 0;
  std::unique_ptr<TCFileStorage> FRoot;
  uint32_t FSectorSize = 512;
  uint32_t FSectorCount = 0;  // sectors present in the image (a partial last one counts)
};

}  // namespace velmora::xls
