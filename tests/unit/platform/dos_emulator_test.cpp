#include "platform/dos_emulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dosfs/dos_names.h"
#include "platform/dos_services.h"
#include "support/host_helpers.h"
#include "support/test_program.h"

namespace {

using namespace std::string_literals;

// A .COM program that does nothing: int 20h.
const std::string kComProgram = "\xCD\x20";

TEST(FindEmulator, SettingOrPathSearch) {
  ScratchDirectory temp;
  const std::string bin = temp.AddDirectory("bin");
  const std::string other = temp.AddDirectory("other");
  temp.AddProgram("bin/dosbox", "#!/bin/sh\n");
  temp.AddFile("other/dosbox", "#!/bin/sh\n");  // not executable
  temp.AddProgram("other/emu", "#!/bin/sh\n");
  struct Case {
    std::optional<std::string> setting;
    std::optional<std::string> path;
    std::optional<std::string> found;
  };
  // An empty setting counts as unset, which means searching PATH for dosbox. A bare name is
  // searched for on PATH, while a setting with a slash is used as it stands, even with PATH unset.
  // A setting that leads to no runnable program yields nothing: the dosbox in bin does not take
  // its place.
  const std::vector<Case> cases = {
      {std::nullopt, bin, bin + "/dosbox"},
      {std::nullopt, other + ":" + bin, bin + "/dosbox"},
      {"", "::" + bin + ":", bin + "/dosbox"},
      {std::nullopt, other, std::nullopt},
      {std::nullopt, "", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"emu", bin + ":" + other, other + "/emu"},
      {other + "/emu", std::nullopt, other + "/emu"},
      {other + "/dosbox", bin, std::nullopt},
      {"emu", bin, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)") + " on " + c.path.value_or("(unset)"));
    EXPECT_EQ(FindEmulator(c.setting, c.path), c.found);
  }
}

// A bare DosFileSystem suffices, since these tests prepare commands and start none.
class DosProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.MapDrive('C', temp.Path());
    temp.AddDirectory("WORK");
    ASSERT_TRUE(fs.SetCurrentDirectory("C:\\WORK"));
  }
  std::string Host(const std::string& relative) const { return temp.Path() + "/" + relative; }

  ScratchDirectory temp;
  DosFileSystem fs;
};

// The extension does not decide: .COM and .BAT occur on both sides, and the files that begin with
// #! and may be executed are the host programs. For an .EXE both signatures, MZ and ZM, are
// accepted.
TEST_F(DosProgramTest, DosProgramsAreToldFromHostPrograms) {
  temp.AddFile("GAMES/KEEN.EXE", "MZ\x10\x01");
  temp.AddFile("GAMES/ZM.EXE", "ZM\x10\x01");
  temp.AddFile("GAMES/TINY.COM", kComProgram);
  temp.AddFile("GAMES/GO.BAT", "@echo off\r\nKEEN\r\n");
  temp.AddProgram("GAMES/HOST.COM", "#!/bin/sh\n");
  temp.AddProgram("GAMES/HOST.BAT", "#!/bin/sh\n");
  struct Case {
    std::string program;
    bool dos;
    bool batch;
  };
  // DOS has no permission to run: a DOS program needs none either.
  const std::vector<Case> cases = {
      {"C:\\GAMES\\KEEN.EXE", true, false},  {"C:\\GAMES\\ZM.EXE", true, false},
      {"C:\\GAMES\\TINY.COM", true, false},  {"..\\GAMES\\GO.BAT", true, true},
      {"C:\\GAMES\\HOST.COM", false, false}, {"C:\\GAMES\\HOST.BAT", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Starts as an error, so that the kDosOk expected below must have been written by
    // PrepareChild.
    std::uint16_t error = kDosFileNotFound;
    const auto command = fs.PrepareChild(c.program, "C:\\WORK\\A.TXT", error);
    ASSERT_TRUE(command);
    EXPECT_EQ(error, kDosOk);
    ASSERT_EQ(command->dos.has_value(), c.dos);
    if (!c.dos) continue;
    EXPECT_EQ(command->hostPath, Host("GAMES/" + c.program.substr(c.program.rfind('\\') + 1)));
    // The tail is kept whole in dos->tail and is not cut into host arguments.
    EXPECT_TRUE(command->arguments.empty());
    EXPECT_EQ(command->dos->drive, 'C');
    // ..\GAMES\GO.BAT counts from C:\WORK and has to come out as \GAMES too.
    EXPECT_EQ(command->dos->directory, "\\GAMES");
    EXPECT_EQ(command->dos->hostDirectory, Host("GAMES"));
    EXPECT_TRUE(command->dos->plainDirectory);
    EXPECT_TRUE(command->dos->plainName);
    EXPECT_EQ(command->dos->batch, c.batch);
    EXPECT_EQ(command->dos->tail, "C:\\WORK\\A.TXT");  // as DOS gave it, no host path
  }
}

// Aliases such as COMMAN~1 do not exist as names on the host, so what is reached through them is
// not plain. Directory and name are marked separately: KEEN1.EXE is plain inside a directory that
// is not. In the last case the two UTF-8 bytes C3 A9 appear in the DOS name as the single byte 82.
TEST_F(DosProgramTest, NamesTheEmulatorWouldNotShareAreMarked) {
  temp.AddFile("Commander Keen/KEEN1.EXE", "MZ");
  temp.AddFile("games/keen/keen1.exe", "MZ");
  temp.AddFile("games/keen/long name.exe", "MZ");
  temp.AddFile("caf\xC3\xA9/GO.COM", kComProgram);
  struct Case {
    std::string program;
    std::string directory;
    bool plainDirectory;
    std::string name;
    bool plainName;
  };
  const std::vector<Case> cases = {
      {"C:\\COMMAN~1\\KEEN1.EXE", "\\COMMAN~1", false, "KEEN1.EXE", true},
      {"C:\\GAMES\\KEEN\\KEEN1.EXE", "\\games\\keen", true, "keen1.exe", true},
      {"C:\\GAMES\\KEEN\\LONGNA~1.EXE", "\\games\\keen", true, "LONGNA~1.EXE", false},
      {"C:\\CAF\x82\\GO.COM", "\\CAF\x82", false, "GO.COM", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::uint16_t error = kDosOk;
    const auto command = fs.PrepareChild(c.program, "", error);
    ASSERT_TRUE(command && command->dos) << error;
    EXPECT_EQ(DosUpper(command->dos->directory), DosUpper(c.directory));
    EXPECT_EQ(command->dos->plainDirectory, c.plainDirectory);
    EXPECT_EQ(DosUpper(command->dos->name), DosUpper(c.name));
    EXPECT_EQ(command->dos->plainName, c.plainName);
  }
}

// hostDirectory and the two plain marks keep their defaults. The directory to start in goes to
// EmulatorSettings as an argument of its own, because it can differ from the program's directory
// when that one is mounted as a root.
DosFileSystem::DosProgram Program(std::string directory, std::string name, std::string tail,
                                  bool batch = false) {
  DosFileSystem::DosProgram program;
  program.drive = 'D';
  program.directory = std::move(directory);
  program.name = std::move(name);
  program.tail = std::move(tail);
  program.batch = batch;
  return program;
}

TEST(EmulatorSettings, MountsTheDrivesAndRunsTheProgramWhereItLies) {
  const std::vector<EmulatorMount> mounts = {{'C', "/tmp/q/c"}, {'D', "/tmp/q/d"}};
  // The order matters: the drives are mounted before D: is entered, and exit comes last to close
  // the emulator once the program has ended.
  EXPECT_EQ(EmulatorSettings(mounts, Program("\\GAMES\\KEEN", "KEEN1.EXE", ""), "\\GAMES\\KEEN"),
            "[autoexec]\n"
            "mount C /tmp/q/c\n"
            "mount D /tmp/q/d\n"
            "D:\n"
            "CD \\GAMES\\KEEN\n"
            "D:\\GAMES\\KEEN\\KEEN1.EXE\n"
            "exit\n");
  // A batch file is called, so that the exit after it runs; the root is "\"; variables are not
  // expanded.
  EXPECT_EQ(EmulatorSettings(mounts, Program("", "100%.BAT", "C:\\%PATH%\\A&B.TXT", true), ""),
            "[autoexec]\n"
            "mount C /tmp/q/c\n"
            "mount D /tmp/q/d\n"
            "D:\n"
            "CD \\\n"
            "CALL D:\\100%%.BAT C:\\%%PATH%%\\A&B.TXT\n"
            "exit\n");
}

TEST(EmulatorSettings, TailsTheEmulatorsShellWouldActOnAreRefused) {
  const std::vector<EmulatorMount> mounts = {{'D', "/tmp/q/d"}};
  // The tail becomes part of an autoexec line. There < > and | would redirect, and a line end
  // would begin a command of its own, such as the mount in the fourth tail. std::nullopt means
  // that no settings are made.
  for (const std::string tail : {"A > B", "A<B", "A | B", "A\nmount C /", "A\rB", "A\x1b"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(EmulatorSettings(mounts, Program("\\X", "A.COM", tail), "\\X"), std::nullopt);
  }
}

TEST(WithoutAutoexec, OnlyTheLinesOfTheEmulatorsOtherSectionsAreKept) {
  struct Case {
    std::string what;
    std::string settings;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"nothing to leave out", "[sdl]\nfullscreen=true\n[cpu]\ncycles=3000",
       "[sdl]\nfullscreen=true\n[cpu]\ncycles=3000"},
      {"the last section", "[sdl]\nfullscreen=true\n[autoexec]\nmount c /\nkeen\n",
       "[sdl]\nfullscreen=true\n"},
      {"upper case, text after the header", "[AUTOEXEC]\nmount c /\n[CPU] fast\ncycles=max\n",
       "[CPU] fast\ncycles=max\n"},
      {"blanks, tabs, DOS line ends",
       "[dos]\r\nkeyboardlayout=gr\r\n \t[AutoExec]\r\nc:\r\n[mixer]\r\nrate=22050\r\n",
       "[dos]\r\nkeyboardlayout=gr\r\n[mixer]\r\nrate=22050\r\n"},
      {"CR before the header", "[cpu]\ncycles=max\n\r[autoexec]\nmount y /\n",
       "[cpu]\ncycles=max\n"},
      {"FF before the header", "[cpu]\ncycles=max\n\f[autoexec]\nmount y /\n",
       "[cpu]\ncycles=max\n"},
      {"a NUL inside the name", "[cpu]\na=1\n[autoexec\0zz]\nmount y /\n"s, "[cpu]\na=1\n"},
      {"a NUL inside a known name", "[autoexec]\nmount y /\n[cpu\0x]\nb=2\n"s, ""},
      {"a header after a comment sign is a comment", "[cpu]\n#[autoexec]\n%[autoexec]\nb=2\n",
       "[cpu]\n#[autoexec]\n%[autoexec]\nb=2\n"},
      // dosbox does not trim \v: for it, "\v[cpu]" heads nothing and its [autoexec] goes on.
      {"VT before the header", "[autoexec]\nmount y /\n\v[cpu]\nc\n[sdl]\n\v[autoexec]\nd\n",
       "[sdl]\n"},
      {"headers that end no section",
       "[autoexec]\na\n[ cpu ]\nb\n[cpu\nc\n[mine]\nd\n[]\ne\n[joystick]\ntimed=false",
       "[joystick]\ntimed=false"},
      {"a section dosbox does not know", "[sdl]\nb=1\n[mine]\nc=2\n[ipx]\nipx=true\n",
       "[sdl]\nb=1\n[ipx]\nipx=true\n"},
      {"lines before any header", "mount y /\n\n[gus]\ngus=false\n", "[gus]\ngus=false\n"},
      {"each of several", "[autoexec]\na\n[sdl]\nb=1\n[autoexec]\nc\n[ipx]\nipx=true\n",
       "[sdl]\nb=1\n[ipx]\nipx=true\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WithoutAutoexec(c.settings), c.kept);
  }
}

// The fake emulator answers -printconf with user.conf beside itself. Run, it keeps there its
// words, each settings file it was given under its name, our settings, and where the links its
// drives are mounted on lead.
constexpr const char* kFakeEmulator =
    "#!/bin/sh\n"
    "out=\"${0%/*}/ran\"\n"
    "if [ \"$1\" = -printconf ]; then printf '%s\\n' \"${0%/*}/user.conf\"; exit 0; fi\n"
    "printf '%s\\n' \"$@\" > \"$out.args\"\n"
    ": > \"$out.given\"\n"
    "while [ $# -gt 1 ]; do\n"
    "  printf '== %s\\n' \"${2##*/}\" >> \"$out.given\"; cat \"$2\" >> \"$out.given\"; conf=$2; "
    "shift 2\n"
    "done\n"
    "cp \"$conf\" \"$out.conf\"\n"
    "for link in \"${conf%/*}\"/?; do printf '%s %s\\n' \"${link##*/}\" \"$(readlink \"$link\")\"; "
    "done > \"$out.links\"\n";

// Runs DOS programs through RunChild, with the fake emulator found as dosbox on PATH.
class RunInEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestPlatform(machine);
    machine.fs.MapDrive('C', c);
    machine.fs.MapDrive('D', d);
    machine.fs.MapDrive('Z', z);
    ASSERT_TRUE(machine.fs.SetCurrentDirectory("D:\\"));
    temp.AddProgram("bin/dosbox", kFakeEmulator);
    temp.AddFile("d/GAMES/KEEN.EXE", "MZ");
    temp.AddFile("d/GAMES/long name.exe", "MZ");
    temp.AddFile("d/Commander Keen/KEEN1.EXE", "MZ");
    temp.AddFile("z/TOOL.COM", kComProgram);
    // The environment is replaced outright: PATH leads to the fake alone, and a display is named
    // because a run without one is refused.
    machine.options.environment = {{"PATH", temp.Path() + "/bin"}, {"DISPLAY", ":99"}};
    // The script has to run in earnest, as the tests read the files it leaves behind.
    machine.executeForReal = true;
  }

  // The endings are those the fake uses: args, given, conf and links.
  std::string Ran(const std::string& what) const {
    return ReadHostFile(temp.Path() + "/bin/ran." + what);
  }

  // The private directory of the first run, where its settings and its drives' links stood.
  std::string PrivateDirectory() const {
    // Our settings file is the last argument, so its path cut at the last slash gives the
    // directory. at(0) throws when nothing was run.
    const std::string& settings = machine.runs.at(0).arguments.back();
    return settings.substr(0, settings.rfind('/'));
  }

  ScratchDirectory temp;
  // Declared after temp, which these initializers use: members are set up in the order of their
  // declaration.
  std::string c = temp.AddDirectory("c");
  std::string d = temp.AddDirectory("d");
  std::string z = temp.AddDirectory("z");
  TestMachine machine;
};

TEST_F(RunInEmulatorTest, TheEmulatorSeesTheDrivesAndStartsInTheProgramsDirectory) {
  RunChild("D:\\GAMES\\KEEN.EXE", "");
  EXPECT_EQ(DosErrorCode, kDosOk);
  EXPECT_TRUE(machine.consoleLines.empty());
  ASSERT_EQ(machine.runs.size(), 1u);
  EXPECT_EQ(machine.runs[0].hostPath, temp.Path() + "/bin/dosbox");
  // One -conf pair: without settings of the user, ours is the sole file given.
  ASSERT_EQ(machine.runs[0].arguments.size(), 2u);
  EXPECT_EQ(machine.runs[0].arguments[0], "-conf");
  const std::string scratch = PrivateDirectory();
  // The mounts name links in the private directory, called by the small drive letter, and not the
  // host directories themselves.
  EXPECT_EQ(Ran("conf"), "[autoexec]\nmount C " + scratch + "/c\nmount D " + scratch +
                             "/d\nD:\nCD \\GAMES\nD:\\GAMES\\KEEN.EXE\nexit\n");
  // Z: stays the emulator's own.
  EXPECT_EQ(Ran("links"), "c " + c + "\nd " + d + "\n");
  EXPECT_FALSE(HostFileExists(scratch)) << "the private directory is removed after the run";
}

// Blanks, quotes, ampersands and newlines in a drive's host directory never reach the
// emulator's MOUNT: it mounts a link of a plain name.
TEST_F(RunInEmulatorTest, DrivesWithHostileNamesAreMountedThroughLinks) {
  // The newline matters most here: written into a settings file, it would begin a line of its own.
  const std::string hostile = temp.AddDirectory("we \"ird' & \n%PATH%");
  machine.fs.MapDrive('E', hostile);
  temp.AddFile("we \"ird' & \n%PATH%/A&B.COM", kComProgram);
  RunChild("E:\\A&B.COM", "");
  EXPECT_EQ(DosErrorCode, kDosOk);
  ASSERT_EQ(machine.runs.size(), 1u);
  const std::string scratch = PrivateDirectory();
  EXPECT_EQ(Ran("conf"), "[autoexec]\nmount C " + scratch + "/c\nmount D " + scratch +
                             "/d\nmount E " + scratch + "/e\nE:\nCD \\\nE:\\A&B.COM\nexit\n");
  EXPECT_EQ(Ran("links"), "c " + c + "\nd " + d + "\ne " + hostile + "\n");
}

// A program deeper than a DOS path runs from the drive of its own it was listed on, which the
// emulator mounts like any other.
TEST_F(RunInEmulatorTest, ADriveOfItsOwnIsMountedLikeAnyOther) {
  const std::string root = "d/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD";
  temp.AddFile(root + "/EEEEEEEE/FFFFFFFF/GGGGGGGG/GAME.EXE", "MZ");
  const Str80 dir =
      FittedDirectory("D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG");
  ASSERT_EQ(dir, "E:\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG");
  RunChild(dir + "\\GAME.EXE", "");
  EXPECT_EQ(DosErrorCode, kDosOk);
  ASSERT_EQ(machine.runs.size(), 1u);
  const std::string scratch = PrivateDirectory();
  EXPECT_EQ(Ran("conf"), "[autoexec]\nmount C " + scratch + "/c\nmount D " + scratch +
                             "/d\nmount E " + scratch +
                             "/e\nE:\nCD \\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\n"
                             "E:\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\GAME.EXE\nexit\n");
  EXPECT_EQ(Ran("links"), "c " + c + "\nd " + d + "\ne " + temp.Path() + "/" + root + "\n");
}

// The directory's alias means nothing to the emulator, so the link for D: leads to Commander Keen
// instead of the drive's root, and the program starts from the root it now sees. C: is mounted as
// usual.
TEST_F(RunInEmulatorTest, ADirectoryWithoutADosNameBecomesTheRootOfItsDrive) {
  RunChild("D:\\COMMAN~1\\KEEN1.EXE", "");
  EXPECT_EQ(DosErrorCode, kDosOk);
  ASSERT_EQ(machine.runs.size(), 1u);
  const std::string scratch = PrivateDirectory();
  EXPECT_EQ(Ran("conf"), "[autoexec]\nmount C " + scratch + "/c\nmount D " + scratch +
                             "/d\nD:\nCD \\\nD:\\KEEN1.EXE\nexit\n");
  EXPECT_EQ(Ran("links"), "c " + c + "\nd " + d + "/Commander Keen\n");
}

// dosbox reads its -conf files in order, and a later value replaces an earlier one. First comes
// the file that -printconf names, then the one beside the program, then the one from the
// environment, and ours last. The user's autoexec sections are cut from the copies, so that their
// commands do not run along with ours.
TEST_F(RunInEmulatorTest, TheUsersSettingsComeFirstWithoutTheirAutoexecAndOursLast) {
  const std::string primary = "[sdl]\nfullscreen=true\n[autoexec]\nmount c /\n";
  const std::string program = "[cpu]\r\ncycles=3000\r\n[autoexec]\r\nKEEN /NOMENU\r\n";
  const std::string named = "[dos]\nkeyboardlayout=gr\n";
  temp.AddFile("d/dosbox.conf", "[cpu]\ncycles=max\n");  // not the program's directory
  struct Case {
    bool primary;
    bool program;
    bool named;
    std::string given;
  };
  // given is what the fake notes: a "== name" line and the contents of the files in turn, without
  // the closing dosbox.conf.
  const std::vector<Case> cases = {
      {false, false, false, ""},
      {true, false, false, "== primary.conf\n[sdl]\nfullscreen=true\n"},
      {false, true, false, "== program.conf\n[cpu]\r\ncycles=3000\r\n"},
      {false, false, true, "== named.conf\n" + named},
      {true, true, true,
       "== primary.conf\n[sdl]\nfullscreen=true\n== program.conf\n[cpu]\r\ncycles=3000\r\n"
       "== named.conf\n" +
           named},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // The files and the variable of the previous round would otherwise count again.
    std::filesystem::remove(temp.Path() + "/bin/user.conf");
    std::filesystem::remove(temp.Path() + "/d/GAMES/dosbox.conf");
    if (c.primary) temp.AddFile("bin/user.conf", primary);
    if (c.program) temp.AddFile("d/GAMES/dosbox.conf", program);
    machine.options.environment.erase("QUORVANTEL_DOSBOX_CONF");
    if (c.named) {
      machine.options.environment["QUORVANTEL_DOSBOX_CONF"] = temp.AddFile("c/my dosbox", named);
    }
    // PrivateDirectory reads the first run in the list, so the earlier round's must go.
    machine.runs.clear();
    RunChild("D:\\GAMES\\KEEN.EXE", "");
    EXPECT_EQ(DosErrorCode, kDosOk);
    ASSERT_EQ(machine.runs.size(), 1u);
    const std::string scratch = PrivateDirectory();
    std::vector<std::string> arguments;
    std::string given;
    // The expected words follow the same order and name copies in the private directory, not the
    // user's files.
    for (const auto& [wanted, copy] :
         {std::pair{c.primary, "primary.conf"}, std::pair{c.program, "program.conf"},
          std::pair{c.named, "named.conf"}}) {
      if (!wanted) continue;
      arguments.insert(arguments.end(), {"-conf", scratch + "/" + copy});
    }
    arguments.insert(arguments.end(), {"-conf", scratch + "/dosbox.conf"});
    EXPECT_EQ(machine.runs[0].arguments, arguments);
    // The closing part is compared with the fake's own copy of the last file, whose contents other
    // tests spell out.
    EXPECT_EQ(Ran("given"), c.given + "== dosbox.conf\n" + Ran("conf"));
  }
}

// The emulator's output goes to a log beside its settings, never to the screen; when it gave up,
// the reason line names what it said last.
TEST_F(RunInEmulatorTest, TheEmulatorsOutputGoesToALogThatSaysWhyItGaveUp) {
  struct Case {
    std::string what;
    std::string said;  // its output and errors
    std::string end;   // how it ends
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a run that went well",
       "echo 'DOSBox version 0.74-3'\necho 'ALSA lib seq_hw.c: open failed' >&2\n",
       "",
       {}},
      {"its own error, with status 0",
       "echo 'CONFIG:Loading'\nprintf 'Exit to error: Can'\\''t init SDL No available video "
       "device\\n\\n' >&2\n",
       "",
       {"KEEN.EXE: dosbox: Exit to error: Can't init SDL No available video device"}},
      {"a failure status; blank and drawn lines say nothing",
       "echo 'MIDI:Opened device:none'\nprintf '\\033[2Jdrawn\\n   \\n'\n",
       "exit 3\n",
       {"KEEN.EXE: dosbox: MIDI:Opened device:none"}},
      {"a signal, nothing said", "", "kill -SEGV $$\n", {"KEEN.EXE: dosbox ended with status 139"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake keeps a copy of its log, which goes with the private directory.
    temp.AddProgram("bin/dosbox",
                    "#!/bin/sh\n[ \"$1\" = -printconf ] && exit 1\nfor a; do dir=${a%/*}; done\n" +
                        c.said + "cp \"$dir/dosbox.log\" \"${0%/*}/ran.log\"\n" + c.end);
    machine.runs.clear();
    machine.consoleLines.clear();
    RunChild("D:\\GAMES\\KEEN.EXE", "");
    EXPECT_EQ(DosErrorCode == kDosOk, c.lines.empty());
    EXPECT_EQ(machine.consoleLines, c.lines);
    ASSERT_EQ(machine.runs.size(), 1u);
    EXPECT_EQ(machine.runs[0].outputLog, PrivateDirectory() + "/dosbox.log");
    EXPECT_FALSE(HostFileExists(machine.runs[0].outputLog));
    if (c.what == cases[0].what) {
      EXPECT_EQ(Ran("log"), "DOSBox version 0.74-3\nALSA lib seq_hw.c: open failed\n");
    }
  }
}

// The cases take away or spoil one condition at a time and expect a single console line about it.
// An empty DISPLAY counts as none.
TEST_F(RunInEmulatorTest, WhatKeepsADosProgramFromRunningIsSaid) {
  struct Case {
    std::string what;
    std::map<std::string, std::string> environment;
    std::string program;
    std::string tail;
    std::string line;
  };
  const std::string bin = temp.Path() + "/bin";
  const std::vector<Case> cases = {
      {"no emulator on PATH",
       {{"PATH", c}, {"DISPLAY", ":99"}},
       "D:\\GAMES\\KEEN.EXE",
       "",
       "KEEN.EXE: a DOS program: install the package dosbox to run it"},
      {"no PATH",
       {{"DISPLAY", ":99"}},
       "D:\\GAMES\\KEEN.EXE",
       "",
       "KEEN.EXE: a DOS program: install the package dosbox to run it"},
      {"another emulator that is missing",
       {{"PATH", bin}, {"DISPLAY", ":99"}, {"QUORVANTEL_DOSBOX", "/opt/emu"}},
       "D:\\GAMES\\KEEN.EXE",
       "",
       "KEEN.EXE: a DOS program, and QUORVANTEL_DOSBOX names no program: /opt/emu"},
      {"no display",
       {{"PATH", bin}, {"DISPLAY", ""}},
       "D:\\GAMES\\KEEN.EXE",
       "",
       "KEEN.EXE: a DOS program; dosbox needs a display (DISPLAY, WAYLAND_DISPLAY)"},
      {"on Z:",
       {{"PATH", bin}, {"WAYLAND_DISPLAY", "wayland-0"}},
       "Z:\\TOOL.COM",
       "",
       "TOOL.COM: a DOS program on Z:, a drive dosbox keeps for itself"},
      {"an alias for a name",
       {{"PATH", bin}, {"DISPLAY", ":99"}},
       "D:\\GAMES\\LONGNA~1.EXE",
       "",
       "LONGNA~1.EXE: a DOS program needs an 8.3 host name to run in dosbox"},
      {"a settings file that is not there",
       {{"PATH", bin}, {"DISPLAY", ":99"}, {"QUORVANTEL_DOSBOX_CONF", "/opt/none.conf"}},
       "D:\\GAMES\\KEEN.EXE",
       "",
       "KEEN.EXE: QUORVANTEL_DOSBOX_CONF names no file to read: /opt/none.conf"},
      {"a redirection in the tail",
       {{"PATH", bin}, {"DISPLAY", ":99"}},
       "D:\\GAMES\\KEEN.EXE",
       "/C echo X > FDATA.BAT",
       "KEEN.EXE: the command holds < > | or a control code, which dosbox would act on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine.options.environment = c.environment;
    machine.consoleLines.clear();
    // Reset, so that the error found afterwards comes from this run.
    DosErrorCode = kDosOk;
    RunChild(c.program, c.tail);
    EXPECT_NE(DosErrorCode, kDosOk);
    EXPECT_EQ(machine.consoleLines, std::vector<std::string>{c.line});
  }
  // Checked after the loop, so it covers the whole table: a refusal comes before the emulator is
  // started.
  EXPECT_TRUE(machine.runs.empty());
}

}  // namespace
