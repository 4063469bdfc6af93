#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness/hostile_directory.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

constexpr std::string_view kSubdirectory = "sub\ndir";
constexpr std::string_view kInnerFile = "in\x1b[Hner.txt";

// A run of the program in a directory of hostile names, with every file handed to the recording
// viewer and FDATA.BAT written at every pick.
class HostileTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    files_ = FillHostileDirectory(directory_.Path());
    // There from the start, so that writing it does not move the entries after it.
    MakeHostFile(directory_.Path(), "FDATA.BAT");
    MakeHostDirectory(directory_.Path(), kSubdirectory);
    MakeHostFile(directory_.Path() + "/" + std::string(kSubdirectory), kInnerFile, "inner\n");
    MakeHostLink(directory_.Path(), "self", ".");
  }

  RunOptions Options(const std::string& moreDrives = "") {
    RunOptions run;
    run.arguments = {"#S", "LIST.COM"};
    run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + directory_.Path() + moreDrives;
    viewer_.AddTo(run);
    return run;
  }

  // Picks the entry under the bar, waits for the key prompt after the viewer and takes the list
  // of `pathTitle` back.
  testing::AssertionResult PickAndReturn(std::string_view pathTitle, int files) {
    session_->Send(xterm::kEnter);
    auto prompted = session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt");
    if (!prompted) return prompted;
    session_->Send("x");
    return WaitForListing(*session_, pathTitle, files);
  }

  testing::AssertionResult NothingLeaked() {
    auto failure = testing::AssertionFailure();
    bool failed = false;
    for (const std::string& root :
         {directory_.Path(), viewer_.Path(), std::filesystem::current_path().string()}) {
      for (const std::string& found : EntriesNamed(root, "PWNED")) {
        failure << "a name was run as a command: " << found << "\n";
        failed = true;
      }
    }
    const std::vector<std::string> strays = StrayTerminalBytes(session_->RawOutput());
    for (const std::string& stray : strays) {
      failure << "stray byte " << stray << "\n";
      failed = true;
    }
    if (!failed) return testing::AssertionSuccess();
    return failure << Escaped(session_->RawOutput());
  }

  std::vector<HostileFile> files_;
  RecordingViewer viewer_;
};

TEST_F(HostileTest, EveryFileReachesTheViewerAsItsOwnHostFile) {
  ASSERT_TRUE(RunToList(Options()));
  const int fileCount = static_cast<int>(files_.size()) + 1;  // FDATA.BAT too
  ASSERT_TRUE(ListingShown(*session_, "D:\\*.*", fileCount)) << session_->ScreenDump();
  const std::vector<std::string> names = ShortViewNames(*session_);
  // The directories first: the link to itself and the subdirectory; no link loop, broken link or
  // FIFO, which are system entries the shell does not ask for.
  ASSERT_EQ(names.size(), files_.size() + 3) << session_->ScreenDump();
  EXPECT_EQ(names[0], "self");
  EXPECT_EQ(names[1], "SUB_DI~1");

  std::map<std::string, std::string> reached;  // host name -> DOS name
  for (std::size_t index = 2; index < names.size(); ++index) {
    const std::string& dosName = names[index];
    if (dosName == "FDATA.BAT") continue;
    SCOPED_TRACE(dosName);
    ASSERT_TRUE(MoveBarTo(*session_, dosName));
    ASSERT_TRUE(PickAndReturn("D:\\*.*", fileCount));

    const std::vector<RecordingViewer::Record> records = viewer_.TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].argumentCount, 1);
    const std::string prefix = directory_.Path() + "/";
    ASSERT_EQ(records[0].argument.rfind(prefix, 0), 0u) << Escaped(records[0].argument);
    const std::string hostName = records[0].argument.substr(prefix.size());
    auto file = std::find_if(files_.begin(), files_.end(),
                             [&](const HostileFile& f) { return f.hostName == hostName; });
    ASSERT_NE(file, files_.end()) << "no such file: " << Escaped(hostName);
    EXPECT_EQ(records[0].content, file->content) << Escaped(hostName);
    EXPECT_TRUE(reached.emplace(hostName, dosName).second)
        << Escaped(hostName) << " was reached before as " << reached[hostName];
    EXPECT_EQ(directory_.Contents("FDATA.BAT"), FdataFor(dosName));
  }
  EXPECT_EQ(reached.size(), files_.size());
  // Case twins get aliases in the order of their host names.
  EXPECT_EQ(reached["A.TXT"], "A~1.TXT");
  EXPECT_EQ(reached["a.txt"], "A~2.TXT");
  EXPECT_EQ(reached["$(id)"], "$(id)");
  EXPECT_EQ(reached["%PATH%"], "%PATH%");

  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(NothingLeaked());
  EXPECT_TRUE(TerminalAsFound(*session_));
}

TEST_F(HostileTest, DirectoryWithANewlineIsEnteredAndLeft) {
  ASSERT_TRUE(RunToList(Options()));
  ASSERT_TRUE(MoveBarTo(*session_, "SUB_DI~1"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\SUB_DI~1\\*.*", 1));
  EXPECT_EQ(ShortViewNames(*session_), (std::vector<std::string>{"..", "IN__HN~1.TXT"}));

  ASSERT_TRUE(MoveBarTo(*session_, "IN__HN~1.TXT"));
  ASSERT_TRUE(PickAndReturn("D:\\SUB_DI~1\\*.*", 1));
  const std::vector<RecordingViewer::Record> records = viewer_.TakeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].argument,
            directory_.Path() + "/" + std::string(kSubdirectory) + "/" + std::string(kInnerFile));
  EXPECT_EQ(records[0].content, "inner\n");
  // FDATA.BAT lands where the program was started, not in the directory listed.
  EXPECT_EQ(directory_.Contents("FDATA.BAT"), FdataFor("IN__HN~1.TXT"));

  session_->Send("p");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", static_cast<int>(files_.size()) + 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(NothingLeaked());
  EXPECT_TRUE(TerminalAsFound(*session_));
}

TEST_F(HostileTest, LinkToItselfIsEnteredUntilThePathWouldNotFit) {
  // The title shows a path whole, or the end of one that does not fit behind the cut mark.
  auto titleShown = [&](int levels) {
    std::string path = "D:\\";
    for (int level = 1; level <= levels; ++level) path += "self\\";
    path += "*.*";
    if (path.size() <= 69)
      return session_->Text(7, 5, 69) == path + std::string(69 - path.size(), ' ');
    return session_->Text(7, 5, 68) == "\u25c4" + path.substr(path.size() - 67);
  };
  // Without a letter left for a drive of its own the path grows while it fits.
  ASSERT_TRUE(RunToList(Options(NoLetterLeft(directory_.Path()))));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\self\\*.*", static_cast<int>(files_.size()) + 1));

  // Each level adds five characters: fifteen leave room for a mask in the search's 79 (the
  // fifteenth's *.* cut to *), and the path of a sixteenth would not fit in 80.
  for (int level = 2; level <= 15; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_TRUE(MoveBarTo(*session_, "self"));
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(session_->WaitFor(
        [&] {
          const std::vector<std::string> names = ShortViewNames(*session_);
          return titleShown(level) && FindBar(*session_) == ShortViewBar(6, 8, "..") &&
                 std::find(names.begin(), names.end(), "self") != names.end();
        },
        "the list of level " + std::to_string(level)))
        << session_->ScreenDump();
  }
  ASSERT_TRUE(MoveBarTo(*session_, "self"));
  const long bells = Bells(*session_);
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return Bells(*session_) > bells; }, "the bell"));
  ASSERT_TRUE(session_->Running()) << session_->ScreenDump();
  EXPECT_TRUE(titleShown(15)) << session_->ScreenDump();

  // P leads back level by level to the root.
  session_->Send(std::string(15, 'p'));
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", static_cast<int>(files_.size()) + 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(NothingLeaked());
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// A directory the user may not read. Root reads every directory, so the program then runs as
// nobody where the host allows it; otherwise the check is only that nothing breaks.
TEST_F(HostileTest, UnreadableDirectoryListsOnlyTheWayBack) {
  MakeHostDirectory(directory_.Path(), "locked");
  MakeHostFile(directory_.Path() + "/locked", "SECRET.TXT", "secret\n");
  chmod((directory_.Path() + "/locked").c_str(), 0);
  SessionOptions options = QuorvantelOptions(directory_.Path(), Options());
  const bool unprivileged = geteuid() != 0 || RunAsNobody(options, {directory_.Path()});
  session_ = std::make_unique<TerminalSession>(options);
  ASSERT_TRUE(session_->Start());
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", static_cast<int>(files_.size()) + 1));
  ASSERT_TRUE(MoveBarTo(*session_, "locked"));
  session_->Send(xterm::kEnter);
  if (unprivileged) {
    ASSERT_TRUE(session_->WaitFor(
        [&] { return ShortViewNames(*session_) == std::vector<std::string>{".."}; },
        "the locked directory listing only .."));
    EXPECT_EQ(session_->Text(7, 5, 16), "D:\\locked\\*.*   ");
  } else {
    ASSERT_TRUE(WaitForListing(*session_, "D:\\locked\\*.*", 1));
  }
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", static_cast<int>(files_.size()) + 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(NothingLeaked());
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// A directory that cannot be read lists its way back and says why on the window's bottom line:
// entered (chmod 000), or where the run starts (chmod 311, passable but not readable).
using UnreadableTest = QuorvantelTest;

TEST_F(UnreadableTest, TheListSaysTheDirectoryCouldNotBeRead) {
  const std::string note = " Cannot read this directory: permission denied ";
  struct Case {
    const char* name;
    mode_t mode;
    bool entered;
  };
  for (const Case& c : {Case{"entered", 0, true}, Case{"started in", 0311, false}}) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const std::string locked = scratch.AddDirectory("LOCKED");
    scratch.AddFile("LOCKED/SECRET.TXT");
    RunOptions run;
    run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + scratch.Path();
    SessionOptions options = QuorvantelOptions(c.entered ? scratch.Path() : locked, run);
    chmod(locked.c_str(), c.mode);
    // Root reads every directory.
    if (geteuid() == 0 && !RunAsNobody(options, {scratch.Path()})) {
      GTEST_SKIP() << "runs as root, and setpriv cannot run it as nobody: root reads every "
                      "directory";
    }
    TerminalSession session(options);
    ASSERT_TRUE(session.Start());
    if (c.entered) {
      ASSERT_TRUE(WaitForListing(session, "D:\\*.*", 0));
      session.Send(xterm::kEnter);
    }
    ASSERT_TRUE(WaitForListing(session, "D:\\LOCKED\\*.*", 0));
    EXPECT_EQ(ShortViewNames(session), std::vector<std::string>{".."});
    EXPECT_EQ(session.Text(7, 23, static_cast<int>(note.size())), note) << session.ScreenDump();
    // The way back lists the parent, whole and without the note.
    session.Send(xterm::kEnter);
    ASSERT_TRUE(WaitForListing(session, "D:\\*.*", 0));
    EXPECT_EQ(session.Text(7, 23, static_cast<int>(note.size())).find("Cannot"), std::string::npos);
    ASSERT_TRUE(QuitToFarewell(session));
    EXPECT_EQ(session.WaitExit(), ExitStatus::Exited(1));
    chmod(locked.c_str(), 0755);
  }
}

// More entries than a heap of 64,000 bytes holds, the DOS program's.
constexpr int kManyEntries = 5000;
constexpr std::string_view kSmallHeap = "64000";

void FillWithFiles(const std::string& directory, int count) {
  for (int n = 1; n <= count; ++n) {
    MakeHostFile(directory, "F" + std::to_string(10000 + n) + ".TXT");
  }
}

int MatchingFilesShown(const TerminalSession& session) {
  return std::atoi(session.Text(23, 6, 6).c_str());
}

// The window's bottom line holds no note.
bool BottomLineBare(const TerminalSession& session) {
  std::string line = "\u2514";
  for (int col = 6; col <= 75; ++col) line += "\u2500";
  return session.Text(5, 23, 72) == line + "\u2518";
}

using ManyEntriesTest = QuorvantelTest;

TEST_F(ManyEntriesTest, TwoThousandEntriesListWithTheDefaultHeap) {
  FillWithFiles(directory_.Path(), 2000);
  ASSERT_TRUE(Run());
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 2000));
  EXPECT_TRUE(BottomLineBare(*session_)) << session_->ScreenDump();
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
}

// A run whose heap holds no entry of its first listing says farewell, then why on standard error.
TEST_F(ManyEntriesTest, TooLittleMemoryForOneEntryEndsWithWhyAndStatus2) {
  struct Case {
    std::string_view heap;
    int files;
    std::string message;
  };
  // A heap of 5,000 bytes holds the shell's copy of the screen, not the picker's; one of 8,100
  // holds both, but not the room a listing leaves free beside two entries.
  const std::vector<Case> cases = {
      {"8100", kManyEntries,
       "quorvantel: too little memory to list D:\\*.* (5000 entries): QUORVANTEL_HEAP=173000 "
       "would list them\n"},
      {"5000", 1,
       "quorvantel: too little memory to list D:\\*.* (1 entry): QUORVANTEL_HEAP=13000 would "
       "list them\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heap);
    ScratchDirectory directory;
    FillWithFiles(directory.Path(), c.files);
    ErrorFile errors;
    RunOptions run;
    run.setEnvironment["QUORVANTEL_HEAP"] = std::string(c.heap);
    run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + directory.Path();
    run.standardError = errors.Descriptor();
    TerminalSession session(QuorvantelOptions(directory.Path(), run));
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitFor([&] { return FarewellShown(session); }, "the farewell"));
    EXPECT_EQ(session.WaitExit(), ExitStatus::Exited(2));
    EXPECT_EQ(errors.Text(), c.message);
    EXPECT_TRUE(TerminalAsFound(session));
  }
}

TEST_F(ManyEntriesTest, LaterListingTooBigIsShortenedAndSaysSo) {
  MakeHostDirectory(directory_.Path(), "BIG");
  FillWithFiles(directory_.Path() + "/BIG", kManyEntries);
  MakeHostFile(directory_.Path(), "SMALL.TXT");
  RecordingViewer viewer;
  ErrorFile errors;
  RunOptions run;
  run.arguments = {"LIST.COM"};
  run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + directory_.Path();
  run.setEnvironment["QUORVANTEL_HEAP"] = std::string(kSmallHeap);
  run.standardError = errors.Descriptor();
  viewer.AddTo(run);
  ASSERT_TRUE(RunToList(run));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return session_->Text(7, 5, 11) == "D:\\BIG\\*.* "; },
                                "the list of D:\\BIG\\"));
  ASSERT_TRUE(session_->WaitForIdle());
  const int shown = MatchingFilesShown(*session_);
  EXPECT_GT(shown, 100) << session_->ScreenDump();
  EXPECT_LT(shown, kManyEntries) << session_->ScreenDump();
  // The bottom line of the window says the list is not whole: ".." is listed too.
  const std::string note = " Too little memory: " + std::to_string(shown + 1) + " of " +
                           std::to_string(kManyEntries + 1) + " entries listed ";
  EXPECT_EQ(session_->Text(7, 23, static_cast<int>(note.size())), note) << session_->ScreenDump();

  // A listing after the shortened one is whole again, and has no note.
  session_->Send("p");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 1));
  EXPECT_EQ(ShortViewNames(*session_), (std::vector<std::string>{"BIG", "SMALL.TXT"}));
  EXPECT_TRUE(BottomLineBare(*session_)) << session_->ScreenDump();

  // The last entry that fitted is a file like any other.
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\BIG\\*.*", shown));
  session_->Send(xterm::kCtrlEnd);
  ASSERT_TRUE(session_->WaitForIdle());
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  const std::vector<RecordingViewer::Record> records = viewer.TakeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].argument.rfind(directory_.Path() + "/BIG/F1", 0), 0u) << records[0].argument;

  // The next pass lists that directory first, cut short as before.
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\BIG\\*.*", shown));
  EXPECT_EQ(session_->Text(7, 23, static_cast<int>(note.size())), note) << session_->ScreenDump();
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_EQ(errors.Text(), "");
}

// 2,000 files in a heap of 20,000 bytes, listed as the first directory or entered: what fits is
// listed with the note, and the drive and mask box opens over it; Escape there closes the box
// alone.
TEST_F(ManyEntriesTest, AListingCutShortKeepsTheDriveAndMaskBox) {
  constexpr int kFiles = 2000;
  for (const bool entered : {false, true}) {
    SCOPED_TRACE(entered ? "entered" : "started in");
    ScratchDirectory scratch;
    const std::string big = entered ? scratch.Path() + "/BIG" : scratch.Path();
    if (entered) MakeHostDirectory(scratch.Path(), "BIG");
    FillWithFiles(big, kFiles);
    RunOptions run;
    run.setEnvironment["QUORVANTEL_HEAP"] = "20000";
    run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + scratch.Path();
    TerminalSession session(QuorvantelOptions(scratch.Path(), run));
    ASSERT_TRUE(session.Start());
    const std::string title = entered ? "D:\\BIG\\*.*" : "D:\\*.*";
    if (entered) {
      ASSERT_TRUE(WaitForListing(session, "D:\\*.*", 0));
      session.Send(xterm::kEnter);
    }
    ASSERT_TRUE(session.WaitForText(7, 5, title));
    ASSERT_TRUE(session.WaitForIdle());
    const int shown = MatchingFilesShown(session);
    EXPECT_GT(shown, 100) << session.ScreenDump();
    const int dots = entered ? 1 : 0;
    const std::string note = " Too little memory: " + std::to_string(shown + dots) + " of " +
                             std::to_string(kFiles + dots) + " entries listed ";
    EXPECT_EQ(session.Text(7, 23, static_cast<int>(note.size())), note) << session.ScreenDump();
    const std::string firstRow = session.RowText(8);

    session.Send("d");
    ASSERT_TRUE(session.WaitFor([&] { return DialogShown(session); }, "the drive and mask box"));
    session.Send("\x1b");
    ASSERT_TRUE(session.WaitFor([&] { return !DialogShown(session); }, "the box closed"));
    ASSERT_TRUE(session.WaitForIdle());
    EXPECT_TRUE(session.Running());
    EXPECT_EQ(session.RowText(8), firstRow) << session.ScreenDump();
    EXPECT_EQ(session.Text(7, 23, static_cast<int>(note.size())), note) << session.ScreenDump();
    ASSERT_TRUE(QuitToFarewell(session));
    EXPECT_EQ(session.WaitExit(), ExitStatus::Exited(1));
  }
}

}  // namespace
}  // namespace e2e
