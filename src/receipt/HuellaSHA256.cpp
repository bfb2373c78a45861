/*
 * Hashes the bytes with nettle's SHA-256 in one update and spells the 32-byte digest as 64
 * lower-case hex digits.
 */
#include "receipt/HuellaSHA256.h"

#include <nettle/sha2.h>

namespace velmora::receipt {

std::string HuellaSHA256(std::string_view bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * SHA256_DIGEST_SIZE);
  for (const uint8_t b : digest) {
    // High nibble first: the byte 0xA5 gives "a5".
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0x0f]);
  }
  return hex;
}

}  // namespace velmora::receipt
