/*
 * Reads BIFF records from a compound-file stream and decrypts their data. TBIFFStream pulls
 * 1024-byte blocks into FBlock and, when encryption is on, fills FPlain with their RC4 decryption.
 * Records whole inside a block are viewed in place, and records crossing a block are copied into
 * the record's own TEasyStream buffer. The block number picks the key for each block: it goes up
 * by one per block read and is reset by SetPosition. VerifyPassword must yield the digest that
 * StartDecryption takes before encrypted record data reads correctly.
 */
#include "xls/BiffStream.h"

#include <nettle/md5.h>

#include <algorithm>

namespace velmora::xls {

// ---- TEasyStream ----

void TEasyStream::Assign(const uint8_t* data, size_t size) {
  // Resize keeps the vector's capacity; the size check means memcpy is never reached with size 0,
  // where `data` may be null.
  uint8_t* out = Resize(size);
  if (size > 0) std::memcpy(out, data, size);
}

uint8_t* TEasyStream::Resize(size_t size) {
  // The vector only grows, so the largest record seen sets its capacity; FView is pointed back at
  // it, ending any View of outside bytes.
  if (FData.size() < size) FData.resize(size);
  FSize = size;
  FPos = 0;
  FView = FData.data();
  return FData.data();
}

bool TEasyStream::ReadInt(int32_t& v) {
  uint32_t u;
  if (!ReadDWord(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool TEasyStream::ReadString(std::string& s, size_t size) {
  // Fails with `s` unchanged when fewer than `size` bytes remain; FPos never exceeds FSize, so the
  // subtraction cannot wrap.
  if (FSize - FPos < size) return false;
  s.assign(reinterpret_cast<const char*>(FView + FPos), size);
  FPos += size;
  return true;
}

void TEasyStream::SkipBytes(int64_t size) {
  const int64_t target = static_cast<int64_t>(FPos) + size;
  // Example: FPos 10 with size -20 gives 0; FPos 10 with size 100 over 50 bytes gives 50.
  FPos = target < 0 ? 0 : std::min<size_t>(static_cast<size_t>(target), FSize);
}

// ---- TBIFFStream ----

namespace {
constexpr size_t kBlockSize = 1024;
constexpr size_t kDiscardStep = size_t{256} << 10;
constexpr uint16_t kBOFRecord = 0x0809;

// Per-block RC4 key: MD5 over the first 5 digest bytes and the block number as 4 little-endian
// bytes.
void BlockKey(const std::array<uint8_t, 16>& digest, uint32_t block, uint8_t key[16]) {
  uint8_t buf[9];
  std::memcpy(buf, digest.data(), 5);
  buf[5] = static_cast<uint8_t>(block);
  buf[6] = static_cast<uint8_t>(block >> 8);
  buf[7] = static_cast<uint8_t>(block >> 16);
  buf[8] = static_cast<uint8_t>(block >> 24);
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, sizeof buf, buf);
  md5_digest(&ctx, MD5_DIGEST_SIZE, key);
}
}  // namespace

TBIFFStream::TBIFFStream(TCFileStream& stream) : FStream(stream) {}

void TBIFFStream::SetPosition(int32_t pos) {
  FStream.SetPosition(pos);
  FDiscardedUpTo = pos;
  FBlockInProcess = false;
  // For pos 2048 this is 1, so the next ReadBlock numbers its block 2 and the key index follows
  // the block's place in the stream.
  FBlockNumber = pos / static_cast<int32_t>(kBlockSize) - 1;
}

bool TBIFFStream::ReadBlock() {
  // Zeroing first means a short final block reads as zeros past its end, which the record reader
  // takes as record type 0.
  FBlock.fill(0);
  const int32_t n = FStream.Read(FBlock.data(), static_cast<int32_t>(kBlockSize));
  if (n <= 0) return false;
  // The stream is read once, front to back: what is behind the block goes back to the system,
  // so a big workbook's file and its cells are not both held in full.
  if (FStream.Position() - FDiscardedUpTo >= static_cast<int32_t>(kDiscardStep)) {
    // Only bytes before the block just read are given back. Example: with n 1024 at position
    // 262144, everything before 261120 is discarded.
    FDiscardedUpTo = FStream.Position() - n;
    FStream.Discard(FDiscardedUpTo);
  }
  ++FBlockNumber;
  FOffset = 0;
  FBlockInProcess = true;
  if (FEncrypted) DecryptBlock();
  return true;
}

void TBIFFStream::DecryptBlock() {
  uint8_t key[16];
  BlockKey(FDigest, static_cast<uint32_t>(FBlockNumber), key);
  arcfour_ctx rc4;
  arcfour_set_key(&rc4, sizeof key, key);
  // The whole block is decrypted from its first byte because each block restarts the keystream;
  // headers inside it are still read from FBlock.
  arcfour_crypt(&rc4, kBlockSize, FPlain.data(), FBlock.data());
}

bool TBIFFStream::NextByte(uint8_t& b, bool decrypted) {
  if (!FBlockInProcess || FOffset >= kBlockSize)
    if (!ReadBlock()) return false;
  b = (decrypted && FEncrypted ? FPlain : FBlock)[FOffset++];
  return true;
}

bool TBIFFStream::ReadBIFFRecordAnyWay() {
  uint8_t h[4];
  if (FBlockInProcess && FOffset + 4 <= kBlockSize) {
    // Record headers are never encrypted.
    std::memcpy(h, FBlock.data() + FOffset, 4);
    FOffset += 4;
  } else {
    for (uint8_t& b : h)
      if (!NextByte(b, false)) return false;
  }
  FRecord.RecNum = static_cast<uint16_t>(h[0] | h[1] << 8);
  FRecord.Size = static_cast<uint16_t>(h[2] | h[3] << 8);
  // A type-0 record with data always ends the records; type 0 with size 0 comes back as an empty
  // record only inside a substream.
  if (FRecord.RecNum == 0 && (FRecord.Size != 0 || !FInSubstream)) return false;
  // BOF records are stored unencrypted in an encrypted stream; the reader reads their type.
  const bool decrypted = FEncrypted && FRecord.RecNum != kBOFRecord;
  if (FBlockInProcess && FOffset + FRecord.Size <= kBlockSize) {
    // Most records lie inside the block: read in place until the next record is fetched.
    FRecord.Data.View((decrypted ? FPlain : FBlock).data() + FOffset, FRecord.Size);
    FOffset += FRecord.Size;
    return true;
  }
  uint8_t* out = FRecord.Data.Resize(FRecord.Size);
  size_t done = 0;
  while (done < FRecord.Size) {
    if (!FBlockInProcess || FOffset >= kBlockSize)
      if (!ReadBlock()) return false;
    const size_t chunk = std::min<size_t>(FRecord.Size - done, kBlockSize - FOffset);
    std::memcpy(out + done, (decrypted ? FPlain : FBlock).data() + FOffset, chunk);
    FOffset += static_cast<uint32_t>(chunk);
    done += chunk;
  }
  FRecord.Data.SetPosition(0);
  return true;
}

bool TBIFFStream::VerifyPassword(const std::u16string& password, const uint8_t salt[16],
                                 const uint8_t verifier[16], const uint8_t verifierHash[16],
                                 std::array<uint8_t, 16>& digest) {
  std::vector<uint8_t> pw;
  pw.reserve(password.size() * 2);
  for (const char16_t c : password) {
    pw.push_back(static_cast<uint8_t>(c));
    pw.push_back(static_cast<uint8_t>(c >> 8));
  }
  uint8_t h0[16];
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, pw.size(), pw.data());
  md5_digest(&ctx, MD5_DIGEST_SIZE, h0);

  // 16 copies of 21 bytes (the first 5 bytes of the password hash, then the salt) make the 336
  // bytes hashed into the digest.
  uint8_t buffer[16 * 21];
  for (int i = 0; i < 16; ++i) {
    std::memcpy(buffer + i * 21, h0, 5);
    std::memcpy(buffer + i * 21 + 5, salt, 16);
  }
  md5_init(&ctx);
  md5_update(&ctx, sizeof buffer, buffer);
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest.data());

  uint8_t key[16];
  BlockKey(digest, 0, key);
  arcfour_ctx rc4;
  arcfour_set_key(&rc4, sizeof key, key);
  uint8_t v[16], vh[16], check[16];
  // One RC4 stream decrypts the verifier and then its hash, so the hash uses keystream bytes 16 to
  // 31; swapping these calls changes the result.
  arcfour_crypt(&rc4, 16, v, verifier);
  arcfour_crypt(&rc4, 16, vh, verifierHash);
  md5_init(&ctx);
  md5_update(&ctx, 16, v);
  md5_digest(&ctx, MD5_DIGEST_SIZE, check);
  return std::memcmp(check, vh, 16) == 0;
}

void TBIFFStream::StartDecryption(const std::array<uint8_t, 16>& digest) {
  FEncrypted = true;
  FDigest = digest;
  // Records after FILEPASS in the same block are then read from FPlain; the block number must
  // already match this block for the key to fit.
  if (FBlockInProcess) DecryptBlock();
}

}  // namespace velmora::xls
