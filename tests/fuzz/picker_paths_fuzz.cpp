// The picker's path texts on random paths and masks. The input is the path and mask, a NUL,
// and a directory name for SubDir. The picker runs on a test machine whose drive C holds WORK,
// the current directory, as in the picker's own tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "input/key_input.h"
#include "picker/dir_list.h"
#include "picker/picker_settings.h"
#include "picker/picker_state.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"

namespace {

// Members are built in order: scratch makes the directory before root reads its path, and machine,
// declared last, is destroyed first, while the directory its drives map to still stands.
struct PickerMachine {
  ScratchDirectory scratch;
  std::string root = scratch.Path();
  TestMachine machine;

  PickerMachine() {
    scratch.AddDirectory("WORK/SUB");
    StartTestPlatform(machine);
    InitKeyInput();
    InitPicker();
    machine.fs.MapDrive('C', root);
    // Drive D is WORK itself, so D:\SUB and C:\WORK\SUB name the same host directory.
    machine.fs.MapDrive('D', root + "/WORK");
    if (!machine.fs.SetCurrentDirectory("C:\\WORK")) std::abort();
  }
};

bool EndsWithBackslash(std::string_view s) {
  return !s.empty() && s.back() == '\\';
}

void CheckPathTexts(std::string_view s) {
  const Str80 added = AddBackslash(s);
  Check(added.size() <= 80, "AddBackslash fits 80");
  // From 80 characters on there is no room for one more, so only the length is checked; 79
  // characters and a backslash just fit.
  if (s.size() < 80) {
    Check(added == (EndsWithBackslash(s) ? std::string(s) : std::string(s) + "\\"),
          "AddBackslash ends in one backslash");
  }
  // The text is cut to 80 first so that the result is compared with exactly what was passed. Of
  // two backslashes at the end only one may go.
  const Str80 dropped = DropBackslash(s.substr(0, 80));
  Check(s.substr(0, 80) ==
            (EndsWithBackslash(s.substr(0, 80)) ? dropped + "\\" : std::string(dropped)),
        "DropBackslash takes one backslash at most");
  const Str80 parent = ParentDir(s.substr(0, 80));
  Check(s.starts_with(parent), "the parent is a prefix");
  Check(parent.empty() || (EndsWithBackslash(parent) && parent.size() < s.size()),
        "the parent is shorter and ends in a backslash");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built by the first input and kept for the later ones; only the PickerState is new for each
  // input.
  static PickerMachine picker;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view pathAndMask = input.substr(0, nul);
  const std::string_view name =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  PickerState state;
  state.StartDir = CurrentDirectory(0);
  state.Spec = pathAndMask;
  SplitSpec(state);
  Check(state.Dir.size() <= 80 && state.FileMask.size() <= 80, "Dir and FileMask fit 80");
  const Str80& s = state.Spec;
  // A drive and mask without a backslash, such as C:*.TXT, matches none of the three cases and
  // gets only the checks around them.
  if (s.find('\\') == std::string::npos && s.find(':') == std::string::npos) {
    Check(state.FileMask == s && state.Dir == AddBackslash(state.StartDir), "a bare mask");
    Check(EndsWithBackslash(state.Dir), "a bare mask lists a directory");
  } else if (EndsWithBackslash(s)) {
    Check(state.Dir == s && state.FileMask == "*.*", "a directory lists all its entries");
  } else if (s.find('\\') != std::string::npos) {
    Check(state.FileMask.size() <= 12, "a mask after a directory keeps 12 characters");
    // A prefix and not the whole text, because the mask may be cut: with a name of 15 characters
    // after the directory, 3 are left over.
    Check(s.starts_with(state.Dir + state.FileMask),
          "a directory and its mask come from the path and mask");
    Check(EndsWithBackslash(state.Dir), "the directory ends in a backslash");
  }
  // The answer must be right both ways: 78 characters fit, 79 do not.
  Check(DirectoryFitsSearch(state.Dir) == (state.Dir.size() < 79),
        "a directory fits the search while it leaves room for a mask");

  CheckPathTexts(pathAndMask);
  CheckPathTexts(state.Dir);
  const Str80 sub = SubDir(state, name);
  Check(sub.size() <= 80, "SubDir fits 80");
  // The sum leaves out the closing backslash: 79 characters and the backslash make 80, the most a
  // Str80 holds here.
  if (state.Dir.size() + name.size() < 80) {
    Check(sub == AddBackslash(std::string(state.Dir) + std::string(name)),
          "SubDir is the directory, the name and a backslash");
  }
  return 0;
}
