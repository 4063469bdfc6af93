#include "support/test_machine.h"

#include <algorithm>

#include "dosfs/child_process.h"
#include "platform/input_delivery.h"
#include "platform/screen_kit.h"

namespace {
// A program that polls this long with nothing left in its script waits for ever.
constexpr std::uint64_t kIdleLimitMs = 60000;
}  // namespace

TestMachine::TestMachine(TestMachineOptions machineOptions)
    : options(std::move(machineOptions)), decoder_(true) {}

// A test that installed this machine leaves none installed: a service reached after the test
// aborts instead of using a machine that is gone.
TestMachine::~TestMachine() {
  // Installing null is how the current machine is learned; if it is a different one, it is put
  // back.
  Machine* const installed = InstallMachine(nullptr);
  if (installed != this) InstallMachine(installed);
}

void TestMachine::TypeBytes(std::string_view terminalBytes) {
  script_.push_back({.kind = Step::Kind::Bytes, .bytes = std::string(terminalBytes)});
}

void TestMachine::PressKey(std::uint8_t ch, std::uint8_t scan) {
  script_.push_back({.kind = Step::Kind::Key, .key = {ch, scan}});
}

void TestMachine::MouseMoveBy(int dcol, int drow) {
  script_.push_back({.kind = Step::Kind::MouseMove, .a = dcol, .b = drow});
}

void TestMachine::MouseButtonDown(int button) {
  script_.push_back({.kind = Step::Kind::MouseDown, .a = button});
}

void TestMachine::MouseButtonUp(int button) {
  script_.push_back({.kind = Step::Kind::MouseUp, .a = button});
}

void TestMachine::Wait(unsigned ms) {
  script_.push_back({.kind = Step::Kind::Wait, .ms = ms});
}

// Stops in front of the first wait and leaves it queued, so the clock does not move.
void TestMachine::DeliverPending() {
  while (!script_.empty() && script_.front().kind != Step::Kind::Wait) {
    // A copy, because pop_front destroys the element.
    const Step step = script_.front();
    script_.pop_front();
    Apply(step);
  }
}

void TestMachine::Apply(const Step& step) {
  idleSince_ = now_;
  std::vector<InputEvent> events;
  switch (step.kind) {
    case Step::Kind::Bytes:
      // Expire is given the decoder's own deadline as the time, so now_ stays where it is.
      decoder_.Feed(step.bytes, now_, events);
      // A burst of bytes is followed by silence: a lone ESC times out.
      if (const auto deadline = decoder_.Deadline()) decoder_.Expire(*deadline, events);
      break;
    case Step::Kind::Key:
      events.emplace_back(step.key);
      break;
    case Step::Kind::MouseMove: {
      if (!mouseReported_) {
        // The driver takes its base from the first report.
        events.emplace_back(MouseReport{MouseReport::Kind::Motion, 0, mouseCol_, mouseRow_});
        mouseReported_ = true;
      }
      // Positions are 0-based and held on the screen. From the starting cell 40,12, a first move
      // by 3,20 on 25 rows reports 40,12 and then 43,24.
      mouseCol_ = std::clamp(mouseCol_ + step.a, 0, kScreenCols - 1);
      mouseRow_ = std::clamp(mouseRow_ + step.b, 0, options.rows - 1);
      events.emplace_back(MouseReport{MouseReport::Kind::Motion, 0, mouseCol_, mouseRow_});
      break;
    }
    case Step::Kind::MouseDown:
    case Step::Kind::MouseUp: {
      const auto kind = step.kind == Step::Kind::MouseDown ? MouseReport::Kind::Press
                                                           : MouseReport::Kind::Release;
      events.emplace_back(MouseReport{kind, step.a, mouseCol_, mouseRow_});
      // A button report carries the position too, so a later move needs no extra base report.
      mouseReported_ = true;
      break;
    }
    case Step::Kind::Wait:
      break;
  }
  DeliverInput(events);
}

// Returns true when a step was applied. A negative maxWaitMs sets no limit on the wait, so with an
// empty script it throws at once.
bool TestMachine::PumpInput(int maxWaitMs) {
  ++pumps;
  fs.EndSnapshot();
  if (script_.empty()) {
    // With an empty script and polls of 1000 ms, the idle time reads 60000 at the 61st poll, which
    // still passes; the 62nd throws.
    if (maxWaitMs < 0 || now_ - idleSince_ > kIdleLimitMs) throw ScriptExhausted{};
    now_ += static_cast<unsigned>(maxWaitMs);
    return false;
  }
  Step& front = script_.front();
  if (front.kind == Step::Kind::Wait) {
    // A long wait is used up over several polls. Wait(500) polled with 200 returns false twice,
    // leaving 300 and then 100; the third poll moves the clock by 100 and goes on to the next
    // step.
    if (maxWaitMs >= 0 && front.ms > static_cast<unsigned>(maxWaitMs)) {
      now_ += static_cast<unsigned>(maxWaitMs);
      front.ms -= static_cast<unsigned>(maxWaitMs);
      return false;
    }
    now_ += front.ms;
    script_.pop_front();
    idleSince_ = now_;
    // Two waits in a row are not joined: the second is left for the next poll.
    if (script_.empty() || script_.front().kind == Step::Kind::Wait) return false;
  }
  const Step step = script_.front();
  script_.pop_front();
  Apply(step);
  return true;
}

void TestMachine::Sleep(unsigned ms) {
  fs.EndSnapshot();
  unsigned left = ms;
  for (DeliverPending(); !script_.empty(); DeliverPending()) {
    Step& front = script_.front();  // a wait
    if (front.ms > left) {
      front.ms -= left;
      break;
    }
    now_ += front.ms;
    left -= front.ms;
    script_.pop_front();
  }
  now_ += left;
}

void TestMachine::SetMouseTracking(bool on) {
  mouseTracking = on;
  // Counts each call, also one that repeats the current state.
  ++mouseTrackingChanges;
}

void TestMachine::WriteLine(std::string_view cp437) {
  consoleLines.emplace_back(cp437);
}

std::uint16_t TestMachine::Execute(const std::string& hostPath,
                                   const std::vector<std::string>& arguments,
                                   const std::string& outputLog) {
  fs.EndSnapshot();
  runs.push_back({hostPath, arguments, outputLog});
  if (executeForReal) return RunHostProgram(hostPath, arguments, &childExitCode_, outputLog);
  childExitCode_ = 0;
  if (!exitCodes.empty()) {
    childExitCode_ = exitCodes.front();
    exitCodes.pop_front();
  }
  return 0;
}

void TestMachine::Exit(int code) {
  throw ProgramEnded{code};
}

bool TestMachine::HandOver(const std::vector<std::string>& dosPaths,
                           std::vector<std::string>& handedOver) {
  std::vector<std::string> hostPaths;
  for (const std::string& dosPath : dosPaths) {
    std::uint16_t error = 0;
    const auto hostPath = fs.HostPath(dosPath, error);
    if (!hostPath) return false;
    hostPaths.push_back(*hostPath);
  }
  handedOver.insert(handedOver.end(), hostPaths.begin(), hostPaths.end());
  return !options.choiceFails;
}

std::optional<std::string> TestMachine::HostEnvironment(const std::string& name) const {
  const auto it = options.environment.find(name);
  if (it == options.environment.end()) return std::nullopt;
  return it->second;
}

std::string TestMachine::RowText(int row) const {
  return TextAt(1, row, kScreenCols);
}

std::string TestMachine::TextAt(int col, int row, int length) const {
  std::string text;
  // Columns are 1-based and text stops at the right edge: on 80 columns, TextAt(78, 1, 10) gives 3
  // characters.
  for (int c = col; c < col + length && c <= kScreenCols; ++c) {
    text += static_cast<char>(CellAt(c, row).ch);
  }
  return text;
}

std::uint8_t TestMachine::AttrAt(int col, int row) const {
  return CellAt(col, row).attr;
}
