#include "shell/launcher.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "shell/key_prompt.h"
#include "shell/shell_state.h"
#include "strings/string_helpers.h"

namespace {

struct EndingClass {
  std::string_view ending;
  std::uint8_t cls;
};

constexpr std::array<EndingClass, 20> kEndingClasses{{
    {"EXE", 1}, {"COM", 1}, {"BAT", 1},                          //
    {"DOC", 2}, {"TXT", 2}, {"$$$", 2}, {".ME", 2},              //
    {"PAS", 3}, {"PKG", 3}, {"LIB", 3},                          //
    {"PCC", 4}, {"PCX", 4}, {"GIF", 4}, {"MAC", 4}, {"LBM", 4},  //
    {"FLI", 5}, {"BAS", 6}, {"SDR", 7}, {"SHP", 7}, {"ZIP", 8},  //
}};

// Indexed by class 2 to 8. The blanks are part of the names: the run service drops them.
constexpr std::array<std::string_view, 9> kViewers{
    "",
    "",
    "LIST.COM     ",
    "Q.EXE        ",
    "VPIC.EXE     ",
    "QUICKFLI.EXE ",
    "GWBASIC.EXE  ",
    "PMLIB.EXE    ",
    "PKUNZIP.EXE  ",
};

constexpr std::uint8_t kRunItself = 1;

}  // namespace

std::uint8_t ExtensionClass(Str255 text) {
  const Str255 key = UpperText(LastChars(3, text));
  for (const EndingClass& row : kEndingClasses) {
    if (key == row.ending) return row.cls;
  }
  return 0;
}

void ChooseViewer() {
  const std::uint8_t cls = ExtensionClass(ShellState.ChosenPath);
  if (cls == kRunItself) {
    ShellState.Viewer = ShellState.ChosenPath;
  } else if (cls != 0) {
    ShellState.Viewer = kViewers[cls];
  }
}

Str255 FileNameOf(Str255 path) {
  std::uint8_t cut = LastCharPos('\\', path);
  // Without a backslash (an odd path and mask holding a colon) the name follows the last
  // colon, since DOS names hold none; with no colon either it is the whole text.
  if (cut == 0) cut = LastCharPos(':', path);
  return Str255(std::string_view(path).substr(cut));
}

Str255 ExtensionOf(Str255 name, bool& hasDot) {
  const std::size_t length = name.size();
  for (std::size_t back = 4; back >= 1; --back) {
    if (length >= back && name[length - back] == '.') {
      hasDot = true;
      return UpperText(std::string_view(name).substr(length - back + 1));
    }
  }
  hasDot = false;
  return Str255();
}

Str255 BaseNameOf(Str255 name) {
  bool hasDot = false;
  const Str255 extension = ExtensionOf(name, hasDot);
  if (!hasDot) return UpperText(name);
  return UpperText(std::string_view(name).substr(0, name.size() - extension.size() - 1));
}

namespace {

constexpr std::uint8_t kInterpreterAccessDenied = 5;
constexpr std::uint8_t kInterpreterDiskFull = 39;

// Why the command interpreter did not write FDATA.BAT, after its run.
Str255 FdataFailureWhy() {
  Str255 why = "FDATA.BAT could not be written in ";
  why += CurrentDirectory(0);
  why += ": ";
  if (DosErrorCode != kDosOk) {
    why += RunFailureText();
    return why;
  }
  switch (ChildExitCode()) {
    case kInterpreterAccessDenied:
      why += "access denied; the directory must let you write, and FDATA.BAT be a plain file";
      break;
    case kInterpreterDiskFull:
      why += "the disk is full";
      break;
    default:
      why += "COMMAND.COM ended with status " + std::to_string(ChildExitCode());
      break;
  }
  return why;
}

// The first echo creates FDATA.BAT anew, the second appends to it. The file is whole or absent:
// the second line follows only a first that was written, and a file left with one line, or one
// the interpreter could not replace, is deleted. True when both lines were written.
bool WriteFdataFile() {
  Str255 nameLine = "/C echo SET NAME=";
  nameLine += ShellState.BaseName;
  nameLine += " > FDATA.BAT";
  RunChild(ShellState.Comspec, nameLine);
  bool written = DosErrorCode == kDosOk && ChildExitCode() == 0;
  if (written) {
    Str255 fullNameLine = "/C echo SET FULLNAME=";
    fullNameLine += ShellState.FileName;
    fullNameLine += " >>FDATA.BAT";
    RunChild(ShellState.Comspec, fullNameLine);
    written = DosErrorCode == kDosOk && ChildExitCode() == 0;
  }
  if (!written) {
    ShellState.FdataWhy = FdataFailureWhy();
    EraseFile("FDATA.BAT");
  }
  return written;
}

bool ViewerIsAProgramPicked() {
  return ShellState.ParamViewer.empty() && ExtensionClass(ShellState.Viewer) == kRunItself;
}

}  // namespace

void OpenChosenFile() {
  ShellState.FileName = FileNameOf(ShellState.ChosenPath);
  ShellState.DirPrefix = std::string_view(ShellState.ChosenPath)
                             .substr(0, ShellState.ChosenPath.size() - ShellState.FileName.size());
  if (ShellState.ParamViewer.empty()) {
    ChooseViewer();
  } else {
    ShellState.Viewer = ShellState.ParamViewer;
  }
  ShellState.BaseName = BaseNameOf(ShellState.FileName);

  SwapInterruptVectors();
  if (ShellState.WriteFdata) {
    ShellState.FdataFailed = !WriteFdataFile();
    if (ShellState.FdataFailed) {
      // The interpreter's messages stand where it wrote them until a key is pressed.
      SwapInterruptVectors();
      ClearRect(1, kStatusRow, kScreenCols, kStatusRow, ShellState.TitleFore, ShellState.TitleBack);
      PromptForKey();
      SwapInterruptVectors();
    }
  }
  ShellState.RunWhy.clear();
  if (!ShellState.FdataOnly) {
    ClearScreen();
    if (ExtensionClass(ShellState.ChosenPath) == kRunItself) {
      RunChild(ShellState.ChosenPath, "");
    } else {
      // Viewers live beside the command interpreter, a command-line viewer too. A program pick
      // leaves the program's own path as the viewer, which names none: behind a COMSPEC without
      // a directory it would run that program again, so the directory alone is asked for.
      Str255 viewer = ShellState.ComspecDir;
      if (!ViewerIsAProgramPicked()) viewer += ShellState.Viewer;
      RunChild(viewer, ShellState.ChosenPath);
    }
    ShellState.RunWhy = RunFailureText();
  }
  SwapInterruptVectors();
}
