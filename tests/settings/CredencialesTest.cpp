/*
 * Tests the credential blob functions: the padding, the base64 shape and the round trip of
 * EncriptarTexto and DesencriptarTexto, the rejection of values that do not decrypt, the parsing
 * of the Usuario/Clave lines, storage in the settings file and the executable-name rule.
 * RawDecrypt decrypts with nettle directly, so the padding bytes can be checked one by one without
 * relying on the code under test.
 */
#include <gtest/gtest.h>
#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/sha1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"
#include "support/TempFolder.h"

namespace velmora::settings {
namespace {

// The padded plaintext of a blob, decrypted with nettle's own CBC mode from the key rule
// (first 8 bytes of SHA-1, IV = DES of a zero block), independently of the code under test.
std::vector<uint8_t> RawDecrypt(const std::string& key, const std::string& blob) {
  // BASE64_DECODE_LENGTH is only an upper bound, so the buffer is cut to the real decoded count
  // `n` after decoding.
  std::vector<uint8_t> cipher(BASE64_DECODE_LENGTH(blob.size()));
  base64_decode_ctx b;
  base64_decode_init(&b);
  size_t n = 0;
  // EXPECT rather than ASSERT, since the helper returns a value; a bad blob records a failure and
  // decrypts whatever did decode.
  EXPECT_TRUE(base64_decode_update(&b, &n, cipher.data(), blob.size(), blob.data()));
  EXPECT_TRUE(base64_decode_final(&b));
  cipher.resize(n);
  // The DES key is the SHA-1 of the key string; des_set_key reads only the first 8 bytes of the
  // digest.
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_ctx sha;
  sha1_init(&sha);
  sha1_update(&sha, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  sha1_digest(&sha, sizeof digest, digest);
  des_ctx des;
  des_set_key(&des, digest);
  // The IV is a zero block encrypted in place with that same key, so it depends only on the key
  // string.
  uint8_t iv[8] = {};
  des_encrypt(&des, 8, iv, iv);
  std::vector<uint8_t> plain(cipher.size());
  // The cast fits des_decrypt to nettle's generic cipher signature; the padding is left in `plain`
  // on purpose.
  cbc_decrypt(&des, (nettle_cipher_func*)des_decrypt, 8, iv, cipher.size(), plain.data(),
              cipher.data());
  return plain;
}

TEST(Credenciales, PaddingFollowsThePlaintextLength) {
  struct Case {
    std::string text;
    size_t cipherBytes;
    uint8_t pad;
  };
  // Each plaintext gets 1 to 8 pad bytes, each holding the pad count: "" gives one block of eight
  // 8s, 7 chars give one byte of value 1, 16 give 24 bytes ending in eight 8s, and 17 give 24
  // bytes ending in seven 7s.
  const Case cases[] = {
      {"", 8, 8}, {"1234567", 8, 1}, {std::string(16, 'x'), 24, 8}, {std::string(17, 'x'), 24, 7}};
  for (const auto& c : cases) {
    const std::string blob = EncriptarTexto("velmora-anexos", c.text);
    const auto plain = RawDecrypt("velmora-anexos", blob);
    // ASSERT ends the test on a wrong size, before the loop below indexes `plain`.
    ASSERT_EQ(plain.size(), c.cipherBytes) << c.text;
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + c.text.size()), c.text);
    for (size_t i = c.text.size(); i < plain.size(); ++i) EXPECT_EQ(plain[i], c.pad) << c.text;
    EXPECT_EQ(DesencriptarTexto("velmora-anexos", blob), c.text);
  }
}

TEST(Credenciales, SameInputSameBlobAndNonAsciiComesBack) {
  const std::string text = "Usuario=ana@x.com\r\nClave=ñandú á=€\r\n";
  const std::string a = EncriptarTexto("velmora-anexos", text);
  // Equal text under an equal key gives an equal blob, because the IV is derived from the key and
  // never random.
  EXPECT_EQ(a, EncriptarTexto("velmora-anexos", text));
  EXPECT_EQ(DesencriptarTexto("velmora-anexos", a), text);
  EXPECT_NE(a, EncriptarTexto("velmora-anexos.exe", text));
  // Long texts still give one unbroken line.
  const std::string longBlob = EncriptarTexto("k", std::string(300, 'z'));
  // 76 is a common base64 wrap width; the blob is longer than that yet must still contain no line
  // break.
  EXPECT_GT(longBlob.size(), 76u);
  EXPECT_EQ(longBlob.find_first_of("\r\n"), std::string::npos);
  // A value some other encoder broke into lines still reads.
  std::string broken = longBlob;
  // Simulates an encoder that wraps lines; DesencriptarTexto has to skip the CR LF to get the text
  // back.
  broken.insert(76, "\r\n");
  EXPECT_EQ(DesencriptarTexto("k", broken), std::string(300, 'z'));
}

TEST(Credenciales, BlobsThatDoNotDecryptGiveNothing) {
  const std::string good = EncriptarTexto("velmora-anexos", "Usuario=a\r\nClave=b\r\n");
  const std::string blobs[] = {"",
                               "   ",
                               "!!!!",
                               "QUJD",  // 3 bytes: not whole blocks
                               "QUJDREVGR0g=",
                               good.substr(0, good.size() - 4)};
  // Each value must give an empty result: empty, blank, non-base64 or not whole blocks. Dropping
  // the last 4 characters removes 1 to 3 bytes, so the truncated blob is no longer a multiple of
  // 8.
  for (const auto& b : blobs) EXPECT_FALSE(DesencriptarTexto("velmora-anexos", b)) << b;
  // Under other keys the last byte is arbitrary: never a crash, and the text does not come back.
  for (int i = 0; i < 64; ++i) {
    const auto other = DesencriptarTexto("otro-" + std::to_string(i), good);
    if (other) {
      EXPECT_NE(*other, "Usuario=a\r\nClave=b\r\n");
    }
  }
}

TEST(Credenciales, PlaintextLines) {
  struct Case {
    const char* text;
    const char* user;
    const char* key;
  };
  const Case cases[] = {
      {"Usuario=a@b\r\nClave=x=y=z\r\n", "a@b", "x=y=z"},
      {"usuario=a\nCLAVE=b", "a", "b"},
      {"Clave=1\rUsuario=2\rClave=3\r", "2", "1"},
      {"Otra=1\r\n\r\nUsuario = no\r\n", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Key names match in any case, and CR, LF or CRLF each end a line. Only the first "=" splits,
    // and the first occurrence wins ("Clave=1" over "Clave=3"). "Usuario = no" has spaces around
    // the name, so it does not match.
    const auto cred = LeerLineasCredenciales(c.text);
    EXPECT_EQ(cred.Usuario, c.user) << c.text;
    EXPECT_EQ(cred.Clave, c.key) << c.text;
  }
}

class StoredCredentialsTest : public ::testing::Test {
 protected:
  // Binary mode so "\n" reaches the file as written.
  void WriteIni(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }

  velmora::testing::TempFolder dir{"velmora-cred"};
  std::string ini = (dir / "velmora-anexos.ini").string();
};

TEST_F(StoredCredentialsTest, GuardarCredencialesStoresOneStableLineOwnerOnly) {
  WriteIni("[BD]\nDataBase=/h.fdb\n");
  // Saving the same credentials twice must leave the same line, keep the [BD] section intact and
  // leave the file at mode 0600.
  GuardarCredenciales(ini, "velmora-anexos", "ana@x.com", "ñ&=+ %");
  const std::string first = TIniFile(ini).ReadString("APIAnexos", "StringConexion");
  GuardarCredenciales(ini, "velmora-anexos", "ana@x.com", "ñ&=+ %");
  const TIniFile after(ini);
  EXPECT_EQ(after.ReadString("APIAnexos", "StringConexion"), first);
  EXPECT_EQ(after.ReadString("BD", "DataBase"), "/h.fdb");
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto cred = LeerCredenciales(after, "velmora-anexos");
  ASSERT_TRUE(cred);
  EXPECT_EQ(cred->Usuario, "ana@x.com");
  EXPECT_EQ(cred->Clave, "ñ&=+ %");
  // The key is the executable name: under another name, the stored password must not read back.
  EXPECT_FALSE(LeerCredenciales(after, "velmora-anexos-renamed") &&
               LeerCredenciales(after, "velmora-anexos-renamed")->Clave == "ñ&=+ %");
}

TEST(Credenciales, ExecutableName) {
  // Only the last path component is kept, with any extension.
  EXPECT_EQ(NombreEjecutable("/opt/velmora/velmora-anexos"), "velmora-anexos");
  EXPECT_EQ(NombreEjecutable("velmora-anexos"), "velmora-anexos");
  EXPECT_EQ(NombreEjecutable("/x/y.bin"), "y.bin");
}

}  // namespace
}  // namespace velmora::settings
