/*
 * Reads the include lines of each layer's sources as plain text and checks them in two ways.
 * Between libraries, an include must name the layer itself or a library on its list; within a
 * directory, the includes form a graph of file stems that is searched for circles. Both checks
 * take their files and includes from the same two helpers, and both return texts ready to print,
 * empty when the order is kept. Files are taken in sorted order, so the same tree gives the same
 * texts in the same order.
 */
#include "layering.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

struct Include {
  std::string path;
  bool quoted;
  int line;
};

// Works line by line without a preprocessor: an include behind // is not matched, but one inside a
// block comment or a disabled #if counts. A file that can't be opened gives an empty list.
std::vector<Include> IncludesOf(const fs::path& file) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> includes;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch match;
    if (std::regex_search(text, match, kInclude)) {
      includes.push_back({match[2].str(), match[1].str() == "\"", line});
    }
  }
  return includes;
}

// The sources of one directory, without its subdirectories, by name.
std::vector<fs::path> SourcesIn(const fs::path& directory) {
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code, a directory that can't be opened gives an empty list instead of an
  // exception, so a missing layer shows no fault in either check.
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp")) {
      files.push_back(entry.path());
    }
  }
  // The iterator's order is unspecified; sorting keeps the reports stable.
  std::sort(files.begin(), files.end());
  return files;
}

// Only the first component counts: "sys/stat.h" gives sys, "heap.h" gives nothing.
std::optional<std::string> LibraryOf(const std::string& includePath) {
  const auto slash = includePath.find('/');
  if (slash == std::string::npos) return std::nullopt;
  return includePath.substr(0, slash);
}

// The file of the same directory an include names, if it names one: "platform/heap.h" or
// "heap.h" in src/platform is heap.
std::optional<std::string> OwnUnit(const Include& include, const Layer& layer) {
  if (!include.quoted) return std::nullopt;
  const auto library = LibraryOf(include.path);
  // A layer without a library name has no prefix of its own, so there a path with a directory is
  // never one of its own files.
  if (library && (layer.library.empty() || *library != layer.library)) return std::nullopt;
  const std::string name = library ? include.path.substr(library->size() + 1) : include.path;
  // SourcesIn doesn't go into subdirectories, so a deeper path can't be a file of this graph.
  if (name.find('/') != std::string::npos) return std::nullopt;
  return fs::path(name).stem().string();
}

}  // namespace

// The lists are not transitive: editor may include platform, and platform terminal, but editor may
// not include terminal. A library that is to be used directly must be on the layer's own list.
const std::vector<Layer>& ProjectLayers() {
  static const std::vector<Layer> layers = {
      {"src/strings", "strings", {}},
      {"src/dosfs", "dosfs", {"strings"}},
      {"src/terminal", "terminal", {"strings"}},
      {"src/platform", "platform", {"dosfs", "terminal", "strings"}},
      {"src/input", "input", {"platform", "strings"}},
      {"src/editor", "editor", {"input", "platform", "strings"}},
      {"src/picker", "picker", {"editor", "input", "platform", "strings"}},
      {"src/shell", "shell", {"picker", "editor", "input", "platform", "strings"}},
      // The program's entry point: the shell, started on the terminal machine.
      {"src", "", {"shell", "platform"}},
      // COMMAND.COM, a program of its own on drive Z:.
      {"dos/command", "", {"dosfs", "strings"}},
  };
  return layers;
}

std::vector<std::string> IncludesAgainstTheOrder(const fs::path& root,
                                                 const std::vector<Layer>& layers) {
  // These names decide about includes in angle brackets: <terminal/renderer.h> is checked like a
  // quoted one, while <sys/stat.h> is passed over. A quoted include of an unknown library is still
  // reported.
  std::set<std::string> libraries;
  for (const Layer& layer : layers) {
    if (!layer.library.empty()) libraries.insert(layer.library);
  }
  std::vector<std::string> faults;
  for (const Layer& layer : layers) {
    for (const fs::path& file : SourcesIn(root / layer.directory)) {
      for (const Include& include : IncludesOf(file)) {
        const auto library = LibraryOf(include.path);
        // System headers (<sys/stat.h>) are no library of ours; a quoted include without a
        // directory is the directory's own file.
        if (!library || (!include.quoted && libraries.count(*library) == 0)) continue;
        if (*library == layer.library) continue;
        const auto& allowed = layer.mayInclude;
        if (std::find(allowed.begin(), allowed.end(), *library) != allowed.end()) continue;
        faults.push_back(fs::relative(file, root).string() + ":" + std::to_string(include.line) +
                         " includes " + include.path);
      }
    }
  }
  return faults;
}

std::vector<std::string> CirclesInLayers(const fs::path& root, const std::vector<Layer>& layers) {
  std::vector<std::string> circles;
  for (const Layer& layer : layers) {
    std::map<std::string, std::set<std::string>> uses;
    for (const fs::path& file : SourcesIn(root / layer.directory)) {
      const std::string unit = file.stem().string();
      // This makes an entry even for a file without includes, so every unit becomes a start of the
      // search.
      auto& used = uses[unit];
      for (const Include& include : IncludesOf(file)) {
        const auto other = OwnUnit(include, layer);
        // A source including its own header is no circle.
        if (other && *other != unit) used.insert(*other);
      }
    }
    // Depth first; a use of a unit still on the path closes a circle.
    enum class Mark { New, OnPath, Done };
    // A unit not yet in the map reads as New, the enum's zero value.
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    auto visit = [&](auto& self, const std::string& unit) -> void {
      marks[unit] = Mark::OnPath;
      path.push_back(unit);
      // A unit that is included but has no file here gets an empty set at this point. Adding to a
      // std::map leaves references to its other entries valid, so the loops further up the
      // recursion go on undisturbed.
      for (const std::string& next : uses[unit]) {
        if (marks[next] == Mark::OnPath) {
          std::string circle = layer.directory + ":";
          // The circle begins where next stands on the path, not at the path's start: with a, b, c
          // on the path and c using b, the text is "b -> c -> b".
          for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
            circle += " " + *it + " ->";
          }
          circles.push_back(circle + " " + next);
        } else if (marks[next] == Mark::New) {
          self(self, next);
        }
      }
      path.pop_back();
      // A Done unit is not entered again, so each use is followed once and a circle is not
      // repeated for every unit that leads to it.
      marks[unit] = Mark::Done;
    };
    // The names are copied first because visit can add entries to uses.
    std::vector<std::string> units;
    for (const auto& [unit, used] : uses) units.push_back(unit);
    for (const std::string& unit : units) {
      if (marks[unit] == Mark::New) visit(visit, unit);
    }
  }
  return circles;
}
