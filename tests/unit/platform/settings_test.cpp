/*
 * Runs tables of input texts through the heap and mouse parsers and through the check of the whole
 * environment. In the tables a nullopt input stands for an unset variable and a nullopt result for
 * a refused one. The refusal check takes a look-up function, so the last test serves it from a map
 * and needs no real variables.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/heap.h"

namespace {

using Value = std::optional<std::string>;

TEST(Settings, HeapIsBytesUpToTheMostAndTheMostWhenUnset) {
  struct Case {
    Value value;
    std::optional<std::uint32_t> bytes;
  };
  // The empty text counts as unset, and the upper bound is inclusive: 1048576 passes, 1048577 does
  // not. Signs, blanks and unit letters are refused, and so is a number too long for 32 bits,
  // which must not wrap into range.
  const std::vector<Case> cases = {
      {std::nullopt, 1048576}, {"", 1048576},          {"0", 0},
      {"5000", 5000},          {"1048576", 1048576},   {"1048577", std::nullopt},
      {"abc", std::nullopt},   {"64k", std::nullopt},  {"-1", std::nullopt},
      {" 100", std::nullopt},  {"100 ", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    EXPECT_EQ(HeapSettingOf(c.value), c.bytes);
  }
}

TEST(Settings, MouseIsZeroOrOne) {
  struct Case {
    Value value;
    std::optional<bool> on;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true},  {"", true},           {"1", true}, {"0", false},
      {"off", std::nullopt}, {"00", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    EXPECT_EQ(MouseSettingOf(c.value), c.on);
  }
}

TEST(Settings, TheFirstBadValueIsRefusedByTheVariablesName) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string refusal;
  };
  // An empty refusal means that all values are good. The third case holds two bad values and
  // expects the heap's message alone, which fixes the order of the checks.
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"QUORVANTEL_HEAP", "5000"}, {"QUORVANTEL_MOUSE", "0"}, {"QUORVANTEL_DRIVES", "D:/x"}}, ""},
      {{{"QUORVANTEL_HEAP", "abc"}, {"QUORVANTEL_MOUSE", "no"}},
       "QUORVANTEL_HEAP=abc is no number of bytes from 0 to 1048576 (1048576 when unset)"},
      {{{"QUORVANTEL_MOUSE", "no"}},
       "QUORVANTEL_MOUSE=no is neither 0 (no mouse) nor 1 (the mouse, as unset)"},
      {{{"QUORVANTEL_DRIVES", "D:/x;E"}},
       "QUORVANTEL_DRIVES: \"E\" maps no drive: a letter, a colon and an absolute path, such as "
       "D:/mnt/usb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    EXPECT_EQ(SettingsRefusal([&](const std::string& name) -> Value {
                const auto it = c.environment.find(name);
                if (it == c.environment.end()) return std::nullopt;
                return it->second;
              }),
              c.refusal);
  }
}

}  // namespace
