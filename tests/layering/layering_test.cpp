/*
 * Runs the two include checks on the project's own sources under QV_SOURCE_DIR, then tests the
 * checks themselves on small trees written to scratch directories. Those trees are judged by
 * kLayers, a shorter table, so changes to the project's layers don't touch the expected results.
 * The project tests expect empty lists and print what was found when they fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layering.h"
#include "support/test_program.h"

namespace {

std::string Lines(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + "\n";
  return text;
}

TEST(Layering, EachLibraryIncludesOnlyItselfAndTheLibrariesBelow) {
  const auto faults = IncludesAgainstTheOrder(QV_SOURCE_DIR, ProjectLayers());
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

TEST(Layering, NoCircleBetweenTheFilesOfALibrary) {
  const auto circles = CirclesInLayers(QV_SOURCE_DIR, ProjectLayers());
  EXPECT_TRUE(circles.empty()) << Lines(circles);
}

// A directory that doesn't exist yields no sources and so no faults: a renamed or misspelt layer
// would pass the two tests above unnoticed. This one makes it fail.
TEST(Layering, TheProjectHasEveryLayerItNames) {
  for (const Layer& layer : ProjectLayers()) {
    EXPECT_TRUE(
        std::filesystem::is_directory(std::filesystem::path(QV_SOURCE_DIR) / layer.directory))
        << layer.directory;
  }
}

// The check itself, on a small tree of the project's shape.
const std::vector<Layer> kLayers = {
    {"src/strings", "strings", {}},
    {"src/terminal", "terminal", {"strings"}},
    {"src/platform", "platform", {"terminal", "strings"}},
    {"src/picker", "picker", {"platform", "strings"}},
    {"dos/command", "", {"strings"}},
};

struct IncludeCase {
  const char* file;
  const char* include;
  bool againstTheOrder;
};

// Each case is one include in one file. The picker may use platform but not terminal, although
// platform may, so the terminal cases show that permission isn't passed on. The support case shows
// that a quoted library outside the table is a fault.
TEST(LayeringCheck, FindsEachIncludeAgainstTheOrder) {
  const IncludeCase cases[] = {
      {"src/picker/listing.cpp", "#include \"platform/screen_kit.h\"", false},
      {"src/picker/listing.cpp", "#include \"strings/bounded_text.h\"", false},
      {"src/picker/listing.cpp", "#include \"picker/listing.h\"", false},
      {"src/picker/listing.cpp", "#include \"listing.h\"", false},
      {"src/picker/listing.cpp", "#include <sys/stat.h>", false},
      {"src/picker/listing.cpp", "#include \"terminal/renderer.h\"", true},
      {"src/picker/listing.cpp", "#include <terminal/renderer.h>", true},
      {"src/picker/listing.cpp", "  #  include \"terminal/renderer.h\"", true},
      {"src/picker/listing.h", "#include \"support/test_machine.h\"", true},
      {"src/terminal/renderer.cpp", "#include \"platform/screen_kit.h\"", true},
      {"src/strings/cp437.cpp", "#include \"terminal/renderer.h\"", true},
      {"dos/command/command.cpp", "#include \"command_line.h\"", false},
      {"dos/command/command.cpp", "#include \"strings/string_helpers.h\"", false},
      {"dos/command/command.cpp", "#include \"platform/machine.h\"", true},
  };
  for (const IncludeCase& c : cases) {
    // A new tree for each case, so that a file of an earlier one can't add its fault to the count.
    ScratchDirectory tree;
    for (const Layer& layer : kLayers) tree.AddDirectory(layer.directory);
    tree.AddFile(c.file, "#pragma once\n\n" + std::string(c.include) + "\n");
    const auto faults = IncludesAgainstTheOrder(tree.Path(), kLayers);
    if (c.againstTheOrder) {
      ASSERT_EQ(faults.size(), 1u) << c.file << ": " << c.include;
      // Searching backwards from position 0 can match only there, so this asks whether the fault
      // starts with the file and line.
      EXPECT_EQ(faults[0].rfind(std::string(c.file) + ":3 includes ", 0), 0u) << faults[0];
    } else {
      EXPECT_TRUE(faults.empty()) << c.file << ": " << c.include << "\n" << Lines(faults);
    }
  }
}

// The circle closes only if a header and its source count as one unit: dos_services.cpp starts it
// and dos_services.h, included by its bare name, ends it. The use of heap and heap's include of
// its own header must add nothing.
TEST(LayeringCheck, FindsACircleThroughAHeaderAndASource) {
  ScratchDirectory tree;
  tree.AddFile("src/platform/dos_services.h", "#include \"platform/heap.h\"\n");
  tree.AddFile("src/platform/dos_services.cpp", "#include \"platform/screen_kit.h\"\n");
  tree.AddFile("src/platform/screen_kit.cpp", "#include \"platform/mouse_driver.h\"\n");
  tree.AddFile("src/platform/mouse_driver.cpp", "#include \"dos_services.h\"\n");
  tree.AddFile("src/platform/heap.cpp", "#include \"platform/heap.h\"\n");
  const auto circles = CirclesInLayers(tree.Path(), kLayers);
  ASSERT_EQ(circles.size(), 1u) << Lines(circles);
  // The text begins with dos_services because the search starts from the units in name order. The
  // same circle is not reported again from mouse_driver or screen_kit, which are Done by then.
  EXPECT_EQ(circles[0], "src/platform: dos_services -> screen_kit -> mouse_driver -> dos_services");
}

// Here sound is reached twice, through screen_kit and directly from dos_services. The second time
// it is Done and no longer on the path, so a shared use is not taken for a circle.
TEST(LayeringCheck, UsesThatOnlyRunDownwardsMakeNoCircle) {
  ScratchDirectory tree;
  tree.AddFile("src/platform/dos_services.cpp",
               "#include \"platform/screen_kit.h\"\n#include \"platform/sound.h\"\n");
  tree.AddFile("src/platform/screen_kit.cpp", "#include \"platform/sound.h\"\n");
  // No machine file exists in this tree; the search must treat it as a unit without uses.
  tree.AddFile("src/platform/sound.cpp", "#include \"platform/machine.h\"\n");
  // A use of another library's file of the same name is no use of one's own.
  tree.AddFile("src/picker/listing.cpp", "#include \"platform/listing.h\"\n");
  // The search comes to listing after dos_services, so this use leads to a unit already Done.
  tree.AddFile("src/platform/listing.cpp", "#include \"platform/dos_services.h\"\n");
  EXPECT_TRUE(CirclesInLayers(tree.Path(), kLayers).empty());
}

}  // namespace
