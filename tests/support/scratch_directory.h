#pragma once

#include <optional>
#include <string>
#include <string_view>

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it when the object goes,
// also what a test left without permissions. Names are relative to it; missing parent
// directories are made. A step that fails throws std::runtime_error, which fails the test.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& Path() const { return path_; }

  // Each returns the host path of what it made.
  std::string AddFile(std::string_view name, std::string_view content = "") const;
  // A file the user may run, such as a script that starts with #!.
  std::string AddProgram(std::string_view name, std::string_view content) const;
  std::string AddDirectory(std::string_view name) const;
  std::string AddLink(std::string_view name, const std::string& target) const;

  // Sets the modification time of `name` to a local time, as the program shows it.
  void SetStamp(std::string_view name, int year, int month, int day, int hour, int minute) const;
  // The contents of `name`, or nothing when there is no such file.
  std::optional<std::string> Contents(std::string_view name) const;

 private:
  std::string path_;
};
