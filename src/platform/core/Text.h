#pragma once
// Strict number parsing for text from outside (command line, console, files) and printable
// echoes of such text.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

namespace gh {

// The whole text is one base-10 number within [lo, hi]: no spaces, no '+', no hex, no
// "inf"/"nan", nothing left over and nothing that wraps. Out is unchanged on failure.
template <class T>
bool ParseNumber(std::string_view text, T& out, T lo, T hi) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  const char* b = text.data();
  const char* e = b + text.size();
  T v{};
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>) {
    // from_chars would read "inf" and "nan"; a leading '-' is the only sign it takes.
    r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ec == std::errc() && !std::isfinite(v)) return false;
  } else {
    r = std::from_chars(b, e, v, 10);
  }
  if (text.empty() || r.ec != std::errc() || r.ptr != e || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Control characters (newline, CR, tab, ...) as escapes, so that an echoed value stays on
// one line: "a\nb" becomes the four characters a \ n b.
std::string Printable(std::string_view text);
bool HasControlChars(std::string_view text);

}  // namespace gh
