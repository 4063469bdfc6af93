#include "platform/terminal_machine.h"

#include <langinfo.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dosfs/child_process.h"
#include "dosfs/dos_file_system.h"
#include "platform/choice_output.h"
#include "platform/input_delivery.h"
#include "platform/option_words.h"
#include "platform/row_fold.h"
#include "platform/screen_kit.h"
#include "platform/settings.h"
#include "strings/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/mode_resets.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"
#include "terminal/terminfo.h"

namespace {

constexpr std::string_view kMouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1003l\x1b[?1006l";
// A device status request (DSR 5), which every terminal with a mouse answers: what it sent
// before its answer comes before it.
constexpr std::string_view kAskStatus = "\x1b[5n";
// A terminal that never answers costs this once a hand-over; one behind a slow link answers
// well within it.
constexpr int kStatusAnswerMs = 1000;
// The left and right margins' mode (DECLRMM) off, as the renderer expects it and as a program
// before may have left it, then a question about it (DECRQM), whose answer says whether the
// terminal knows it.
constexpr int kMarginsMode = 69;
constexpr std::string_view kAskMarginsMode = "\x1b[?69l\x1b[?69$p";

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Asked with the user's locale, then the program's own put back, so that nothing else changes.
bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "");
  std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  std::erase(codeset, '-');
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return codeset == "utf8";
}

// Drive Z:: the dos directory beside the program in the build tree, libexec/quorvantel beside
// its bin directory once installed.
std::string DosDirectoryOf(const std::string& executable) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) program = fs::absolute(executable, error);
  const fs::path beside = program.parent_path() / "dos";
  if (fs::is_directory(beside, error)) return beside.string();
  return (program.parent_path() / ".." / "libexec" / "quorvantel").lexically_normal().string();
}

// Nothing when the working directory is gone or cannot be named.
std::optional<std::string> WorkingDirectory(std::string& why) {
  std::error_code error;
  const auto path = std::filesystem::current_path(error);
  if (error) {
    why = error.message();
    return std::nullopt;
  }
  return path.string();
}

// GNU screen, while any mouse report mode is on, holds a lone ESC until the next key and sends
// both together, which reads as an Alt key: Escape would never arrive. tmux sets TERM=screen
// too, but says so in TMUX; screen's own sessions keep STY, inside tmux as well.
bool UnderGnuScreen(const std::string& term) {
  const auto session = Environment("STY");
  if (session && !session->empty()) return true;
  return term.starts_with("screen") && !Environment("TMUX");
}

void Refuse(const std::string& why) {
  std::fprintf(stderr, "quorvantel: %s\n", why.c_str());
}

std::unique_ptr<Machine> Refused(const std::string& why) {
  Refuse(why);
  return nullptr;
}

std::string Target(const ChoiceRequest& request) {
  return request.file == "-" ? "standard output" : "\"" + request.file + "\"";
}

// A file to hand a choice over to that could not be written: one line says why.
bool WriteRefused(const std::optional<ChoiceRequest>& request, const std::string& what) {
  if (!request) return false;
  const std::string problem = ChoiceTargetProblem(*request);
  if (problem.empty()) return false;
  Refuse("cannot write " + what + " to " + Target(*request) + ": " + problem);
  return true;
}

struct TerminalFacts {
  int rows;
  int cols;
  bool monochrome;
  bool mouse;
  bool utf8;
  TerminfoResets resets;
  TerminalCapabilities capabilities;
  // The entry has the left and right margins: whether the terminal knows their mode is asked.
  bool askMargins = false;
};

class TerminalMachine : public Machine {
 public:
  TerminalMachine(const TerminalFacts& facts, std::vector<std::string> arguments,
                  DosFileSystem fileSystem, ChoiceWords choices)
      : rows_(std::clamp(facts.rows, kMinScreenRows, kMaxScreenRows)),
        fold_(rows_, facts.rows),
        monochrome_(facts.monochrome),
        mouseAvailable_(facts.mouse),
        utf8_(facts.utf8),
        modesAfterChild_(ModesAfterChild(facts.resets)),
        arguments_(std::move(arguments)),
        fileSystem_(std::move(fileSystem)),
        drivesSetting_(Environment("QUORVANTEL_DRIVES").value_or("")),
        choice_(std::move(choices.request)),
        dirChoice_(std::move(choices.dirRequest)),
        renderer_(facts.utf8, facts.monochrome, facts.capabilities),
        decoder_(facts.utf8),
        start_(std::chrono::steady_clock::now()) {
    renderer_.SetTerminalSize(facts.rows, facts.cols);
    // Video memory starts blank, and so does the terminal: on a screen taller than the title
    // screen nothing of the shell's output stays below it.
    renderer_.Invalidate();
    EnterRawMode();
    if (ChoosesOnly()) EnterAlternateScreen();
    // The renderer scrolls between margins once the terminal says it knows their mode: many
    // terminals that take xterm's entry do not.
    if (facts.askMargins) WriteTerminal(kAskMarginsMode);
  }

  ~TerminalMachine() override { PutBack(); }

  int StartRows() const override { return rows_; }
  bool Monochrome() const override { return monochrome_; }

  void Present() override { Draw(false); }

  // Until the first wait for input, the searches are those of the first listing, whose window
  // stands over the title screen: its blanks are left to the list, which covers them with what
  // it shows, so that each is written once. The title screen's dots stand behind the note
  // meanwhile. Later listings show their blanks at once, so that no earlier list stays behind
  // the note while a directory is read.
  void PresentBeforeSearch() override { Draw(!waitedForInput_); }

  void ClearTerminal() override {
    WriteTerminal(kClearScreen);
    renderer_.Cleared();
  }

  void ResetTerminal() override {
    std::string out;
    renderer_.Release(out);
    out += ExitModes();
    out += kClearScreen;
    WriteTerminal(out);
    // The mouse is off from here on: what it sent before is no one's input.
    if (mouseOn_) ReadPendingInput(true);
    mouseOn_ = false;
    renderer_.Cleared();
    renderer_.CursorReset(Cursor());
  }

  // Held until the terminal is put back at the end: the alternate screen of the choose modes
  // would take the line with it.
  void WriteError(std::string_view cp437) override {
    errorLines_.push_back(utf8_ ? Utf8FromCp437(cp437) : AsciiFromCp437(cp437));
  }

  void WriteLine(std::string_view cp437) override {
    // Code 0 is a blank on the PC; as a byte the terminal would swallow it.
    std::string text(cp437);
    std::replace(text.begin(), text.end(), '\0', ' ');
    // A line feed at the bottom of a scroll region would scroll only the region.
    std::string out;
    renderer_.Release(out);
    out += utf8_ ? Utf8FromCp437(text) : AsciiFromCp437(text);
    out += "\r\n";
    WriteTerminal(out);
    renderer_.CursorLost();
  }

  bool PumpInput(int maxWaitMs) override {
    waitedForInput_ = true;
    fileSystem_.EndSnapshot();
    HandleEvents();
    const std::uint64_t start = NowMs();
    std::vector<InputEvent> events;
    for (;;) {
      const std::uint64_t now = NowMs();
      int timeout = -1;
      if (maxWaitMs >= 0) {
        const std::uint64_t end = start + static_cast<unsigned>(maxWaitMs);
        timeout = end > now ? static_cast<int>(end - now) : 0;
      }
      if (const auto deadline = decoder_.Deadline()) {
        const int untilDeadline = *deadline > now ? static_cast<int>(*deadline - now) : 0;
        timeout = timeout < 0 ? untilDeadline : std::min(timeout, untilDeadline);
      }

      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {TerminalEventFd(), POLLIN, 0}};
      const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
      if (ready > 0 && fds[1].revents != 0) {
        HandleEvents();
        Present();
      }
      if (ready > 0 && fds[0].revents != 0) ReadInput(fds[0].revents, events);
      ExpireSequence(events);
      if (Deliver(events)) return true;
      if (maxWaitMs >= 0 && NowMs() >= start + static_cast<unsigned>(maxWaitMs)) return false;
    }
  }

  bool MouseAvailable() const override { return mouseAvailable_; }

  void SetMouseTracking(bool on) override {
    if (!mouseAvailable_ || on == mouseOn_) return;
    mouseOn_ = on;
    if (!handedOver_) WriteTerminal(on ? kMouseOn : kMouseOff);
  }

  std::uint64_t NowMs() override {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }

  // Input that arrives meanwhile is taken in, as the PC's keyboard and mouse interrupts took it
  // during a delay: a button released while the key reader pauses is up when it looks again. A
  // resize is drawn during a long delay too.
  void Sleep(unsigned ms) override {
    fileSystem_.EndSnapshot();
    Present();
    using Clock = std::chrono::steady_clock;
    // Delays that follow one another keep to one schedule, so that the lateness of each wake-up
    // does not add up: the title's ten clicks take half a second, not half a second and twenty
    // late wake-ups.
    Clock::time_point now = Clock::now();
    if (now > sleepUntil_ + kScheduleSlack) sleepUntil_ = now;
    sleepUntil_ += std::chrono::milliseconds(ms);
    while ((now = Clock::now()) < sleepUntil_) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(sleepUntil_ - now);
      if (const auto deadline = decoder_.Deadline()) {
        const std::uint64_t at = NowMs();
        left = std::min<std::chrono::nanoseconds>(
            left, std::chrono::milliseconds(*deadline > at ? *deadline - at : 0));
      }
      const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                             static_cast<long>(left.count() % 1000000000)};
      pollfd fds[2] = {{handedOver_ ? -1 : STDIN_FILENO, POLLIN, 0},
                       {TerminalEventFd(), POLLIN, 0}};
      const int ready = ppoll(fds, 2, &timeout, nullptr);
      if (ready > 0 && fds[1].revents != 0) Present();
      std::vector<InputEvent> events;
      if (ready > 0 && fds[0].revents != 0) ReadInput(fds[0].revents, events);
      ExpireSequence(events);
      Deliver(events);
    }
  }

  void Bell() override { WriteTerminal("\a"); }

  void HandOverConsole() override {
    if (handedOver_) return;
    Present();
    std::string out;
    const CursorState& cursor = Cursor();
    const int row = fold_.TerminalRowOf(cursor.row - 1);
    if (row >= 0 && cursor.col >= 1 && cursor.col <= kScreenCols) {
      renderer_.MoveTo(row, cursor.col - 1, out);
    }
    WriteTerminal(out);
    // The child must not read the reports the terminal sent before it stopped sending them.
    if (mouseOn_) SwitchMouseOff();
    LendTerminal();
    handedOver_ = true;
  }

  void TakeBackConsole() override {
    if (!handedOver_) return;
    handedOver_ = false;
    TakeBack();
  }

  std::uint16_t Execute(const std::string& hostPath, const std::vector<std::string>& arguments,
                        const std::string& outputLog) override {
    fileSystem_.EndSnapshot();
    ShareOwnDrives();
    return RunHostProgram(hostPath, arguments, &childExitCode_, outputLog);
  }

  std::uint8_t ChildExitCode() const override { return childExitCode_; }

  [[noreturn]] void Exit(int code) override {
    PutBack();
    for (const std::string& line : errorLines_) Refuse(line);
    std::exit(code);
  }

  bool ChoiceRequested() const override { return choice_.has_value(); }
  bool HandOverChoice(const std::vector<std::string>& dosPaths) override {
    return choice_ && HandOver(*choice_, dosPaths, "the pick", "the picked file");
  }
  bool DirChoiceRequested() const override { return dirChoice_.has_value(); }
  bool HandOverDirChoice(std::string_view dosPath) override {
    return dirChoice_ &&
           HandOver(*dirChoice_, {std::string(dosPath)}, "the directory", "the directory");
  }

  std::optional<std::string> HostEnvironment(const std::string& name) const override {
    return Environment(name.c_str());
  }
  const std::vector<std::string>& Arguments() const override { return arguments_; }
  DosFileSystem& FileSystem() override { return fileSystem_; }

 private:
  // The drives made for directories too deep for a DOS path join QUORVANTEL_DRIVES in a child's
  // environment, so that its own DOS machine (COMMAND.COM, a run started from it) knows them,
  // as every program knows SUBST's drives on DOS.
  void ShareOwnDrives() const {
    const std::string own = fileSystem_.OwnDrivesSetting();
    if (own.empty()) return;
    std::string setting = drivesSetting_;
    if (!setting.empty() && setting.back() != ';') setting += ';';
    setting += own;
    setenv("QUORVANTEL_DRIVES", setting.c_str(), 1);
  }

  // The choose modes draw on the alternate screen, so that the shell's screen comes back.
  bool ChoosesOnly() const { return choice_ || dirChoice_; }

  // The terminal is put back first, so that a failure's message reads as any shell message.
  bool HandOver(const ChoiceRequest& request, const std::vector<std::string>& dosPaths,
                const std::string& what, const std::string& named) {
    PutBack();
    std::vector<std::string> hostPaths;
    for (const std::string& dosPath : dosPaths) {
      std::uint16_t dosError = 0;
      const auto hostPath = fileSystem_.HostPath(dosPath, dosError);
      if (!hostPath) {
        Refuse(named + " " + Utf8FromCp437(dosPath) + " is gone");
        return false;
      }
      hostPaths.push_back(*hostPath);
    }
    std::string error;
    if (WriteChoices(request, hostPaths, error)) return true;
    Refuse("cannot write " + what + " to " + Target(request) + ": " + error);
    return false;
  }

  // A child, or the shell during a stop, may have left any mode set, or left the alternate
  // screen.
  // Reports the child's own mouse modes brought, and a click it left unread, are read before
  // the driver forgets its buttons; keys typed meanwhile wait in the keyboard buffer.
  void TakeBack() {
    EnterRawMode();
    if (ChoosesOnly()) EnterAlternateScreen();
    WriteTerminal(modesAfterChild_);
    ReadPendingInput(mouseAvailable_);
    if (mouseOn_) WriteTerminal(kMouseOn);
    renderer_.ContentsUnknown(WholeScreenWrites());
  }

  // The start modes switch mouse reports off too; the reports sent before are read first, so
  // that the shell is not given them as text.
  void PutBack() {
    if (mouseOn_ && !handedOver_) {
      SwitchMouseOff();
      mouseOn_ = false;
    }
    RestoreTerminal();
  }

  // The reports the terminal sent before it stopped sending them are read, so that no one takes
  // them for input.
  void SwitchMouseOff() {
    WriteTerminal(kMouseOff);
    ReadPendingInput(true);
  }

  // Whatever the terminal sent that is still unread. Asked, the terminal answers after the modes
  // just written, and input is read up to its answer: the reports it sent before it took the
  // mouse off are read too, however long the way. A sequence cut short ends with it: its tail,
  // if it comes, is no key of this program.
  void ReadPendingInput(bool ask) {
    bool answered = !(ask && WriteTerminal(kAskStatus));
    const std::uint64_t until = NowMs() + kStatusAnswerMs;
    std::vector<InputEvent> events;
    for (;;) {
      const std::uint64_t now = NowMs();
      const int timeout = answered || now >= until ? 0 : static_cast<int>(until - now);
      pollfd input{STDIN_FILENO, POLLIN, 0};
      const int ready = poll(&input, 1, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (input.revents & POLLIN) == 0) break;
      char buffer[4096];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      decoder_.Feed({buffer, static_cast<std::size_t>(got)}, NowMs(), events);
      answered = answered || std::any_of(events.begin(), events.end(), [](const InputEvent& e) {
                   return std::holds_alternative<StatusReport>(e);
                 });
    }
    decoder_.Cut(events);
    Deliver(events);
  }

  void ExpireSequence(std::vector<InputEvent>& events) {
    if (const auto deadline = decoder_.Deadline(); deadline && NowMs() >= *deadline) {
      decoder_.Expire(NowMs(), events);
    }
  }

  // To the keyboard buffer and the mouse driver; true when anything was delivered.
  bool Deliver(std::vector<InputEvent>& events) {
    TakeAnswers(events);
    FoldMouseRows(events);
    if (events.empty()) return false;
    DeliverInput(events);
    return true;
  }

  void Draw(bool holdNewBlanks) {
    HandleEvents();
    if (handedOver_) return;
    std::string out;
    CursorState cursor = Cursor();
    // A cursor on a folded row is off the terminal, and hidden.
    cursor.row = static_cast<std::uint8_t>(fold_.TerminalRowOf(cursor.row - 1) + 1);
    renderer_.Render(
        fold_.View({VideoMemory(), static_cast<std::size_t>(ScreenRows) * kScreenCols}), cursor,
        WholeScreenWrites(), out, holdNewBlanks);
    if (!out.empty()) WriteTerminal(out);
  }

  void HandleEvents() {
    const TerminalEvents events = TakeTerminalEvents();
    if (events.resized) {
      if (const auto size = QueryTerminalSize()) {
        renderer_.SetTerminalSize(size->rows, size->cols);
        fold_ = RowFold(rows_, size->rows);
      }
      renderer_.Invalidate();
    }
    // After a stop the shell had the terminal: take it again and draw everything.
    if (events.continued && !handedOver_) {
      TakeBack();
      renderer_.Invalidate();
    }
  }

  // The terminal's answers are no input of the DOS machine.
  void TakeAnswers(std::vector<InputEvent>& events) {
    std::erase_if(events, [this](const InputEvent& event) {
      if (std::holds_alternative<StatusReport>(event)) return true;
      const auto* report = std::get_if<ModeReport>(&event);
      if (report == nullptr) return false;
      if (report->mode == kMarginsMode && (report->state == 1 || report->state == 2)) {
        renderer_.UseLeftRightMargins();
      }
      return true;
    });
  }

  // The terminal's rows are those of its view of the screen.
  void FoldMouseRows(std::vector<InputEvent>& events) {
    for (InputEvent& event : events) {
      if (auto* mouse = std::get_if<MouseReport>(&event)) {
        mouse->row = fold_.ScreenRowOf(mouse->row);
      }
    }
  }

  void ReadInput(short revents, std::vector<InputEvent>& events) {
    char buffer[4096];
    const ssize_t got = (revents & POLLIN) ? read(STDIN_FILENO, buffer, sizeof buffer) : 0;
    if (got > 0) {
      decoder_.Feed({buffer, static_cast<std::size_t>(got)}, NowMs(), events);
      return;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // The terminal is gone (hang-up or end of input): nobody is left to answer, and polling a
    // closed terminal would spin.
    PutBack();
    std::exit(1);
  }

  int rows_;
  // The screen's rows onto the terminal's, as high as the terminal is now.
  RowFold fold_;
  bool monochrome_;
  bool mouseAvailable_;
  bool utf8_;
  std::string modesAfterChild_;
  std::uint8_t childExitCode_ = 0;
  bool mouseOn_ = false;
  bool handedOver_ = false;
  bool waitedForInput_ = false;
  std::vector<std::string> arguments_;
  DosFileSystem fileSystem_;
  std::string drivesSetting_;  // QUORVANTEL_DRIVES as found at start
  std::optional<ChoiceRequest> choice_;
  std::optional<ChoiceRequest> dirChoice_;
  std::vector<std::string> errorLines_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point start_;
  static constexpr std::chrono::milliseconds kScheduleSlack{2};
  std::chrono::steady_clock::time_point sleepUntil_{};
};

}  // namespace

std::unique_ptr<Machine> MakeTerminalMachine(int argc, char** argv) {
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  // Refused before anything else, so that a typo is told as such, even from a script.
  if (const auto unknown = UnknownOptionWord(arguments)) {
    return Refused("unknown option " + *unknown + " (see --help)");
  }
  ChoiceWords choices = TakeChoiceWords(arguments);
  if (!choices.error.empty()) {
    return Refused(choices.error);
  }
  // Standard output takes the pick, so the screen goes to the terminal itself, as fzf's does.
  const bool toOutput = (choices.request && choices.request->file == "-") ||
                        (choices.dirRequest && choices.dirRequest->file == "-");
  if (toOutput) {
    const int outputFd = DrawOnControllingTerminal();
    if (outputFd < 0) {
      return Refused(errno == EBADF
                         ? std::string("standard output is closed: the pick has nowhere to go")
                         : std::string("no terminal to draw on: /dev/tty: ") +
                               std::strerror(errno));
    }
    for (auto* request : {&choices.request, &choices.dirRequest}) {
      if (*request && (*request)->file == "-") (*request)->outputFd = outputFd;
    }
  }
  // Found out before the user browses, not after the pick.
  if (WriteRefused(choices.request, "the pick") ||
      WriteRefused(choices.dirRequest, "the directory")) {
    return nullptr;
  }
  const std::string badSetting =
      SettingsRefusal([](const std::string& name) { return Environment(name.c_str()); });
  if (!badSetting.empty()) return Refused(badSetting);
  // The list starts in the working directory, and FDATA.BAT is written there: a run that could
  // list neither would hand a calling script its file elsewhere.
  std::string why;
  const auto workingDirectory = WorkingDirectory(why);
  if (!workingDirectory) {
    return Refused("the current directory cannot be read: " + why);
  }
  DosFileSystem fileSystem =
      DosFileSystem::FromHost(*workingDirectory, Environment("QUORVANTEL_DRIVES").value_or(""),
                              DosDirectoryOf(argc > 0 ? argv[0] : ""));
  if (!fileSystem.DriveHolding(*workingDirectory)) {
    return Refused("the current directory " + *workingDirectory +
                   " lies on no drive: map one on it, or above it, in QUORVANTEL_DRIVES");
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return Refused("standard input and output must be a terminal");
  }
  const auto term = Environment("TERM");
  if (!term || term->empty()) {
    return Refused("TERM is not set: the terminal's cursor cannot be addressed");
  }
  if (*term == "dumb") {
    return Refused("a dumb terminal cannot address the cursor");
  }
  const auto size = QueryTerminalSize();
  const int rows = size ? size->rows : 0;
  const int cols = size ? size->cols : 0;
  if (cols < kScreenCols || rows < kMinTerminalRows) {
    return Refused("needs a terminal of at least " + std::to_string(kScreenCols) + "x" +
                   std::to_string(kMinTerminalRows) + " (this one is " + std::to_string(cols) +
                   "x" + std::to_string(rows) + ")");
  }
  if (!CaptureTerminal()) {
    return Refused("cannot read the terminal's modes");
  }

  TerminalFacts facts;
  facts.rows = rows;
  facts.cols = cols;
  const auto noColour = Environment("NO_COLOR");
  const auto entry = TerminfoEntryOf(*term);
  // An unknown entry is taken for a colour terminal.
  const bool colours = !entry || entry->maxColors >= 8;
  facts.monochrome = (noColour && !noColour->empty()) || !colours;
  const bool gnuScreen = UnderGnuScreen(*term);
  facts.mouse = *term != "linux" && !gnuScreen &&
                MouseSettingOf(Environment("QUORVANTEL_MOUSE")).value_or(true);
  facts.utf8 = LocaleIsUtf8();
  if (entry) {
    facts.resets = entry->resets;
    const TerminfoCapabilities& found = entry->capabilities;
    // GNU screen erases in the default colours (unless its user turned defbce on), also under
    // an entry such as xterm's that has bce.
    facts.capabilities = {.backColorErase = found.backColorErase && !gnuScreen,
                          .scrollRegion = found.scrollRegion,
                          .eraseChars = found.eraseChars,
                          // Whatever TERM says: GNU screen repeats nothing, tmux only ASCII.
                          .repeatChar = found.repeatChar && !gnuScreen,
                          .repeatAsciiOnly = Environment("TMUX").has_value(),
                          .columnAddress = found.columnAddress,
                          // GNU screen shows its VT100 graphics as the same cells as their UTF-8;
                          // other terminals are sent UTF-8.
                          .acsEnable = gnuScreen ? entry->altCharset.enable : "",
                          .acsEnter = gnuScreen ? entry->altCharset.enter : "",
                          .acsExit = gnuScreen ? entry->resets.exitAltCharset : "",
                          .acsMap = gnuScreen ? entry->altCharset.map : ""};
    facts.askMargins = found.leftRightMargins;
  }
  SetExitModes(ModesAtExit(facts.resets));

  return std::make_unique<TerminalMachine>(facts, std::move(arguments), std::move(fileSystem),
                                           std::move(choices));
}
