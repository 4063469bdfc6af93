#include "peers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace bench {

namespace {

Stroke Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) {
  return Stroke{key, 0, mod};
}

Strokes Text(const std::string& text) {
  Strokes strokes;
  for (const char c : text)
    strokes.push_back(Stroke{VTERM_KEY_NONE, static_cast<unsigned char>(c)});
  return strokes;
}

bool Executable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// The file managers' common keys: arrows, PgDn, End; Home back to the top.
Tool Peer(const std::string& name, std::vector<std::string> arguments) {
  Tool tool;
  tool.name = name;
  tool.program = "/usr/bin/" + name;
  tool.arguments = std::move(arguments);
  tool.keys = {{"Down", {Key(VTERM_KEY_DOWN)}},
               {"PgDn", {Key(VTERM_KEY_PAGEDOWN)}},
               {"End", {Key(VTERM_KEY_END)}}};
  tool.toFirstEntry = {Key(VTERM_KEY_HOME)};
  return tool;
}

}  // namespace

std::vector<Tool> ToolsToRun(const std::string& ourBinary, const std::vector<std::string>& only) {
  std::vector<Tool> tools;

  Tool ours;
  ours.name = "quorvantel";
  ours.program = ourBinary;
  ours.keys = {{"Down", {Key(VTERM_KEY_DOWN)}},
               {"Right", {Key(VTERM_KEY_RIGHT)}},
               {"PgDn", {Key(VTERM_KEY_PAGEDOWN)}},
               {"End", {Key(VTERM_KEY_END)}},
               {"Space", Text(" ")}};
  ours.toFirstEntry = {Key(VTERM_KEY_HOME, VTERM_MOD_CTRL)};
  ours.designedDelayMs = 500;  // the typed title: ten clicks of 50 ms
  tools.push_back(ours);

  tools.push_back(Peer("nnn", {}));
  // No configuration file at all.
  tools.push_back(Peer("lf", {"-config", "/dev/null"}));
  Tool vifm = Peer("vifm", {".", "."});
  // vifm's own keys: End and Home are not bound in its normal mode.
  vifm.keys["End"] = Text("G");
  vifm.toFirstEntry = Text("gg");
  tools.push_back(vifm);
  // No subshell: it would be a second process with its own start-up.
  tools.push_back(Peer("mc", {"-u"}));
  // --clean: no configuration read or written.
  tools.push_back(Peer("ranger", {"--clean"}));

  std::vector<Tool> chosen;
  for (Tool& tool : tools) {
    if (!only.empty() && std::find(only.begin(), only.end(), tool.name) == only.end()) continue;
    if (!Executable(tool.program)) continue;
    chosen.push_back(std::move(tool));
  }
  return chosen;
}

std::map<std::string, std::string> ToolEnvironment(const Tool& tool, const std::string& home,
                                                   const std::string& directory) {
  const std::string own = home + "/" + tool.name;
  for (const char* sub : {"/.config", "/.local/share", "/.cache", "/.local/state", "/run"}) {
    std::filesystem::create_directories(own + sub);
  }
  std::filesystem::permissions(own + "/run", std::filesystem::perms::owner_all);
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", own},
      {"XDG_CONFIG_HOME", own + "/.config"},
      {"XDG_DATA_HOME", own + "/.local/share"},
      {"XDG_CACHE_HOME", own + "/.cache"},
      {"XDG_STATE_HOME", own + "/.local/state"},
      {"XDG_RUNTIME_DIR", own + "/run"},
      {"TMPDIR", own + "/run"},
      {"SHELL", "/bin/sh"},
      {"USER", "bench"},
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"PWD", directory},
  };
  return env;
}

}  // namespace bench
