#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// A text of at most N characters, as the DOS program's string[N]: storing a longer text keeps
// its first N characters. Characters are code page 437 bytes.
template <std::size_t N>
class BoundedText : public std::string {
 public:
  static constexpr std::size_t kMax = N;

  BoundedText() = default;
  BoundedText(std::string_view s) : std::string(s.substr(0, N)) {}
  BoundedText(const std::string& s) : BoundedText(std::string_view(s)) {}
  BoundedText(const char* s) : BoundedText(std::string_view(s)) {}

  BoundedText& operator=(std::string_view s) {
    assign(s.substr(0, N));
    return *this;
  }
  BoundedText& operator=(const std::string& s) { return *this = std::string_view(s); }
  BoundedText& operator=(const char* s) { return *this = std::string_view(s); }

  BoundedText& operator+=(std::string_view s) {
    append(s.substr(0, N - std::min(N, size())));
    return *this;
  }
  BoundedText& operator+=(char c) {
    if (size() < N) push_back(c);
    return *this;
  }
};

using Str80 = BoundedText<80>;
using Str255 = BoundedText<255>;
