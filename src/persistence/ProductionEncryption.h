#pragma once
// AES-256-CBC with PKCS7 padding over OpenSSL. A save file is one line of standard Base64
// (with padding) of a fresh 16-byte IV followed by the ciphertext.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gh {

class ProductionEncryption {
 public:
  using Key = std::array<uint8_t, 32>;
  using Bytes = std::vector<uint8_t>;
  static constexpr std::size_t kIvSize = 16;

  // The key the save files are written and read with; it comes from the build setting
  // GATEHOLD_SAVE_KEY and is never logged or shown.
  static const Key& key();

  // plainText must be UTF-8. Throws std::runtime_error on invalid UTF-8 or a cipher failure.
  static std::string EncryptString(std::string_view plainText, const Key& key);
  // The same into `out` (replaced; its capacity is kept), with a cipher context kept per
  // thread: once warm, a save takes no heap memory.
  static void EncryptInto(std::string_view plainText, const Key& key, std::string& out);
  // Reads the strict single-line form and the same split into lines (Base64DecodeLines).
  // Throws std::runtime_error on bad Base64, fewer than 16 decoded bytes, a ciphertext whose
  // length is not a positive multiple of 16, bad padding, or a result that is not UTF-8.
  static std::string DecryptString(std::string_view encryptedString, const Key& key);

  // From the system's cryptographic random source; throws std::runtime_error if it fails.
  static Bytes GenerateRandomBytes(std::size_t length);
  // Sets up the random source and the cipher with one throw-away encryption, so that the first
  // save of play does not pay OpenSSL's set-up (thousands of allocations). Never throws.
  static void Warm();
  // A new key; the game's own flow does not use it.
  static Bytes GenerateRandomKey(std::size_t keySizeInBytes);

  // Sets up the random generator (one per thread) and the cipher on the calling thread, so
  // that its first save does not pay for them. Never throws.
  static void WarmUp();
};

namespace cipher_detail {
// Encryption with a given IV. Only for known-answer tests: real writes need a fresh IV.
std::string EncryptWithIv(std::string_view plainText, const ProductionEncryption::Key& key,
                          const std::array<uint8_t, ProductionEncryption::kIvSize>& iv);
void EncryptWithIvInto(std::string_view plainText, const ProductionEncryption::Key& key,
                       const std::array<uint8_t, ProductionEncryption::kIvSize>& iv, std::string& out);
// Strict standard Base64: length a multiple of 4, only A-Z a-z 0-9 + /, '=' only as final
// padding, zero trailing bits, no whitespace. False on anything else.
bool Base64Decode(std::string_view text, ProductionEncryption::Bytes& out);
// What a save file may hold: the strict form split into lines (as `openssl base64` writes it)
// with trailing spaces, tabs or carriage returns on any line, as an editor may leave.
bool Base64DecodeLines(std::string_view text, ProductionEncryption::Bytes& out);
std::string Base64Encode(const uint8_t* data, std::size_t size);
bool IsValidUtf8(std::string_view text);
}  // namespace cipher_detail

}  // namespace gh
