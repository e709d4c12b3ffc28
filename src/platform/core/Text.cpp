/*
 * Detects control characters and rewrites them as visible escapes, copying other bytes unchanged.
 */
#include "platform/core/Text.h"

#include <algorithm>

namespace gh {
namespace {
// Takes an unsigned char because UTF-8 bytes from 0x80 up would be negative in a signed char and
// pass as below 0x20.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
}  // namespace

bool HasControlChars(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsControl(c)) {
      out += ch;
      continue;
    }
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Two hex digits, high half first: 0x1b becomes \x1b.
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace gh
