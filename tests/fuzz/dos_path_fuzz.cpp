// DOS path resolution on drive D:, mapped to a small tree made once. The input is the current
// directory to set, a NUL, and the path to resolve. A resolved host path stays below the
// drive's root: its components are entries of their directories, never "." or "..", and where
// no link is passed the canonical path lies inside the canonical root. Links are followed as
// the host follows them, so a link leading out of the drive is the host's choice, not an
// escape.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "dosfs/dos_file_system.h"
#include "fuzz_check.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

struct Tree {
  ScratchDirectory scratch;
  std::string base = scratch.Path();  // holds the drive's root and a directory beside it
  std::string root = base + "/root";
  std::string canonicalRoot;

  Tree() {
    const auto file = [&](const std::string& relative) {
      fs::create_directories(fs::path(root + "/" + relative).parent_path());
      std::ofstream(root + "/" + relative) << "x";
    };
    fs::create_directories(root + "/A/B/C/D");
    file("A/B/C/deep.txt");
    file("A/B/readme.txt");
    fs::create_directories(root + "/...");
    fs::create_directories(root + "/.hidden/inner");
    fs::create_directories(root + "/Long Directory Name/sub");
    file("Long Directory Name/a file with blanks.text");
    fs::create_directories(root + "/Case");
    fs::create_directories(root + "/CASE");
    file("FILE.TXT");
    file("b\\c");
    fs::create_directories(base + "/outside/secret");
    std::ofstream(base + "/outside/secret/s.txt") << "s";
    fs::create_symlink(base + "/outside", root + "/out");
    fs::create_symlink("..", root + "/A/up");
    fs::create_symlink("../..", root + "/A/B/up2");
    fs::create_symlink(".", root + "/here");
    fs::create_symlink("nowhere", root + "/broken");
    canonicalRoot = fs::canonical(root).string();
  }
};

const Tree& TheTree() {
  static const Tree tree;
  return tree;
}

bool Within(const std::string& path, const std::string& directory) {
  return path == directory ||
         (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
          path[directory.size()] == '/');
}

// The host path of a DOS path below root: root, then entries of their directories.
void CheckHostPath(const Tree& tree, const std::string& hostPath, bool mayBeNew) {
  Check(Within(hostPath, tree.root), "the host path starts at the drive's root");
  std::string walked = tree.root;
  bool throughLink = false;
  const std::string rest = hostPath.substr(tree.root.size());
  std::size_t start = 1;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string name = rest.substr(start, end - start);
    Check(!name.empty() && name != "." && name != "..", "no empty, . or .. component");
    walked += "/" + name;
    struct stat st;
    const bool exists = lstat(walked.c_str(), &st) == 0;
    Check(exists || (mayBeNew && end == rest.size()), "every component is an entry");
    if (exists && S_ISLNK(st.st_mode)) throughLink = true;
    start = end + 1;
  }
  if (throughLink) return;
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(hostPath, error);
  if (!error) Check(Within(canonical.string(), tree.canonicalRoot), "no way out of the root");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Tree& tree = TheTree();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view current = input.substr(0, nul);
  const std::string path(nul == std::string_view::npos ? input : input.substr(nul + 1));

  DosFileSystem dos;
  dos.MapDrive('D', tree.root);
  Check(dos.SetCurrentDirectory("D:\\"), "the root is a directory");
  if (dos.SetCurrentDirectory(current)) {
    const std::string shown = dos.CurrentDirectory(0);
    Check(shown.size() <= 67 && shown.starts_with("D:\\"), "the current directory fits DOS");
    std::uint16_t error = 0;
    const auto again = dos.HostPath(shown, error);
    Check(again.has_value(), "the current directory resolves again");
    CheckHostPath(tree, *again, false);
  }

  std::uint16_t error = 0;
  if (const auto host = dos.HostPath(path, error)) {
    Check(error == 0, "a resolved path has no error");
    CheckHostPath(tree, *host, false);
  } else {
    Check(error == 2 || error == 3 || error == 15, "failure is file, path or drive not found");
  }
  if (const auto host = dos.HostPathToCreate(path, error)) CheckHostPath(tree, *host, true);
  dos.Search(path, 0x37, error);
  return 0;
}
