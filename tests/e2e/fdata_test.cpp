#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

// A file system of one page at `path`, filled to the last byte, for as long as the object lives;
// `reason` says why there is none when it could not be made.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& path) : path_(path) {
    std::filesystem::create_directory(path_);
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=4k,mode=0755") != 0) {
      reason_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~FullFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;

  // Fills what is left, after the files the test wants there.
  bool Fill() {
    std::ofstream filler(path_ + "/FILLER.DAT", std::ios::binary);
    const std::string block(512, 'f');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
      filler.flush();
    }
    filler.close();
    std::ofstream probe(path_ + "/PROBE.DAT", std::ios::binary);
    probe << 'x';
    probe.close();
    const bool full = !probe.good() || std::filesystem::file_size(path_ + "/PROBE.DAT") == 0;
    std::filesystem::remove(path_ + "/PROBE.DAT");
    return full;
  }

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string reason_;
};

class FdataTest : public QuorvantelTest {
 protected:
  RunOptions FdataOnly(const std::string& drive) const {
    return {.arguments = {"*.TXT", "#F"}, .setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + drive}}};
  }

  // Picks README.TXT, the last entry, in column `col`, and waits for the interpreter's message
  // and the prompt under it; a key then ends the run.
  testing::AssertionResult PickAndSeeTheMessage(int col, const std::string& message) {
    session_->Send(xterm::kCtrlEnd);
    auto moved = WaitForBar(*session_, ShortViewBar(col, 8, "README.TXT"));
    if (!moved) return moved;
    session_->Send(xterm::kEnter);
    auto shown = session_->WaitFor(
        [&] {
          return KeyPromptShown(*session_) &&
                 session_->Text(1, 1, static_cast<int>(message.size())) == message;
        },
        "the interpreter's message above the key prompt");
    if (!shown) return shown;
    session_->Send("x");
    return session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell");
  }
};

// A link planted as FDATA.BAT is not written through: the file it names keeps its contents, a
// dangling one creates nothing, and the run ends with status 2.
TEST_F(FdataTest, ALinkInPlaceOfFdataIsNeverFollowed) {
  struct Case {
    std::string why;
    std::string target;  // in OTHER
  };
  const std::vector<Case> cases = {
      {"a link to a file", "VICTIM.TXT"},
      {"a dangling link", "CREATED.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDirectory directory;
    directory.AddDirectory("OTHER");
    directory.AddFile("OTHER/VICTIM.TXT", "precious\n");
    directory.AddFile("README.TXT", "read me\n");
    directory.AddLink("FDATA.BAT", directory.Path() + "/OTHER/" + c.target);
    session_ = std::make_unique<TerminalSession>(
        QuorvantelOptions(directory.Path(), FdataOnly(directory.Path())));
    ASSERT_TRUE(session_->Start());
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 1));

    ASSERT_TRUE(PickAndSeeTheMessage(
        20, "COMMAND.COM: FDATA.BAT is a symbolic link: not written (DOS error 5)"));
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(2));
    EXPECT_TRUE(TerminalAsFound(*session_));
    EXPECT_EQ(directory.Contents("OTHER/VICTIM.TXT"), "precious\n");
    EXPECT_FALSE(directory.Contents("OTHER/CREATED.TXT"));
    EXPECT_FALSE(directory.Contents("FDATA.BAT"));
  }
}

TEST_F(FdataTest, AFullDiskLeavesNoFdataAndEndsWithStatusTwo) {
  const std::string work = directory_.Path() + "/FULL";
  FullFileSystem full(work);
  if (!full.mounted()) GTEST_SKIP() << full.reason();
  directory_.AddFile("FULL/README.TXT", "read me\n");
  ASSERT_TRUE(full.Fill()) << "the file system still takes a byte";

  session_ = std::make_unique<TerminalSession>(QuorvantelOptions(work, FdataOnly(work)));
  ASSERT_TRUE(session_->Start());
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 1));
  ASSERT_TRUE(PickAndSeeTheMessage(
      6, "COMMAND.COM: cannot write FDATA.BAT: No space left on device (DOS error 39)"));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(2));
  EXPECT_TRUE(TerminalAsFound(*session_));
  EXPECT_FALSE(directory_.Contents("FULL/FDATA.BAT"));
}

// The directory the program was started in is deleted during the run: FDATA.BAT goes nowhere
// else (not to the root), and the run ends as any failed FDATA.BAT does.
TEST_F(FdataTest, AStartDirectoryThatIsGoneGetsNoFdataAnywhere) {
  if (std::filesystem::exists("/FDATA.BAT")) {
    GTEST_SKIP() << "a /FDATA.BAT is there already: one written by the run could not be told";
  }
  directory_.AddDirectory("START");
  directory_.AddFile("README.TXT", "read me\n");
  session_ = std::make_unique<TerminalSession>(
      QuorvantelOptions(directory_.Path() + "/START", FdataOnly(directory_.Path())));
  ASSERT_TRUE(session_->Start());
  ASSERT_TRUE(WaitForListing(*session_, "D:\\START\\*.TXT", 0));
  session_->Send(xterm::kEnter);  // on ..
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 1));
  std::filesystem::remove(directory_.Path() + "/START");

  ASSERT_TRUE(PickAndSeeTheMessage(
      20, "COMMAND.COM: cannot write FDATA.BAT: no such directory or bad file name"));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(2));
  EXPECT_TRUE(TerminalAsFound(*session_));
  EXPECT_FALSE(directory_.Contents("FDATA.BAT"));
  EXPECT_FALSE(std::filesystem::exists("/FDATA.BAT"));
}

// With space, the same pick writes both lines and ends as always.
TEST_F(FdataTest, AWrittenFdataEndsWithStatusOne) {
  directory_.AddFile("README.TXT", "read me\n");
  ASSERT_TRUE(Run(FdataOnly(directory_.Path())));
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 1));
  session_->Send(xterm::kCtrlEnd);
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(6, 8, "README.TXT")));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_EQ(directory_.Contents("FDATA.BAT"), "SET NAME=README \r\nSET FULLNAME=README.TXT \r\n");
}

}  // namespace
}  // namespace e2e
