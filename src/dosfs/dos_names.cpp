#include "dosfs/dos_names.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "strings/cp437.h"

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
// An alias keeps at most this much of the name in front of "~1".
constexpr std::size_t kAliasPrefixLength = 6;
// The alias "~1000000" leaves no room for the name, and a longer number does not fit.
constexpr int kMaxAliasDigits = 7;

bool IsIllegalInName(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  static constexpr std::string_view kIllegal = " \"*+,/:;<=>?[\\]|";
  return kIllegal.find(static_cast<char>(c)) != std::string_view::npos;
}

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// One character of a host name in code page 437; nullopt when it has no code there or is not
// well-formed UTF-8 (one such character per byte).
std::vector<std::optional<unsigned char>> DecodeHostName(std::string_view name) {
  std::vector<std::optional<unsigned char>> chars;
  std::size_t i = 0;
  while (i < name.size()) {
    const auto unicode = NextUtf8(name, i);
    if (!unicode) {
      chars.emplace_back();
      ++i;
      continue;
    }
    chars.emplace_back(Cp437FromUnicode(*unicode));
  }
  return chars;
}

// The host name as it stands in code page 437, when it is a valid DOS name. Decodes only as far
// as a DOS name can reach, since most long names are refused by their length.
std::optional<std::string> NameAsItStands(std::string_view hostName) {
  constexpr std::size_t kMaxDosName = kBaseLength + 1 + kExtensionLength;
  std::string name;
  std::size_t i = 0;
  while (i < hostName.size()) {
    if (name.size() == kMaxDosName) return std::nullopt;
    const auto unicode = NextUtf8(hostName, i);
    if (!unicode) return std::nullopt;
    const auto code = Cp437FromUnicode(*unicode);
    if (!code) return std::nullopt;
    name += static_cast<char>(*code);
  }
  if (!IsValidDosName(name)) return std::nullopt;
  return name;
}

// Blanks and dots dropped, characters that are illegal or have no code made "_", upper-cased.
std::string AliasPart(const std::vector<std::optional<unsigned char>>& chars, std::size_t from,
                      std::size_t to) {
  std::string part;
  for (std::size_t i = from; i < to; ++i) {
    const auto& c = chars[i];
    if (c && (*c == ' ' || *c == '.')) continue;
    part += !c || IsIllegalInName(*c) ? '_' : UpperChar(static_cast<char>(*c));
  }
  return part;
}

struct AliasStem {
  std::string prefix;     // up to 6 characters
  std::string extension;  // up to 3 characters
};

AliasStem StemOf(const std::vector<std::optional<unsigned char>>& chars) {
  const auto isDot = [](const std::optional<unsigned char>& c) { return c && *c == '.'; };
  // Leading dots go (.bashrc is BASHRC~1); the last dot left starts the extension.
  const auto start =
      static_cast<std::size_t>(std::find_if_not(chars.begin(), chars.end(), isDot) - chars.begin());
  std::size_t dot = chars.size();
  for (std::size_t i = chars.size(); i > start; --i) {
    if (isDot(chars[i - 1])) {
      dot = i - 1;
      break;
    }
  }
  AliasStem stem;
  stem.prefix = AliasPart(chars, start, dot).substr(0, kAliasPrefixLength);
  if (dot < chars.size()) {
    stem.extension = AliasPart(chars, dot + 1, chars.size()).substr(0, kExtensionLength);
  }
  return stem;
}

// Hands out alias numbers. A counter per (prefix as cut for the number's width, extension,
// width) only moves forward, so a whole directory is numbered in linear time: every number
// tried and refused is a name standing as it is, and each of those is passed once.
class AliasNumbering {
 public:
  // standing: the names that stand as they are, upper-cased and sorted.
  explicit AliasNumbering(std::vector<std::string> standing) : standing_(std::move(standing)) {}

  std::string Next(const AliasStem& stem) {
    std::uint32_t lowest = 1;
    for (int digits = 1; digits <= kMaxAliasDigits; ++digits, lowest *= 10) {
      const std::uint32_t highest = lowest * 10 - 1;
      const std::string prefix =
          stem.prefix.substr(0, std::min(stem.prefix.size(), kBaseLength - 1 - digits));
      std::string key = prefix;
      key += '\x01';
      key += stem.extension;
      key += static_cast<char>('0' + digits);
      const auto counter = counters_.try_emplace(key, lowest).first;
      for (; counter->second <= highest; ++counter->second) {
        std::string alias = prefix + "~" + std::to_string(counter->second);
        if (!stem.extension.empty()) alias += "." + stem.extension;
        if (Claim(alias)) {
          ++counter->second;
          return alias;
        }
      }
    }
    return {};
  }

 private:
  bool Claim(const std::string& alias) {
    if (std::binary_search(standing_.begin(), standing_.end(), alias)) return false;
    return issued_.insert(alias).second;
  }

  std::vector<std::string> standing_;
  std::unordered_set<std::string> issued_;
  std::unordered_map<std::string, std::uint32_t> counters_;
};

// Splits a DOS name or mask into its name and extension at the first dot. "." and ".." are
// all name.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  if (name == "." || name == "..") return {name, {}};
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// A mask part as DOS keeps it: "*" filled up with "?", the rest blank.
std::string MaskTemplate(std::string_view part, std::size_t width) {
  std::string result;
  for (const char c : part) {
    if (result.size() == width) break;
    if (c == '*') {
      result.resize(width, '?');
      break;
    }
    result += UpperChar(c);
  }
  result.resize(width, ' ');
  return result;
}

bool MatchesPart(std::string_view part, const std::string& maskTemplate) {
  if (part.size() > maskTemplate.size()) return false;
  for (std::size_t i = 0; i < maskTemplate.size(); ++i) {
    const char c = i < part.size() ? UpperChar(part[i]) : ' ';
    if (maskTemplate[i] != '?' && maskTemplate[i] != c) return false;
  }
  return true;
}

}  // namespace

std::string DosUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperChar);
  return upper;
}

bool IsValidDosName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.size() > kBaseLength || extension.size() > kExtensionLength) return false;
  // "NAME." would be taken as NAME by DOS, a different entry.
  if (dot != std::string_view::npos && extension.empty()) return false;
  if (extension.find('.') != std::string_view::npos) return false;
  const auto illegal = [](char c) { return IsIllegalInName(static_cast<unsigned char>(c)); };
  return std::none_of(base.begin(), base.end(), illegal) &&
         std::none_of(extension.begin(), extension.end(), illegal);
}

std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames) {
  const std::size_t count = hostNames.size();
  std::vector<std::string> names(count);
  std::vector<std::size_t> aliased;
  // Upper-cased standing names beside their entries, sorted so that case twins meet.
  std::vector<std::pair<std::string, std::size_t>> standing;
  for (std::size_t i = 0; i < count; ++i) {
    if (auto name = NameAsItStands(hostNames[i])) {
      standing.emplace_back(DosUpper(*name), i);
      names[i] = std::move(*name);
    } else {
      aliased.push_back(i);
    }
  }
  std::sort(standing.begin(), standing.end());

  // Two names that differ in case only would be one name on DOS: both get aliases.
  std::vector<std::string> used;
  used.reserve(standing.size());
  for (std::size_t k = 0; k < standing.size();) {
    std::size_t end = k + 1;
    while (end < standing.size() && standing[end].first == standing[k].first) ++end;
    if (end - k == 1) {
      used.push_back(std::move(standing[k].first));
    } else {
      for (std::size_t j = k; j < end; ++j) {
        names[standing[j].second].clear();
        aliased.push_back(standing[j].second);
      }
    }
    k = end;
  }
  standing = {};

  std::sort(aliased.begin(), aliased.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  AliasNumbering numbering(std::move(used));
  for (const std::size_t i : aliased)
    names[i] = numbering.Next(StemOf(DecodeHostName(hostNames[i])));
  return names;
}

DosMask::DosMask(std::string_view mask) : empty_(mask.empty()) {
  const auto [name, extension] = SplitName(mask);
  name_ = MaskTemplate(name, kBaseLength);
  extension_ = MaskTemplate(extension, kExtensionLength);
}

bool DosMask::Matches(std::string_view dosName) const {
  if (empty_) return false;
  const auto [name, extension] = SplitName(dosName);
  return MatchesPart(name, name_) && MatchesPart(extension, extension_);
}

bool MatchesDosMask(std::string_view dosName, std::string_view mask) {
  return DosMask(mask).Matches(dosName);
}

bool DosNameLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto ca = static_cast<unsigned char>(UpperChar(a[i]));
    const auto cb = static_cast<unsigned char>(UpperChar(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}
