/*
 * Turns record texts into the Base64 kept in save files and back again. Encrypting checks the
 * UTF-8, draws an IV, runs the cipher and encodes IV and ciphertext together; decrypting undoes
 * this in reverse and checks the UTF-8 last. Encryption reuses one cipher context and buffer per
 * thread, while each decryption makes its own context. Failures leave the class as exceptions,
 * except in the two warming calls, which swallow them.
 */
#include "persistence/ProductionEncryption.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "SaveKey.h"  // generated from the build setting

namespace gh {
namespace {

using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Adds the oldest entry of OpenSSL's error queue to the message, if there is one, then empties the
// queue: entries left behind would turn up in the message of a later, unrelated failure.
[[noreturn]] void Fail(const std::string& what) {
  std::string text = what;
  if (unsigned long code = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += " (";
    text += buf;
    text += ")";
  }
  ERR_clear_error();
  throw std::runtime_error(text);
}

CtxPtr NewContext() {
  CtxPtr ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) Fail("Could not create the cipher context");
  return ctx;
}

// OpenSSL takes lengths as int. The 32 held back leave room for the 16-byte IV and up to 16 bytes
// of padding, so the running total in EncryptWithIvInto still fits an int.
int SignedSize(std::size_t n) {
  if (n > static_cast<std::size_t>(INT_MAX - 32)) throw std::runtime_error("Text is too long to encrypt");
  return static_cast<int>(n);
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

namespace cipher_detail {

std::string Base64Encode(const uint8_t* data, std::size_t size) {
  std::string out(4 * ((size + 2) / 3), '\0');
  if (size == 0) return out;
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, SignedSize(size));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool Base64Decode(std::string_view text, ProductionEncryption::Bytes& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the last two places of the last group. An '=' anywhere else goes on
      // to Base64Value, which gives -1 for it, and the text is refused.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return false;  // data after padding
      v[k] = Base64Value(c);
      if (v[k] < 0) return false;
    }
    // "QQ==" gives the values 16 and 16, so triple is 0x410000 and the single byte 0x41 comes out.
    // "QR==" gives 0x411000, whose low 16 bits are not zero, and is refused.
    const uint32_t triple = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    // Canonical form only: the bits a padded group drops must be zero.
    if (pad == 1 && (triple & 0xFF) != 0) return false;
    if (pad == 2 && (triple & 0xFFFF) != 0) return false;
    out.push_back(uint8_t(triple >> 16));
    if (pad < 2) out.push_back(uint8_t(triple >> 8));
    if (pad < 1) out.push_back(uint8_t(triple));
  }
  return true;
}

bool Base64DecodeLines(std::string_view text, ProductionEncryption::Bytes& out) {
  std::string joined;
  joined.reserve(text.size());
  std::size_t start = 0;
  // The bound is inclusive: an empty text, or the empty piece after a final newline, gets one pass
  // that adds nothing, and end + 1 then steps past the size and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    joined.append(line);
    start = end + 1;
  }
  return Base64Decode(joined, out);
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // Records are almost all ASCII: skip it eight bytes at a time (saves check on the frame).
    for (uint64_t w; i + 8 <= n; i += 8) {
      // The copy reads the word at any alignment, and the mask tests the top bit of each byte. On
      // a hit i stays put, and the code below steps up to the non-ASCII byte.
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ull) break;
    }
    if (i == n) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    // 0xC0 and 0xC1 could only begin overlong forms, so they are not accepted as leads. For E2 82
    // AC, cp starts as 2 and grows to 0x82, then 0x20AC.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

void EncryptWithIvInto(std::string_view plainText, const ProductionEncryption::Key& key,
                       const std::array<uint8_t, ProductionEncryption::kIvSize>& iv, std::string& out) {
  if (!IsValidUtf8(plainText)) throw std::runtime_error("Text is not valid UTF-8");
  const int inLen = SignedSize(plainText.size());
  // One context and one buffer per thread, set up again for each text: no allocation per save.
  thread_local CtxPtr ctx = NewContext();
  thread_local ProductionEncryption::Bytes buf = [] {
    ProductionEncryption::Bytes b;
    b.reserve(8192);  // most records; a larger one grows it once
    return b;
  }();
  thread_local bool cipherSet = false;
  // A null cipher keeps the one already set in the context, so later calls change only the key and
  // IV. After a failure the reset drops the cipher, so cipherSet must go false too, or the next
  // call would start a context that has none.
  if (EVP_EncryptInit_ex(ctx.get(), cipherSet ? nullptr : EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
    cipherSet = false;
    EVP_CIPHER_CTX_reset(ctx.get());
    Fail("Could not set up the cipher");
  }
  cipherSet = true;
  // IV, then the ciphertext: at most one block longer than the text.
  buf.resize(iv.size() + plainText.size() + 16);
  // Padding adds 1 to 16 bytes: a 16-byte text becomes 32 bytes of ciphertext, which with the IV
  // exactly fill the 48 bytes of buf.
  std::copy(iv.begin(), iv.end(), buf.begin());
  int len = 0;
  int total = static_cast<int>(iv.size());
  auto failed = [&](const char* what) {
    cipherSet = false;
    EVP_CIPHER_CTX_reset(ctx.get());
    Fail(what);
  };
  if (EVP_EncryptUpdate(ctx.get(), buf.data() + total, &len, reinterpret_cast<const unsigned char*>(plainText.data()),
                        inLen) != 1)
    failed("Could not encrypt");
  total += len;
  if (EVP_EncryptFinal_ex(ctx.get(), buf.data() + total, &len) != 1) failed("Could not encrypt the final block");
  total += len;
  const auto size = static_cast<std::size_t>(total);
  // out is first touched here, so a cipher failure leaves the caller's text as it was.
  out.resize(4 * ((size + 2) / 3));
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), buf.data(), SignedSize(size));
  out.resize(static_cast<std::size_t>(n));
}

std::string EncryptWithIv(std::string_view plainText, const ProductionEncryption::Key& key,
                          const std::array<uint8_t, ProductionEncryption::kIvSize>& iv) {
  std::string out;
  EncryptWithIvInto(plainText, key, iv, out);
  return out;
}

}  // namespace cipher_detail

const ProductionEncryption::Key& ProductionEncryption::key() {
  static const Key k = [] {
    Key out{};
    static_assert(sizeof(savekey::kBytes) == out.size(), "the save key must be 32 bytes");
    std::copy(std::begin(savekey::kBytes), std::end(savekey::kBytes), out.begin());
    return out;
  }();
  return k;
}

std::string ProductionEncryption::EncryptString(std::string_view plainText, const Key& key) {
  std::string out;
  EncryptInto(plainText, key, out);
  return out;
}

void ProductionEncryption::EncryptInto(std::string_view plainText, const Key& key, std::string& out) {
  std::array<uint8_t, kIvSize> iv{};
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) Fail("Could not get random bytes for the IV");
  cipher_detail::EncryptWithIvInto(plainText, key, iv, out);
}

// Takes the same path as a real save and drops the result. The context and buffer belong to the
// calling thread, so another thread still sets up its own.
void ProductionEncryption::Warm() {
  try {
    (void)EncryptString("{}", key());
  } catch (const std::exception&) {
    // A failing cipher shows at the first real save, which reports it.
  }
}

std::string ProductionEncryption::DecryptString(std::string_view encryptedString, const Key& key) {
  Bytes bytes;
  if (!cipher_detail::Base64DecodeLines(encryptedString, bytes)) throw std::runtime_error("The text is not valid Base64");
  // An empty text decodes successfully to no bytes and is refused here. The subtraction below
  // needs this check too, or it would wrap to a huge size.
  if (bytes.size() < kIvSize) throw std::runtime_error("Fewer than 16 bytes: no IV");
  const std::size_t cipherLen = bytes.size() - kIvSize;
  if (cipherLen == 0 || cipherLen % 16 != 0)
    throw std::runtime_error("The ciphertext length is not a positive multiple of 16");
  CtxPtr ctx = NewContext();
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), bytes.data()) != 1)
    Fail("Could not set up the cipher");
  std::string out(cipherLen + 16, '\0');
  int len = 0;
  int total = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, bytes.data() + kIvSize,
                        SignedSize(cipherLen)) != 1)
    Fail("Could not decrypt");
  total = len;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1)
    Fail("Bad padding: wrong key or damaged file");
  total += len;
  out.resize(static_cast<std::size_t>(total));
  // A wrong key can by chance still leave well-formed padding; this check is a second chance to
  // notice it.
  if (!cipher_detail::IsValidUtf8(out)) throw std::runtime_error("The decrypted text is not valid UTF-8");
  return out;
}

ProductionEncryption::Bytes ProductionEncryption::GenerateRandomBytes(std::size_t length) {
  Bytes out(length);
  if (length > static_cast<std::size_t>(INT_MAX)) throw std::runtime_error("Too many random bytes asked for");
  // A length of zero gives an empty result without asking the random source.
  if (length > 0 && RAND_bytes(out.data(), static_cast<int>(length)) != 1) Fail("Could not get random bytes");
  return out;
}

void ProductionEncryption::WarmUp() {
  try {
    (void)EncryptString("", key());
  } catch (...) {
    ERR_clear_error();  // the first real save reports it
  }
}

ProductionEncryption::Bytes ProductionEncryption::GenerateRandomKey(std::size_t keySizeInBytes) {
  return GenerateRandomBytes(keySizeInBytes);
}

}  // namespace gh
