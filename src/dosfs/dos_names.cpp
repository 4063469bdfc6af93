#include "dosfs/dos_names.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "strings/ascii.h"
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

constexpr std::size_t kMaxDosName = kBaseLength + 1 + kExtensionLength;

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The host name as it stands in code page 437, when it is a valid DOS name. Decodes only as far
// as a DOS name can reach, since most long names are refused by their length.
std::optional<std::string> NameAsItStands(std::string_view hostName) {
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

// Blanks and dots dropped, characters that are illegal or have no code made "_", upper-cased;
// at most `limit` characters, all an alias keeps of a long name.
std::string AliasPart(const std::vector<std::optional<unsigned char>>& chars, std::size_t from,
                      std::size_t to, std::size_t limit) {
  std::string part;
  for (std::size_t i = from; i < to && part.size() < limit; ++i) {
    const auto& c = chars[i];
    if (c && (*c == ' ' || *c == '.')) continue;
    part += !c || IsIllegalInName(*c) ? '_' : AsciiUpper(static_cast<char>(*c));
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
  stem.prefix = AliasPart(chars, start, dot, kAliasPrefixLength);
  if (dot < chars.size()) {
    stem.extension = AliasPart(chars, dot + 1, chars.size(), kExtensionLength);
  }
  return stem;
}

// Hands out alias numbers. A counter per (prefix as cut for the number's width, extension,
// width) only moves forward, so a whole directory is numbered in linear time: every number
// tried and refused is a name taken already, and each of those is passed once. No alias is
// handed out twice: the number after its last "~" gives back the width, and so the counter.
class AliasNumbering {
 public:
  // taken(alias): whether a name standing as it is, or an alias given before, is that alias.
  explicit AliasNumbering(std::function<bool(std::string_view)> taken) : taken_(std::move(taken)) {}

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
        if (!taken_(alias)) {
          ++counter->second;
          return alias;
        }
      }
    }
    return {};
  }

 private:
  std::function<bool(std::string_view)> taken_;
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
    result += AsciiUpper(c);
  }
  result.resize(width, ' ');
  return result;
}

bool MatchesPart(std::string_view part, const std::string& maskTemplate) {
  if (part.size() > maskTemplate.size()) return false;
  for (std::size_t i = 0; i < maskTemplate.size(); ++i) {
    const char c = i < part.size() ? AsciiUpper(part[i]) : ' ';
    if (maskTemplate[i] != '?' && maskTemplate[i] != c) return false;
  }
  return true;
}

}  // namespace

char NameClassOfHost(std::string_view hostName) {
  if (!IsAscii(hostName)) {
    const std::string prefix = StemOf(DecodeHostName(hostName)).prefix;
    return prefix.empty() ? '~' : prefix.front();
  }
  // StemOf's prefix, as far as its first character: the name's own first character when the
  // name stands as it is, since a valid DOS name starts with neither a dot nor a blank.
  const std::size_t start = std::min(hostName.find_first_not_of('.'), hostName.size());
  std::size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos || dot < start) dot = hostName.size();
  for (std::size_t i = start; i < dot; ++i) {
    const auto c = static_cast<unsigned char>(hostName[i]);
    if (c == ' ' || c == '.') continue;
    return IsIllegalInName(c) ? '_' : AsciiUpper(static_cast<char>(c));
  }
  return '~';
}

std::string DosUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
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

DosName::DosName(std::string_view name) {
  length = static_cast<std::uint8_t>(std::min(name.size(), text.size()));
  std::copy_n(name.begin(), length, text.begin());
}

std::string_view AliasBook::Host(std::uint32_t item) const {
  return std::string_view(text_).substr(item + 2, static_cast<std::uint8_t>(text_[item]));
}

std::string_view AliasBook::Alias(std::uint32_t item) const {
  const auto hostLength = static_cast<std::uint8_t>(text_[item]);
  return std::string_view(text_).substr(item + 2u + hostLength,
                                        static_cast<std::uint8_t>(text_[item + 1]));
}

std::optional<std::string_view> AliasBook::AliasOf(std::string_view hostName) const {
  const auto it = std::lower_bound(
      byHost_.begin(), byHost_.end(), hostName,
      [&](std::uint32_t item, std::string_view name) { return Host(item) < name; });
  if (it == byHost_.end() || Host(*it) != hostName) return std::nullopt;
  return Alias(*it);
}

bool AliasBook::Gave(std::string_view dosName) const {
  const auto it = std::lower_bound(
      byAlias_.begin(), byAlias_.end(), dosName,
      [&](std::uint32_t item, std::string_view name) { return DosNameLess(Alias(item), name); });
  return it != byAlias_.end() && !DosNameLess(dosName, Alias(*it));
}

void AliasBook::Record(const std::vector<std::pair<std::string_view, std::string_view>>& given) {
  const auto first = byHost_.size();
  std::size_t length = text_.size();
  for (const auto& [host, alias] : given) length += 2 + host.size() + alias.size();
  text_.reserve(length);
  for (const auto& [host, alias] : given) {
    byHost_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_ += static_cast<char>(host.size());
    text_ += static_cast<char>(alias.size());
    text_ += host;
    text_ += alias;
  }
  byAlias_.insert(byAlias_.end(), byHost_.begin() + static_cast<std::ptrdiff_t>(first),
                  byHost_.end());
  // Sorted apart, then merged: a directory's aliases are recorded in one step.
  const auto merge = [&](std::vector<std::uint32_t>& index, auto less) {
    const auto middle = index.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(middle, index.end(), less);
    std::inplace_merge(index.begin(), middle, index.end(), less);
  };
  merge(byHost_, [&](std::uint32_t a, std::uint32_t b) { return Host(a) < Host(b); });
  merge(byAlias_,
        [&](std::uint32_t a, std::uint32_t b) { return DosNameLess(Alias(a), Alias(b)); });
}

std::vector<NameApart> NameEntries(const NameList& hostNames, AliasBook& book,
                                   std::vector<std::uint32_t>* order) {
  const auto count = static_cast<std::uint32_t>(hostNames.size());
  std::vector<NameApart> apart;
  // A name standing as it is is kept as its entry's index, or as kConverted and its place in
  // `converted` when its code page 437 text is not the host's bytes: no text of its own for most.
  constexpr std::uint32_t kConverted = 0x80000000;
  std::vector<NameApart> converted;
  std::vector<std::uint32_t> standing;
  std::vector<std::uint32_t> aliased;
  // Entries the book named before, with those names: views into the book's text, which stays
  // as it is until the book records this naming.
  std::vector<std::pair<std::uint32_t, std::string_view>> givenBefore;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view host = hostNames[i];
    if (const auto given = book.empty() ? std::nullopt : book.AliasOf(host)) {
      if (*given != host) apart.push_back({i, DosName(*given)});
      givenBefore.emplace_back(i, *given);
    } else if (IsAscii(host)) {
      // Code page 437 keeps ASCII as it is: no conversion, no copy.
      if (host.size() <= kMaxDosName && IsValidDosName(host)) {
        standing.push_back(i);
      } else {
        aliased.push_back(i);
      }
    } else if (const auto name = NameAsItStands(host)) {
      // Never the host's bytes: each of its UTF-8 sequences is one character here.
      standing.push_back(kConverted | static_cast<std::uint32_t>(converted.size()));
      converted.push_back({i, DosName(*name)});
    } else {
      aliased.push_back(i);
    }
  }
  const auto entryOf = [&](std::uint32_t s) {
    return (s & kConverted) != 0 ? converted[s & ~kConverted].entry : s;
  };
  const auto nameOf = [&](std::uint32_t s) {
    return (s & kConverted) != 0 ? converted[s & ~kConverted].name.View() : hostNames[s];
  };
  const auto standingLess = [&](std::uint32_t a, std::uint32_t b) {
    return DosNameLess(nameOf(a), nameOf(b));
  };
  {
    // Sorted by the first eight characters in upper case as one number, and by the whole names
    // only where two share those: most comparisons are one of two integers. A name holds no NUL,
    // so the zeros after a short name sort it first, as DosNameLess does.
    struct [[gnu::packed]] Keyed {
      std::uint64_t key;
      std::uint32_t standing;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(standing.size());
    for (const std::uint32_t s : standing) {
      const std::string_view name = nameOf(s);
      std::uint64_t key = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        const auto c = k < name.size() ? static_cast<unsigned char>(AsciiUpper(name[k])) : 0u;
        key = key << 8 | c;
      }
      keyed.push_back({key, s});
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
      if (a.key != b.key) return a.key < b.key;
      return standingLess(a.standing, b.standing);
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) standing[k] = keyed[k].standing;
  }

  // Two names that differ in case only would be one name on DOS: both get aliases. A name that
  // is an alias given before gets one too, since the alias still names its own file. The names
  // kept stay at the front of `standing`, in order.
  std::size_t keptCount = 0;
  for (std::size_t k = 0; k < standing.size();) {
    std::size_t end = k + 1;
    while (end < standing.size() && !standingLess(standing[k], standing[end])) ++end;
    if (end - k == 1 && !book.Gave(nameOf(standing[k]))) {
      standing[keptCount++] = standing[k];
    } else {
      for (std::size_t j = k; j < end; ++j) aliased.push_back(entryOf(standing[j]));
    }
    k = end;
  }
  standing.resize(keptCount);
  const std::vector<std::uint32_t>& kept = standing;

  std::sort(aliased.begin(), aliased.end(),
            [&](std::uint32_t a, std::uint32_t b) { return hostNames[a] < hostNames[b]; });
  AliasNumbering numbering([&](std::string_view alias) {
    const auto it = std::lower_bound(
        kept.begin(), kept.end(), alias,
        [&](std::uint32_t s, std::string_view name) { return DosNameLess(nameOf(s), name); });
    if (it != kept.end() && !DosNameLess(alias, nameOf(*it))) return true;
    return book.Gave(alias);
  });
  // The names given below are recorded by views into `apart`, which must not move meanwhile.
  apart.reserve(apart.size() + converted.size() + aliased.size());
  std::vector<std::pair<std::string_view, std::string_view>> given;
  // A name standing with a "~" looks like an alias: once its file is gone, a new alias must not
  // take it, or a pick made from the old listing would name the new file.
  for (const std::uint32_t s : kept) {
    if ((s & kConverted) != 0) apart.push_back(converted[s & ~kConverted]);
    if (nameOf(s).find('~') != std::string_view::npos) {
      given.emplace_back(hostNames[entryOf(s)], nameOf(s));
    }
  }
  const std::size_t firstNew = apart.size();
  for (const std::uint32_t i : aliased) {
    apart.push_back({i, DosName(numbering.Next(StemOf(DecodeHostName(hostNames[i]))))});
    if (!apart.back().name.empty()) given.emplace_back(hostNames[i], apart.back().name.View());
  }
  if (order != nullptr) {
    // The names kept are in order already: the others are sorted apart and merged with them.
    // Read before the book records anything, into whose text the names given before point.
    std::vector<std::pair<std::uint32_t, std::string_view>> others = std::move(givenBefore);
    others.reserve(others.size() + aliased.size());
    for (std::size_t k = firstNew; k < apart.size(); ++k) {
      if (!apart[k].name.empty()) others.emplace_back(apart[k].entry, apart[k].name.View());
    }
    std::sort(others.begin(), others.end(),
              [](const auto& a, const auto& b) { return DosNameLess(a.second, b.second); });
    order->clear();
    order->reserve(kept.size() + others.size());
    auto other = others.begin();
    for (const std::uint32_t s : kept) {
      for (; other != others.end() && DosNameLess(other->second, nameOf(s)); ++other) {
        order->push_back(other->first);
      }
      order->push_back(entryOf(s));
    }
    for (; other != others.end(); ++other) order->push_back(other->first);
  }
  book.Record(given);
  return apart;
}

std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames, AliasBook& book,
                                    std::vector<std::uint32_t>* order) {
  std::string text;
  std::vector<std::uint32_t> starts;
  for (const std::string& name : hostNames) {
    starts.push_back(static_cast<std::uint32_t>(text.size()));
    text += name;
    text += '\0';
  }
  std::vector<std::string> result = hostNames;
  for (const NameApart& apart : NameEntries(NameList(text, starts), book, order)) {
    result[apart.entry] = apart.name.View();
  }
  return result;
}

std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames) {
  AliasBook book;
  return DosNamesOf(hostNames, book);
}

DosMask::DosMask(std::string_view mask) : empty_(mask.empty()) {
  const auto [name, extension] = SplitName(mask);
  name_ = MaskTemplate(name, kBaseLength);
  extension_ = MaskTemplate(extension, kExtensionLength);
  const auto isAny = [](char c) { return c == '?'; };
  any_ = std::all_of(name_.begin(), name_.end(), isAny) &&
         std::all_of(extension_.begin(), extension_.end(), isAny);
}

bool DosMask::Matches(std::string_view dosName) const {
  if (empty_) return false;
  const auto [name, extension] = SplitName(dosName);
  if (any_) return name.size() <= kBaseLength && extension.size() <= kExtensionLength;
  return MatchesPart(name, name_) && MatchesPart(extension, extension_);
}

bool MatchesDosMask(std::string_view dosName, std::string_view mask) {
  return DosMask(mask).Matches(dosName);
}
