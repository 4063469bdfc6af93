#include "platform/option_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(OptionWordsTest, AWordStartingWithTwoDashesMustBeAnOption) {
  struct Case {
    std::vector<std::string> words;
    std::optional<std::string> unknown;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt},
      {{"*.TXT", "#X", "LIST.COM"}, std::nullopt},
      {{"--help", "--version"}, std::nullopt},
      {{"--choose-file=-", "--choose-file0=a b", "--choose-dir=/tmp/d"}, std::nullopt},
      // Without its value: the option's own reader says what is missing.
      {{"--choose-file", "--choose-dir="}, std::nullopt},
      // A viewer name may start with one dash.
      {{"-h", "-x", "-", "-choose-file=x"}, std::nullopt},
      {{"--hlep"}, "--hlep"},
      {{"*.TXT", "--choose-fiel=-", "--hlep"}, "--choose-fiel=-"},
      {{"--"}, "--"},
      {{"--HELP"}, "--HELP"},
      {{"--help=all"}, "--help=all"},
      {{"--version=2"}, "--version=2"},
      {{"--choose-files=x"}, "--choose-files=x"},
      {{"--choose-file1=y"}, "--choose-file1=y"},
      {{"--choose"}, "--choose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(UnknownOptionWord(c.words), c.unknown);
  }
}

}  // namespace
