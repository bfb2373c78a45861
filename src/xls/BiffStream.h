// The BIFF8 record reader: cuts the "Workbook" stream into records (type, length, data), reading
// it once from front to back in 1024-byte blocks (the memory behind them goes back to the
// system), and decrypts record data when the workbook is RC4-encrypted ([MS-OFFCRYPTO] Office
// binary RC4: one key per 1024-byte block of the stream). Record headers and BOF records are
// never encrypted. The end of the stream, a zero record type or a truncated record end the
// records quietly; only inside a BOF/EOF substream is a record of type 0 with no data an empty
// record and read past, as report generators write such records among the cells.
// Single-threaded.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nettle/arcfour.h>

#include "cfb/CFile.h"

namespace velmora::xls {

// Little-endian reads over one record's data. Reads past the end fail and leave their target
// unchanged; they never throw.
class TEasyStream {
 public:
  void Assign(const uint8_t* data, size_t size);
  uint8_t* Resize(size_t size);  // sets the size, position 0, answers the buffer
  // Reads over bytes held elsewhere, valid while the caller keeps them (no copy).
  void View(const uint8_t* data, size_t size) {
    FView = data;
    FSize = size;
    FPos = 0;
  }
  const uint8_t* Data() const { return FView; }
  size_t Size() const { return FSize; }
  size_t Position() const { return FPos; }
  void SetPosition(size_t pos) { FPos = pos > FSize ? FSize : pos; }
  size_t ReadableSize() const { return FSize - FPos; }

  // Inline: a big sheet's cell records are read field by field, millions of times.
  bool ReadByte(uint8_t& v) {
    if (FPos >= FSize) return false;
    v = FView[FPos++];
    return true;
  }
  bool ReadWord(uint16_t& v) {
    if (FSize - FPos < 2) return false;
    v = LoadWord(FView + FPos);
    FPos += 2;
    return true;
  }
  bool ReadDWord(uint32_t& v) {
    if (FSize - FPos < 4) return false;
    v = LoadDWord(FView + FPos);
    FPos += 4;
    return true;
  }
  bool ReadInt(int32_t& v);
  bool ReadDouble(double& v) { return ReadRaw(&v, 8); }  // little-endian IEEE, as is this machine
  // All `size` bytes or nothing.
  bool ReadBytes(void* buff, size_t size) { return ReadRaw(buff, size); }
  bool ReadString(std::string& s, size_t size);
  // Relative move, clamped to the data.
  void SkipBytes(int64_t size);

 private:
  static uint16_t LoadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
  static uint32_t LoadDWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  bool ReadRaw(void* out, size_t n) {
    if (FSize - FPos < n) return false;
    if (n == 0) return true;  // the buffer may still be unallocated
    std::memcpy(out, FView + FPos, n);
    FPos += n;
    return true;
  }
  std::vector<uint8_t> FData;
  const uint8_t* FView = nullptr;  // FData, or bytes held elsewhere
  size_t FSize = 0;
  size_t FPos = 0;
};

struct TBIFFRecord {
  uint16_t RecNum = 0;
  uint16_t Size = 0;
  TEasyStream Data;
};

class TBIFFStream {
 public:
  explicit TBIFFStream(TCFileStream& stream);

  // Reads the next record into BIFFRecord(); false when there is none.
  bool ReadBIFFRecord() {
    // Inline for the usual record, whole inside the current plain block: read in place.
    if (FBlockInProcess && !FEncrypted && FOffset + 4 <= kBlockBytes) {
      const uint8_t* h = FBlock.data() + FOffset;
      const uint16_t type = static_cast<uint16_t>(h[0] | h[1] << 8);
      const uint16_t size = static_cast<uint16_t>(h[2] | h[3] << 8);
      if (type != 0 && FOffset + 4 + size <= kBlockBytes) {
        FRecord.RecNum = type;
        FRecord.Size = size;
        FRecord.Data.View(h + 4, size);
        FOffset += 4u + size;
        return true;
      }
    }
    return ReadBIFFRecordAnyWay();
  }
  TBIFFRecord& BIFFRecord() { return FRecord; }
  int32_t Size() const { return FStream.Size(); }
  int32_t Position() const { return FStream.Position(); }
  void SetPosition(int32_t pos);
  // Whether the records read are inside a substream (the reader tells it at each BOF and EOF):
  // there an empty record of type 0 is read past; elsewhere type 0 is the zero padding that ends
  // the records.
  void SetInSubstream(bool inside) { FInSubstream = inside; }

  // Whether `password` opens a FILEPASS RC4 header (salt, encrypted verifier and verifier hash,
  // 16 bytes each); when it does, answers the derived key in `digest`.
  static bool VerifyPassword(const std::u16string& password, const uint8_t salt[16],
                             const uint8_t verifier[16], const uint8_t verifierHash[16],
                             std::array<uint8_t, 16>& digest);
  // From here on record data is decrypted with the key derived from the password; the current
  // block is decrypted at once.
  void StartDecryption(const std::array<uint8_t, 16>& digest);

 private:
  static constexpr uint32_t kBlockBytes = 1024;
  bool ReadBIFFRecordAnyWay();
  bool ReadBlock();
  void DecryptBlock();
  bool NextByte(uint8_t& b, bool decrypted);

  TCFileStream& FStream;
  TBIFFRecord FRecord;
  std::array<uint8_t, 1024> FBlock{};
  std::array<uint8_t, 1024> FPlain{};
  int32_t FBlockNumber = -1;
  uint32_t FOffset = 0;
  int32_t FDiscardedUpTo = 0;  // stream bytes before this were given back (see ReadBlock)
  bool FBlockInProcess = false;
  bool FEncrypted = false;
  bool FInSubstream = false;
  std::array<uint8_t, 16> FDigest{};
};

}  // namespace velmora::xls
