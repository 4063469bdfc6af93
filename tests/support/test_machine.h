#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/dos_file_system.h"
#include "platform/machine.h"
#include "terminal/key_decoder.h"

// The machine of the unit tests: an in-memory screen, scripted keys and mouse events, a virtual
// clock (a delay advances it, nothing sleeps), recorded tones and child runs, drives mapped to
// whatever directories the test names.

struct TestMachineOptions {
  int rows = 25;
  bool monochrome = false;
  bool mouse = true;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  bool choiceRequested = false;     // as with --choose-file
  bool dirChoiceRequested = false;  // as with --choose-dir
  bool choiceFails = false;         // the choice's file cannot be written
};

struct RecordedTone {
  unsigned hz;
  unsigned ms;
  bool operator==(const RecordedTone&) const = default;
};

struct RecordedRun {
  std::string hostPath;
  std::vector<std::string> arguments;
  std::string outputLog;
};

// Thrown by Exit, so that a test can run the program to its end.
struct ProgramEnded {
  int code;
};

// Thrown when the program waits for input that the script does not hold.
struct ScriptExhausted {};

// Scan codes of the BIOS keyboard, for PressScan.
inline constexpr std::uint8_t kScanAltD = 0x20;
inline constexpr std::uint8_t kScanF1 = 0x3B;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanIns = 0x52;
inline constexpr std::uint8_t kScanDel = 0x53;

class TestMachine : public Machine {
 public:
  explicit TestMachine(TestMachineOptions options = {});
  ~TestMachine() override;

  // The script, taken in order as the program polls for input.
  void TypeBytes(std::string_view terminalBytes);  // decoded as the terminal machine decodes
  void PressKey(std::uint8_t ch, std::uint8_t scan = 0);
  void PressScan(std::uint8_t scan) { PressKey(0, scan); }
  void MouseMoveBy(int dcol, int drow);
  void MouseButtonDown(int button);  // 0 left, 2 right
  void MouseButtonUp(int button);
  void Wait(unsigned ms);
  // Delivers the script up to its first wait now, as input that arrived before the call.
  void DeliverPending();
  bool ScriptEmpty() const { return script_.empty(); }

  // What the program did.
  std::vector<RecordedTone> tones;
  int bells = 0;
  std::vector<RecordedRun> runs;
  std::vector<std::string> consoleLines;
  std::vector<std::string> errorLines;  // standard error
  std::vector<std::string> choices;     // host paths handed over
  std::vector<std::string> dirChoices;  // host paths of directories handed over
  int pumps = 0;
  int mouseTrackingChanges = 0;
  bool mouseTracking = false;
  bool consoleHandedOver = false;
  bool terminalReset = false;
  // Runs children for real (no terminal to hand over) besides recording them.
  bool executeForReal = false;
  // The exit codes of the children not run for real, in turn; 0 when none is left.
  std::deque<std::uint8_t> exitCodes;

  // The screen as a test reads it.
  std::string RowText(int row) const;  // 80 characters, code page 437
  std::string TextAt(int col, int row, int length) const;
  std::uint8_t AttrAt(int col, int row) const;

  DosFileSystem fs;
  TestMachineOptions options;

  // Machine
  int StartRows() const override { return options.rows; }
  bool Monochrome() const override { return options.monochrome; }
  void Present() override {}
  void ClearTerminal() override {}
  void ResetTerminal() override { terminalReset = true; }
  void WriteLine(std::string_view cp437) override;
  void WriteError(std::string_view cp437) override { errorLines.emplace_back(cp437); }
  bool PumpInput(int maxWaitMs) override;
  bool MouseAvailable() const override { return options.mouse; }
  void SetMouseTracking(bool on) override;
  std::uint64_t NowMs() override { return now_; }
  // The script's input that arrives during the delay is delivered, as the terminal machine
  // reads it while it waits.
  void Sleep(unsigned ms) override;
  void Bell() override { ++bells; }
  void ToneEnded(unsigned hz, unsigned ms) override { tones.push_back({hz, ms}); }
  void HandOverConsole() override { consoleHandedOver = true; }
  void TakeBackConsole() override { consoleHandedOver = false; }
  std::uint16_t Execute(const std::string& hostPath, const std::vector<std::string>& arguments,
                        const std::string& outputLog) override;
  std::uint8_t ChildExitCode() const override { return childExitCode_; }
  [[noreturn]] void Exit(int code) override;
  bool ChoiceRequested() const override { return options.choiceRequested; }
  bool HandOverChoice(const std::vector<std::string>& dosPaths) override {
    return HandOver(dosPaths, choices);
  }
  bool DirChoiceRequested() const override { return options.dirChoiceRequested; }
  bool HandOverDirChoice(std::string_view dosPath) override {
    return HandOver({std::string(dosPath)}, dirChoices);
  }
  std::optional<std::string> HostEnvironment(const std::string& name) const override;
  const std::vector<std::string>& Arguments() const override { return options.arguments; }
  DosFileSystem& FileSystem() override { return fs; }

 private:
  bool HandOver(const std::vector<std::string>& dosPaths, std::vector<std::string>& handedOver);
  struct Step {
    enum class Kind { Bytes, Key, MouseMove, MouseDown, MouseUp, Wait } kind = Kind::Wait;
    std::string bytes;
    BiosKey key{0, 0};
    int a = 0;
    int b = 0;
    unsigned ms = 0;
  };
  void Apply(const Step& step);

  std::deque<Step> script_;
  std::uint8_t childExitCode_ = 0;
  std::uint64_t now_ = 0;
  std::uint64_t idleSince_ = 0;
  KeyDecoder decoder_;
  int mouseCol_ = 40;
  int mouseRow_ = 12;
  bool mouseReported_ = false;
};
