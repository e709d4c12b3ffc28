/*
 * Pins down the format of the encrypted text: Base64 of a 16-byte IV followed by AES-256-CBC
 * ciphertext with padding. Fixed answers made with openssl check both directions, and a last test
 * lets the openssl command decrypt fresh output. Between them, the tests cover lengths, UTF-8
 * checks, damaged input, tolerated line breaks, wrong keys and the Base64 helpers. Most use
 * TestKey so that results do not depend on the build key; exact ciphertexts can be compared only
 * through EncryptWithIv, since EncryptString picks a new IV each time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "persistence/ProductionEncryption.h"

namespace gh {
namespace {

using Key = ProductionEncryption::Key;
using Iv = std::array<uint8_t, ProductionEncryption::kIvSize>;

// Must stay in step with the -K value used for the known answers; changing it invalidates them
// all.
Key TestKey() {
  Key k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(i);  // 00 01 .. 1f
  return k;
}
Iv TestIv() {
  Iv iv{};
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<uint8_t>(0xA0 + i);  // a0 .. af
  return iv;
}
// Two lowercase digits per byte, high half first: 0xA0 gives "a0". The openssl command takes its
// key and IV in this form.
std::string Hex(const uint8_t* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// Expected values made with:
//   printf '%s' TEXT | openssl enc -aes-256-cbc -K 000102..1f -iv a0a1..af
// with the IV put in front and the whole Base64-encoded.
struct KnownAnswer {
  const char* text;
  const char* base64;
};
// The answers share their first 21 characters, because these encode only bits of the common IV (21
// x 6 = 126 of its 128 bits).
const KnownAnswer kKnownAnswers[] = {
    {"", "oKGio6SlpqeoqaqrrK2ur2ANB6O5ssTkCCFT1tFweqY="},
    {"{\"collectedPoints\":32000,\"setDataFirstTime\":true,\"waveCount\":0}",
     "oKGio6SlpqeoqaqrrK2ur6bylpn/KyHf0N/ST0YUU6TyekhFdWxiIZFeLTXGsiqhQgiI47ZQQsLGylBBJyMkw+/951xKyQTJGsTW0iFVrTY="},
    {"Zombies \xC3\xBC" "ber alles \xE2\x98\xA0 \xF0\x9F\xA7\x9F",
     "oKGio6SlpqeoqaqrrK2ur4HP8UQWnjW7iEmhg+ojJlZxTOImsyiYO4MXGF1/JszS"},
};

TEST(ProductionEncryption, KnownAnswersMatchOpensslEnc) {
  for (const auto& ka : kKnownAnswers) {
    SCOPED_TRACE(ka.text);
    EXPECT_EQ(cipher_detail::EncryptWithIv(ka.text, TestKey(), TestIv()), ka.base64);
    EXPECT_EQ(ProductionEncryption::DecryptString(ka.base64, TestKey()), ka.text);
  }
}

TEST(ProductionEncryption, FileLengthFollowsPadding) {
  struct Case {
    std::size_t textBytes;
    std::size_t fileChars;
  };
  // Empty text: IV + one padding block = 32 bytes = 44 characters; a full block of text gets a
  // full block of padding: 48 bytes = 64 characters.
  const Case cases[] = {{0, 44}, {1, 44}, {15, 44}, {16, 64}, {17, 64}, {31, 64}, {32, 88}};
  // Text of 31 bytes pads to 32, and with the IV makes 48 bytes, or 64 characters. Text of 32
  // bytes pads to 48, so 64 bytes and 88 characters.
  for (const Case& c : cases) {
    const std::string text(c.textBytes, 'x');
    const std::string file = ProductionEncryption::EncryptString(text, TestKey());
    EXPECT_EQ(file.size(), c.fileChars) << c.textBytes;
    EXPECT_EQ(file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(ProductionEncryption::DecryptString(file, TestKey()), text);
  }
}

TEST(ProductionEncryption, FreshIvEveryTime) {
  const std::string text = "{\"primaryWeaponID\":5,\"secondaryWeaponID\":0}";
  const std::string a = ProductionEncryption::EncryptString(text, TestKey());
  const std::string b = ProductionEncryption::EncryptString(text, TestKey());
  EXPECT_NE(a, b);
  // The 16 IV bytes end inside character 22, so the first 22 characters cover the whole IV.
  EXPECT_NE(a.substr(0, 22), b.substr(0, 22));  // the IV part
  EXPECT_EQ(ProductionEncryption::DecryptString(a, TestKey()), text);
  EXPECT_EQ(ProductionEncryption::DecryptString(b, TestKey()), text);
}

TEST(ProductionEncryption, NonAsciiRoundTrips) {
  // The last text gives its length, 10, because construction from a plain char pointer would stop
  // at the embedded null.
  const std::string texts[] = {"\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xF0\x9F\xA7\x9F",
                               std::string("nul\0inside", 10)};
  for (const std::string& t : texts)
    EXPECT_EQ(ProductionEncryption::DecryptString(ProductionEncryption::EncryptString(t, TestKey()), TestKey()), t);
  // Inside long ASCII runs, across the eight-byte steps of the check.
  for (const std::size_t at : {0u, 6u, 7u, 8u, 15u, 16u, 21u})
    for (const std::string& t : texts) {
      // With at = 6, the four-byte character covers offsets 6 to 9 and so straddles the boundary
      // at 8.
      const std::string longText = std::string(at, 'a') + t + std::string(17, 'b');
      EXPECT_TRUE(cipher_detail::IsValidUtf8(longText)) << at;
    }
}

// The sequences are, in order: a byte that never occurs in UTF-8, a lead byte without its
// continuation, an overlong form of "/", a surrogate, a code point above U+10FFFF, and a
// continuation byte on its own.
TEST(ProductionEncryption, RefusesToEncryptInvalidUtf8) {
  // Such a text could never be read back as UTF-8. Alone, and after and before ASCII runs of
  // every length around the check's eight-byte steps.
  for (const char* bad : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    EXPECT_THROW(ProductionEncryption::EncryptString(bad, TestKey()), std::runtime_error) << Hex((const uint8_t*)bad, 1);
    for (std::size_t before = 0; before <= 17; ++before)
      for (const std::size_t after : {0u, 1u, 8u, 9u}) {
        const std::string t = std::string(before, 'a') + bad + std::string(after, 'b');
        EXPECT_FALSE(cipher_detail::IsValidUtf8(t)) << Hex((const uint8_t*)bad, 1) << " at " << before << ", " << after << " bytes after";
      }
  }
}

TEST(ProductionEncryption, DecryptRejectsDamagedInput) {
  const std::string good = kKnownAnswers[1].base64;
  std::string lastByteFlipped = good;
  // Change the last ciphertext byte: the final block no longer unpads.
  lastByteFlipped[lastByteFlipped.size() - 3] = lastByteFlipped[lastByteFlipped.size() - 3] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string text;
  };
  // Each case is meant to stop at a different check. The first 60 characters of good decode to 45
  // bytes, which leaves 29 after the IV, not a multiple of 16. In the case of trailing bits, "Z"
  // in place of "Y" sets a bit that the final group does not use, so the decoded bytes would be
  // the same, yet the text is refused.
  const Case cases[] = {
      {"empty", ""},
      {"not base64", "!!!!"},
      {"length not a multiple of 4", good.substr(0, good.size() - 1)},
      {"missing padding", "oKGio6SlpqeoqaqrrK2ur2ANB6O5ssTkCCFT1tFweqY"},
      {"space inside a line", good.substr(0, 40) + " " + good.substr(40)},
      {"leading space", " " + good},
      {"text after the padding", good + "\nAAAA"},
      {"padding in the middle", "oK==" + good.substr(4)},
      {"non-canonical trailing bits", "oKGio6SlpqeoqaqrrK2ur2ANB6O5ssTkCCFT1tFweqZ="},
      {"fewer than 16 bytes", "oKGio6SlpqeoqaqrrK2u"},
      {"IV only", "oKGio6SlpqeoqaqrrK2urw=="},
      {"ciphertext not a multiple of 16", good.substr(0, 60)},
      {"bad padding", lastByteFlipped},
      // Valid padding, but the text is not UTF-8 (openssl enc of the bytes ff fe).
      {"not UTF-8", "oKGio6SlpqeoqaqrrK2ur85NkuwDwxxzJw/h4aPPdE8="},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(ProductionEncryption::DecryptString(c.text, TestKey()), std::runtime_error) << c.what;
  }
}

// What an editor or `openssl base64` leaves: lines of 64 with a final line break, CRLF,
// trailing blanks.
TEST(ProductionEncryption, DecryptAcceptsLineBreaksAndTrailingBlanks) {
  const auto& ka = kKnownAnswers[1];
  const std::string good = ka.base64;
  std::string wrapped;
  // The 108 characters become one line of 64 and one of 44.
  for (std::size_t i = 0; i < good.size(); i += 64) wrapped += good.substr(i, 64) + "\n";
  ASSERT_GT(good.size(), 64u) << "the fixture must span two openssl lines";
  // Blanks count as harmless only before a line break or at the end; a space inside a line is
  // refused in the test above. The cut at 41 puts a break inside a four-character Base64 group,
  // which must also work.
  const std::string forms[] = {
      good + "\n", good + "\r\n", good + "  \t", good + "\n\n", wrapped,
      good.substr(0, 40) + "\r\n" + good.substr(40) + "\r\n", good.substr(0, 41) + " \n" + good.substr(41),
  };
  for (const std::string& f : forms)
    EXPECT_EQ(ProductionEncryption::DecryptString(f, TestKey()), ka.text) << f;
}

TEST(ProductionEncryption, WrongKeyFails) {
  Key other = TestKey();
  // Reversing 00..1f changes every position, since i never equals 31 - i. With fixed ciphertexts
  // the outcome cannot vary between runs.
  std::reverse(other.begin(), other.end());
  for (const auto& ka : kKnownAnswers)
    EXPECT_THROW(ProductionEncryption::DecryptString(ka.base64, other), std::runtime_error) << ka.text;
}

TEST(ProductionEncryption, Base64RoundTripsEveryTailLength) {
  // Lengths 0 to 40 pass through every remainder modulo 3, so endings with no, one and two "=" all
  // occur.
  for (std::size_t n = 0; n <= 40; ++n) {
    std::vector<uint8_t> data(n);
    // The cast wraps modulo 256: i = 7 gives 270, stored as 14.
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::string text = cipher_detail::Base64Encode(data.data(), data.size());
    // Each started group of three bytes gives four characters: n = 40 gives 14 groups and 56
    // characters, n = 0 gives none.
    EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
    std::vector<uint8_t> back;
    ASSERT_TRUE(cipher_detail::Base64Decode(text, back)) << n;
    EXPECT_EQ(back, data);
  }
}

TEST(ProductionEncryption, RandomBytes) {
  EXPECT_TRUE(ProductionEncryption::GenerateRandomBytes(0).empty());
  const auto a = ProductionEncryption::GenerateRandomBytes(32);
  const auto b = ProductionEncryption::GenerateRandomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(ProductionEncryption::GenerateRandomKey(32).size(), 32u);
}

TEST(ProductionEncryption, BuildKeyIsNotAllZero) {
  const Key& k = ProductionEncryption::key();
  EXPECT_NE(k, Key{});
}

// What this cipher writes, the openssl command decrypts (random IV, build key).
TEST(ProductionEncryption, OpensslDecryptsOurFiles) {
  if (!std::filesystem::exists("/usr/bin/openssl")) GTEST_SKIP() << "no openssl command";
  const std::string text = "{\"skinID\":[3,1,4]} \xE2\x98\xA0";
  const Key& key = ProductionEncryption::key();
  const std::string file = ProductionEncryption::EncryptString(text, key);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(cipher_detail::Base64Decode(file, bytes));
  // The process id keeps test runs at the same time from sharing this file.
  const auto tmp = std::filesystem::temp_directory_path() / ("gatehold-enc-" + std::to_string(::getpid()));
  {
    // The inner scope closes the stream, so all bytes are on disk before openssl opens the file.
    std::ofstream out(tmp, std::ios::binary);
    // openssl gets the IV through -iv, so the file must hold only the ciphertext after the first
    // 16 bytes.
    out.write(reinterpret_cast<const char*>(bytes.data()) + 16, static_cast<std::streamsize>(bytes.size() - 16));
  }
  const std::string cmd = "/usr/bin/openssl enc -d -aes-256-cbc -K " + Hex(key.data(), key.size()) + " -iv " +
                          Hex(bytes.data(), 16) + " -in " + tmp.string();
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string got;
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) got.append(buf, n);
  // Zero means that openssl exited normally with status 0, which includes its own check of the
  // padding.
  EXPECT_EQ(::pclose(p), 0);
  std::filesystem::remove(tmp);
  EXPECT_EQ(got, text);
}

}  // namespace
}  // namespace gh
