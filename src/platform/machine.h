#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DosFileSystem;

// What the DOS machine needs of its host. Two implementations: the terminal machine of the real
// program and the test machine of the unit tests. The system's own code never sees this class:
// it reaches the machine through the screen kit and the DOS services only.
class Machine {
 public:
  virtual ~Machine() = default;

  // Screen. Video memory and the cursor belong to the screen kit; Present writes to the terminal
  // what changed since the last Present, and is called before every wait.
  virtual int StartRows() const = 0;  // 25 to 50
  virtual bool Monochrome() const = 0;
  virtual void Present() = 0;
  // Before a directory search: what was drawn (the picker's "Reading files") is seen while the
  // directory is read.
  virtual void PresentBeforeSearch() { Present(); }
  virtual void ClearTerminal() = 0;  // blank in the terminal's default colours, cursor home
  virtual void ResetTerminal() = 0;  // the terminal as found at start, cleared
  virtual void WriteLine(std::string_view cp437) = 0;
  // One line on standard error, after the program's name, once the terminal is put back at the
  // end; the screen is not touched.
  virtual void WriteError(std::string_view cp437) = 0;

  // Input. Waits at most maxWaitMs (a negative value: until something arrives) and delivers what
  // arrived to the keyboard buffer and the mouse driver. True when anything arrived.
  virtual bool PumpInput(int maxWaitMs) = 0;
  virtual bool MouseAvailable() const = 0;
  virtual void SetMouseTracking(bool on) = 0;

  // Time and sound. Sleep presents the screen first.
  virtual std::uint64_t NowMs() = 0;
  virtual void Sleep(unsigned ms) = 0;
  virtual void Bell() = 0;
  virtual void ToneEnded(unsigned /*hz*/, unsigned /*ms*/) {}

  // Child programs. HandOverConsole gives the terminal back as found at start; TakeBackConsole
  // takes it again. Execute runs an executable host file and waits for it: 0, or a DOS error code.
  // Its output and errors go to the terminal, or to the file outputLog names when it names one.
  virtual void HandOverConsole() = 0;
  virtual void TakeBackConsole() = 0;
  virtual std::uint16_t Execute(const std::string& hostPath,
                                const std::vector<std::string>& arguments,
                                const std::string& outputLog) = 0;
  // The exit code of the program Execute ran last; 0 when it did not start.
  virtual std::uint8_t ChildExitCode() const = 0;
  [[noreturn]] virtual void Exit(int code) = 0;

  // A pick handed to a calling script (--choose-file) instead of opened, and the directory
  // listed last at Escape (--choose-dir). HandOverChoice and HandOverDirChoice write the host
  // paths of DOS paths (the files picked, in their order), once the terminal is no longer used;
  // false, with nothing written, when a path names nothing or they cannot be written, which the
  // terminal machine explains on standard error.
  virtual bool ChoiceRequested() const = 0;
  virtual bool HandOverChoice(const std::vector<std::string>& dosPaths) = 0;
  virtual bool DirChoiceRequested() const = 0;
  virtual bool HandOverDirChoice(std::string_view dosPath) = 0;

  virtual std::optional<std::string> HostEnvironment(const std::string& name) const = 0;
  virtual const std::vector<std::string>& Arguments() const = 0;  // without the program's name
  virtual DosFileSystem& FileSystem() = 0;
};

// Returns the machine installed before; nullptr uninstalls.
Machine* InstallMachine(Machine* machine);
Machine& TheMachine();
