#include "shell/usage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/exit_status.h"
#include "platform/option_words.h"
#include "shell/shell_integration.h"

namespace {

constexpr std::string_view kHelp = R"help(Usage: quorvantel [MASK] [VIEWER] [#X] [#N] [#S] [#F]
       quorvantel [MASK] [--choose-file=FILE | --choose-file0=FILE]
                  [--choose-dir=FILE | --choose-dir0=FILE]
       quorvantel --help | --version | --shell=SHELL

A full-screen file chooser and launcher for the terminal, in the manner of a
DOS program. Enter on a file picks it: a program or batch file (.EXE, .COM,
.BAT) runs itself, any other file opens in the viewer for its extension.
Escape ends.

Quote the words: the shell would expand * and take # for a comment.
  MASK       a word beginning with *: the DOS mask of the files listed (*.*)
  VIEWER     any other word: the viewer for every file that is not a program,
             a file name in the directory of COMSPEC (Z:\ by default)
  #X         end after the first program or viewer has run
  #N         show the list again without "Press a key to continue"
  #S         write FDATA.BAT (SET NAME=, SET FULLNAME=) at each pick
  #F         write FDATA.BAT for the picked file and end, running nothing
  --choose-file=FILE
             Enter on a file writes its host path (absolute, its bytes as they
             are) and a newline into FILE and ends with status 0, opening
             nothing; Escape writes nothing and ends with status 1. FILE - is
             standard output, and the screen then goes to /dev/tty. Ins marks
             or unmarks a file, in any directory; Enter on a file then writes
             the marked ones, a line each, in the order they were marked.
  --choose-file0=FILE
             the same with NUL after each path, for names that hold newlines
  --choose-dir=FILE
             Escape writes the host path of the directory listed last and a
             newline into FILE and ends with status 0; with --choose-file a
             pick still writes the file's path. A FILE that cannot be written
             is refused before the screen is drawn, with status 2. These modes
             draw on the alternate screen: the shell's screen comes back.
  --choose-dir0=FILE
             the same with NUL after the path
  --help, -h, -?
             show this text and end
  --version, -V
             show the version and end
  --shell=SHELL
             print the shell integration for SHELL (bash, zsh or fish) and
             end: qcd, Alt-I and the completions, for its start-up file
  Any other word that begins with -- is refused, with status 2.

FDATA.BAT holds DOS names, aliases in code page 437 (café.txt is written as
caf, the byte 82h, .txt), so a Linux script wants --choose-file instead:
  file=$(quorvantel --choose-file=-) || exit
  vi -- "$file"

In the shell, qcd changes to the directory left at Escape and Alt-I puts the
picked files' paths at the cursor, after one line in its start-up file:
  eval "$(quorvantel --shell=bash)"       ~/.bashrc
  eval "$(quorvantel --shell=zsh)"        ~/.zshrc, after compinit
  quorvantel --shell=fish | source        ~/.config/fish/config.fish
or the files themselves, /usr/share/quorvantel/shell/quorvantel.bash, .zsh
and .fish (/usr/local/share/quorvantel/shell/ after make install).

Keys: the arrows, Home, End, Ctrl-Home, Ctrl-End, PgUp and PgDn move the bar;
Enter picks a file or enters a directory; Space switches the detailed view;
P lists the parent directory; D asks for a drive, directory and mask; Escape
ends. The mouse moves the bar; its left button picks, its right button ends.

Environment: COMSPEC, TERM, NO_COLOR, QUORVANTEL_DRIVES, QUORVANTEL_MOUSE,
QUORVANTEL_HEAP; LC_ALL, LC_CTYPE, LANG, whose locale when not UTF-8 (C, say)
draws the frames in ASCII; QUORVANTEL_DOSBOX, the DOS emulator, with DISPLAY or
WAYLAND_DISPLAY; QUORVANTEL_DOSBOX_CONF, dosbox settings after your own and
a program's dosbox.conf; PAGER, VISUAL, EDITOR, the viewers' tools; STY and
TMUX, which tell GNU screen (no mouse there) from tmux.

Exit status: 1 after the farewell, 0 after --help, --version and --shell,
after a pick with --choose-file and after Escape with --choose-dir, 2 when the
run failed or was refused at start (a terminal it cannot use, a bad word, a
variable above with a bad value): one line on standard error says what. More
in quorvantel(1).
)help";

}  // namespace

std::optional<std::string> UsageAnswer(std::span<const char* const> words, std::string* refusal) {
  for (const char* word : words) {
    if (word == nullptr) continue;
    const std::string_view text(word);
    if (text == kHelpWord || text == "-h" || text == "-?") return std::string(kHelp);
    if (text == kVersionWord || text == "-V") return std::string("quorvantel ") + QV_VERSION + "\n";
    if (text == kShellWord || text.starts_with(std::string(kShellWord) + "=")) {
      const std::string_view shell = text.substr(std::min(text.size(), kShellWord.size() + 1));
      if (const auto integration = ShellIntegration(shell)) return std::string(*integration);
      if (refusal != nullptr) {
        *refusal = (shell.empty() ? std::string("--shell needs a shell")
                                  : "unknown shell " + std::string(shell)) +
                   ": --shell takes " + std::string(kShellNames);
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<int> AnswerUsageRequest(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  std::string refusal;
  const auto answer = UsageAnswer(std::span<const char* const>(argv + 1, argc - 1), &refusal);
  if (!refusal.empty()) {
    std::fprintf(stderr, "quorvantel: %s\n", refusal.c_str());
    return kExitFailed;
  }
  if (!answer) return std::nullopt;
  // A full disk or a closed pipe must not pass for an answer given.
  const bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
  if (std::fflush(stdout) != 0 || !written) {
    std::fprintf(stderr, "quorvantel: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
