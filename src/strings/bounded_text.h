#pragma once

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

// A text of at most N characters, as the DOS program's string[N]: storing a longer text keeps
// its first N characters. Characters are code page 437 bytes. The text is held, not inherited,
// so that no way of changing it can pass the bound; reading it goes through std::string_view.
template <std::size_t N>
class BoundedText {
 public:
  static constexpr std::size_t kMax = N;
  static constexpr std::size_t npos = std::string::npos;

  BoundedText() = default;
  BoundedText(std::string_view s) : text_(s.substr(0, N)) {}
  BoundedText(const std::string& s) : BoundedText(std::string_view(s)) {}
  BoundedText(const char* s) : BoundedText(std::string_view(s)) {}
  template <std::size_t M>
  BoundedText(const BoundedText<M>& s) : BoundedText(std::string_view(s)) {}

  BoundedText& operator=(std::string_view s) {
    text_.assign(s.substr(0, N));
    return *this;
  }
  BoundedText& operator=(const std::string& s) { return *this = std::string_view(s); }
  BoundedText& operator=(const char* s) { return *this = std::string_view(s); }
  template <std::size_t M>
  BoundedText& operator=(const BoundedText<M>& s) {
    return *this = std::string_view(s);
  }

  BoundedText& operator+=(std::string_view s) {
    text_.append(s.substr(0, N - std::min(N, text_.size())));
    return *this;
  }
  BoundedText& operator+=(char c) {
    if (text_.size() < N) text_.push_back(c);
    return *this;
  }
  void push_back(char c) { *this += c; }
  // Inserts what fits; the characters pushed past the bound are lost.
  BoundedText& insert(std::size_t pos, std::size_t count, char c) {
    text_.insert(pos, count, c);
    if (text_.size() > N) text_.resize(N);
    return *this;
  }
  BoundedText& erase(std::size_t pos = 0, std::size_t count = npos) {
    text_.erase(pos, count);
    return *this;
  }
  void clear() { text_.clear(); }

  operator std::string_view() const { return text_; }
  const std::string& str() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  // A character may change in place: that never changes the length.
  char& operator[](std::size_t i) { return text_[i]; }
  char operator[](std::size_t i) const { return text_[i]; }
  char& back() { return text_.back(); }
  auto begin() { return text_.begin(); }
  auto end() { return text_.end(); }

  std::string substr(std::size_t pos = 0, std::size_t count = npos) const {
    return text_.substr(pos, count);
  }
  std::size_t find(char c, std::size_t pos = 0) const { return text_.find(c, pos); }
  std::size_t rfind(char c, std::size_t pos = npos) const { return text_.rfind(c, pos); }
  bool starts_with(std::string_view s) const { return text_.starts_with(s); }

  friend bool operator==(const BoundedText& a, const BoundedText& b) { return a.text_ == b.text_; }
  friend bool operator==(const BoundedText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const BoundedText& a, const std::string& b) { return a.text_ == b; }
  template <std::size_t M>
  friend bool operator==(const BoundedText& a, const BoundedText<M>& b) {
    return a.text_ == b.str();
  }
  friend bool operator==(const BoundedText& a, const char* b) {
    return a.text_ == std::string_view(b);
  }

  // Joining makes a plain text; storing it back cuts it to the bound.
  friend std::string operator+(const BoundedText& a, std::string_view b) {
    return a.text_ + std::string(b);
  }
  friend std::string operator+(std::string_view a, const BoundedText& b) {
    return std::string(a) + b.text_;
  }
  friend std::string operator+(const char* a, const BoundedText& b) { return a + b.text_; }
  template <std::size_t M>
  friend std::string operator+(const BoundedText& a, const BoundedText<M>& b) {
    return a.text_ + b.str();
  }

  friend std::ostream& operator<<(std::ostream& out, const BoundedText& t) {
    return out << t.text_;
  }

 private:
  std::string text_;
};

using Str80 = BoundedText<80>;
using Str255 = BoundedText<255>;
