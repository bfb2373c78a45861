/*
 * Implements the credential blob with nettle: a DES key and IV derived from the key text, CBC
 * chaining written out over single-block DES, and raw Base64. GuardarCredenciales builds the
 * plaintext, encrypts it and stores it through TIniFile. LeerCredenciales reverses that path
 * through DesencriptarTexto and LeerLineas, and accepts the result only when a Usuario line is
 * found. Plaintext buffers are wiped once used.
 */
#include "settings/uCredenciales.h"

#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Platform.h"
#include "core/TextUtils.h"
#include "settings/Settings.h"

namespace velmora::settings {

namespace {

struct TCifrado {
  des_ctx ctx;
  uint8_t iv[DES_BLOCK_SIZE];
};

// The DES key is the first 8 bytes of SHA-1(key); the IV is the encryption of a zero block.
TCifrado PrepararCifrado(std::string_view key) {
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_ctx sha;
  sha1_init(&sha);
  sha1_update(&sha, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  // SHA-1 gives 20 bytes, and des_set_key reads only the first 8 of them.
  sha1_digest(&sha, sizeof digest, digest);
  TCifrado c;
  // des_set_key answers 0 for a weak key but sets it all the same; parity bits are ignored.
  des_set_key(&c.ctx, digest);
  const uint8_t zero[DES_BLOCK_SIZE] = {};
  // The IV is made with the key schedule just set, so it depends on the key alone.
  des_encrypt(&c.ctx, DES_BLOCK_SIZE, c.iv, zero);
  return c;
}

}  // namespace

std::string EncriptarTexto(std::string_view key, std::string_view text) {
  std::vector<uint8_t> plain(text.begin(), text.end());
  const size_t pad = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;  // 1..8
  // A whole block of padding is added when the length is already a multiple of 8. For example, 16
  // bytes become 24, and 21 bytes get 3 bytes of value 3.
  plain.insert(plain.end(), pad, static_cast<uint8_t>(pad));

  TCifrado c = PrepararCifrado(key);
  std::vector<uint8_t> cipher(plain.size());
  // CBC by hand: each block is XORed with the previous ciphertext block, then encrypted.
  uint8_t chain[DES_BLOCK_SIZE];
  std::memcpy(chain, c.iv, sizeof chain);
  for (size_t off = 0; off < plain.size(); off += DES_BLOCK_SIZE) {
    // The first block is XORed with the IV, and each later one with the previous ciphertext block.
    for (size_t i = 0; i < DES_BLOCK_SIZE; ++i) chain[i] ^= plain[off + i];
    des_encrypt(&c.ctx, DES_BLOCK_SIZE, &cipher[off], chain);
    std::memcpy(chain, &cipher[off], sizeof chain);
  }

  // This is the exact encoded length, with "=" padding and no terminator: 24 bytes give 32
  // characters.
  std::string out(BASE64_ENCODE_RAW_LENGTH(cipher.size()), '\0');
  base64_encode_raw(out.data(), cipher.size(), cipher.data());
  return out;
}

std::optional<std::string> DesencriptarTexto(std::string_view key, std::string_view blob) {
  // Line breaks a hand edit (or another encoder) may have left are not part of the value.
  std::string b64(blob);
  std::erase_if(b64, [](char ch) { return ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t'; });
  if (b64.empty()) return std::nullopt;

  // This is an upper bound; the real count comes back in n.
  std::vector<uint8_t> cipher(BASE64_DECODE_LENGTH(b64.size()));
  base64_decode_ctx dec;
  base64_decode_init(&dec);
  size_t n = 0;
  // Characters outside the Base64 alphabet, or input that ends mid-group, give nothing.
  if (!base64_decode_update(&dec, &n, cipher.data(), b64.size(), b64.data()) ||
      !base64_decode_final(&dec))
    return std::nullopt;
  cipher.resize(n);
  // A ciphertext that is empty or not made of whole 8-byte blocks cannot be a blob.
  if (cipher.empty() || cipher.size() % DES_BLOCK_SIZE != 0) return std::nullopt;

  TCifrado c = PrepararCifrado(key);
  std::vector<uint8_t> plain(cipher.size());
  const uint8_t* prev = c.iv;
  for (size_t off = 0; off < cipher.size(); off += DES_BLOCK_SIZE) {
    des_decrypt(&c.ctx, DES_BLOCK_SIZE, &plain[off], &cipher[off]);
    for (size_t i = 0; i < DES_BLOCK_SIZE; ++i) plain[off + i] ^= prev[i];
    prev = &cipher[off];
  }
  const uint8_t pad = plain.back();
  std::optional<std::string> text;
  // Only the last byte is checked. A last byte of 3 drops 3 bytes, while 0 or anything above 8
  // gives nothing. Since plain holds at least one block, the cut never passes its start.
  if (pad >= 1 && pad <= DES_BLOCK_SIZE) text.emplace(plain.begin(), plain.end() - pad);
  platform::WipeMemory(plain.data(), plain.size());
  return text;
}

TCredenciales::~TCredenciales() { platform::WipeText(Clave); }

namespace {
TCredenciales LeerLineas(std::string_view plaintext, bool& haveUser) {
  TCredenciales out;
  haveUser = false;
  bool haveKey = false;
  size_t pos = 0;
  // The <= lets a last line without a break be read, and the check after the lookup ends the loop.
  while (pos <= plaintext.size()) {
    size_t end = plaintext.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = plaintext.size();
    const std::string_view line = plaintext.substr(pos, end - pos);
    // The name is not trimmed, so " Usuario=x" is ignored. The value is kept as it is, spaces
    // included.
    if (const auto eq = line.find('='); eq != std::string_view::npos) {
      std::string name(line.substr(0, eq));
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      if (name == "usuario" && !haveUser) {
        out.Usuario = line.substr(eq + 1);
        haveUser = true;
      } else if (name == "clave" && !haveKey) {
        out.Clave = line.substr(eq + 1);
        haveKey = true;
      }
    }
    if (end == plaintext.size()) break;
    pos = end + 1;
    // "\r\n" counts as one break, and a lone "\r" or "\n" counts as one each.
    if (plaintext[end] == '\r' && pos < plaintext.size() && plaintext[pos] == '\n') ++pos;
  }
  return out;
}
}  // namespace

TCredenciales LeerLineasCredenciales(std::string_view plaintext) {
  bool haveUser = false;
  // Without a Usuario line, both fields are simply empty.
  return LeerLineas(plaintext, haveUser);
}

std::string BlobCredenciales(std::string_view exeName, std::string_view usuario,
                             std::string_view clave) {
  std::string plain =
      "Usuario=" + std::string(usuario) + "\r\nClave=" + std::string(clave) + "\r\n";
  std::string blob = EncriptarTexto(exeName, plain);
  platform::WipeText(plain);
  ReplaceAll(blob, "\r\n", "");
  return blob;
}

void GuardarCredenciales(const std::string& settingsPath, std::string_view exeName,
                         std::string_view usuario, std::string_view clave) {
  // The file is read first so the other settings survive the rewrite; a missing file starts empty.
  TIniFile ini(settingsPath);
  ini.WriteString(kSeccionAPI, kClaveCredenciales, BlobCredenciales(exeName, usuario, clave));
  ini.UpdateFile();
}

std::optional<TCredenciales> LeerCredenciales(const TIniFile& ini, std::string_view exeName) {
  const std::string blob = ini.ReadString(kSeccionAPI, kClaveCredenciales);
  auto plain = DesencriptarTexto(exeName, blob);
  // A missing key reads as an empty blob, which DesencriptarTexto turns into nothing.
  if (!plain) return std::nullopt;
  // A blob made under another key decrypts, one time in eight or so, to bytes that merely end
  // in a valid padding: without a "Usuario" line they are not credentials.
  bool haveUser = false;
  TCredenciales cred = LeerLineas(*plain, haveUser);
  platform::WipeText(*plain);
  if (!haveUser) return std::nullopt;
  return cred;
}

std::string NombreEjecutable(std::string_view executablePath) {
  // Only "/" separates: "/opt/app/velmora-anexos" gives "velmora-anexos", and a name without "/"
  // is returned whole.
  const auto slash = executablePath.find_last_of('/');
  return std::string(slash == std::string_view::npos ? executablePath
                                                     : executablePath.substr(slash + 1));
}

}  // namespace velmora::settings
