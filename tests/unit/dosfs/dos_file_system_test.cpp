#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "dosfs/dos_file_system.h"
#include "dosfs/dos_names.h"
#include "dosfs/dos_stamp.h"
#include "support/host_helpers.h"
#include "support/test_program.h"

namespace {

namespace stdfs = std::filesystem;

// GoogleTest makes a new fixture object for each test, so the directory, the drive map and the
// aliases given out never carry over from one test to the next.
class DosFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reachable for the unprivileged children of some tests.
    chmod(temp.Path().c_str(), 0755);
    fs.MapDrive('C', temp.Path());
  }

  // Joins text only and does not look at the disk, so it also serves for files still to be made
  // and for names a lookup is expected to return.
  std::string Host(const std::string& relative) const { return temp.Path() + "/" + relative; }

  // Drops the error code, so an empty result may mean no match or a failed search; tests that must
  // tell these apart call Search themselves. The order is the search's own.
  std::vector<std::string> Names(const std::string& pathWithMask, std::uint8_t attr) const {
    std::uint16_t error = 0;
    std::vector<std::string> names;
    for (const auto& result : fs.Search(pathWithMask, attr, error)) names.push_back(result.name);
    return names;
  }

  // Declared before the file system and so destroyed after it: the mapped directory exists for as
  // long as fs does.
  ScratchDirectory temp;
  DosFileSystem fs;
};

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

TEST_F(DosFileSystemTest, ResolvesDosPathsThroughDosNames) {
  temp.AddFile("WORK/README.TXT", "readme");
  temp.AddFile("WORK/Notes.txt", "notes");
  temp.AddFile("WORK/long file name.text", "long");
  temp.AddFile("WORK/Sub Dir/inner.txt", "inner");
  // The cases without a drive or a leading backslash, and C:README.TXT, start from here.
  ASSERT_TRUE(fs.SetCurrentDirectory("C:\\WORK"));
  struct Case {
    std::string dos;
    std::string host;  // relative to the drive's root; empty with an error
    std::uint16_t error;
  };
  // No listing comes first, so the lookup itself must work out aliases: "long file name.text"
  // loses its spaces, keeps LONGFI, gains ~1 and has its extension cut to TEX. A missing last name
  // gives 2, a missing directory or a file used as one gives 3, and a drive that is unmapped or no
  // letter gives 15. The long name written out is not accepted, even without its spaces.
  const std::vector<Case> cases = {
      {"C:\\WORK\\README.TXT", "WORK/README.TXT", 0},
      {"c:\\work\\readme.txt", "WORK/README.TXT", 0},
      {"C:\\WORK\\NOTES.TXT", "WORK/Notes.txt", 0},
      {"C:\\WORK\\LONGFI~1.TEX", "WORK/long file name.text", 0},
      {"C:\\WORK\\subdir~1\\INNER.TXT", "WORK/Sub Dir/inner.txt", 0},
      {"C:/WORK/README.TXT", "WORK/README.TXT", 0},
      {"C:\\..\\WORK\\.\\README.TXT", "WORK/README.TXT", 0},  // ".." stops at the root
      {"C:\\WORK\\..\\..\\..\\WORK", "WORK", 0},
      {"C:\\", "", 0},
      {"C:\\WORK\\", "WORK", 0},
      {"README.TXT", "WORK/README.TXT", 0},
      {"C:README.TXT", "WORK/README.TXT", 0},
      {"..\\WORK\\Notes.txt", "WORK/Notes.txt", 0},
      {"\\WORK", "WORK", 0},
      {"C:\\WORK\\NOSUCH.TXT", "", 2},
      {"C:\\NOSUCH\\X.TXT", "", 3},
      {"C:\\WORK\\README.TXT\\X", "", 3},
      {"C:\\WORK\\LONGFILENAME.TEXT", "", 2},
      {"Q:\\X", "", 15},
      {"1:\\X", "", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    // No case expects 99, so a lookup that leaves the error unset fails the comparison.
    std::uint16_t error = 99;
    const auto host = fs.HostPath(c.dos, error);
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      // Must stop the test here, since the next line dereferences the result.
      ASSERT_TRUE(host);
      // As paths, doubled slashes make no difference but a trailing one does, which is why the
      // drive's root is taken from temp.Path() and not from Host("").
      EXPECT_EQ(stdfs::path(*host), stdfs::path(c.host.empty() ? temp.Path() : Host(c.host)));
    } else {
      EXPECT_FALSE(host);
    }
  }
}

TEST_F(DosFileSystemTest, EveryAliasLeadsBackToItsHostFile) {
  // These names clash with each other or cannot stand in DOS as they are: case twins, a leading
  // dot, control characters, separators, wildcards, bytes outside ASCII, long extensions. The last
  // is 251 + 4 = 255 bytes, the usual limit of a Linux file name. One literal is split because a
  // hex escape would otherwise take the following b as another digit.
  const std::vector<std::string> names = {
      "longfilename.txt",
      "longfilename2.txt",
      "README.TXT",
      "readme.txt",
      ".bashrc",
      "a\nb",
      "a\x1b"
      "b",
      "a\\b",
      "a:b",
      "a*b",
      "a\xff.txt",
      "caf\xc3\xa9.txt",
      "x.html",
      "a.b.c",
      "$(touch X)",
      std::string(251, 'n') + ".txt",
  };
  // Each file holds its own index in names, so reading a file through its alias tells which host
  // name it should have been.
  for (std::size_t i = 0; i < names.size(); ++i)
    temp.AddFile("NAMES/" + names[i], std::to_string(i));
  std::uint16_t error = 0;
  // The hidden bit is needed for .bashrc, which a plain search leaves out; without it the counts
  // would differ.
  const auto results = fs.Search("C:\\NAMES\\*.*", kAttrHidden, error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(results.size(), names.size());
  std::unordered_set<std::string> contents;
  for (const auto& result : results) {
    if (result.name == "." || result.name == "..") continue;
    SCOPED_TRACE(result.name);
    // Eight characters, a dot and three more are the longest DOS name.
    EXPECT_LE(result.name.size(), 12u);
    const auto host = fs.HostPath("C:\\NAMES\\" + result.name, error);
    ASSERT_TRUE(host);
    const std::string content = ReadHostFile(*host);
    EXPECT_EQ(*host, Host("NAMES/" + names[std::stoul(content)]));
    contents.insert(content);
  }
  // Two aliases leading to one file would add the same content twice and leave the set smaller
  // than the list.
  EXPECT_EQ(contents.size(), names.size());
}

// Adds one directory with an entry of each kind a listing must classify: plain and dotted files
// and directories, a link to a directory, links that cannot be resolved, and a pipe.
class SearchTest : public DosFileSystemTest {
 protected:
  void SetUp() override {
    DosFileSystemTest::SetUp();
    temp.AddFile("ALL/b.txt", "bb");
    temp.AddFile("ALL/A.TXT", "a");
    temp.AddFile("ALL/.hidden", "h");
    temp.AddDirectory("ALL/sub");
    temp.AddDirectory("ALL/.git");
    // A link's target is relative to the directory holding the link, so this one leads to ALL/sub.
    stdfs::create_directory_symlink("sub", Host("ALL/linkdir"));
    stdfs::create_symlink("nowhere", Host("ALL/broken"));
    // It names itself, so following it ends in an error and not in a missing file as with broken.
    stdfs::create_symlink("loop", Host("ALL/loop"));
    // A plain open of a pipe for reading blocks until a writer comes, so a search that opened its
    // entries this way would hang here.
    ASSERT_EQ(mkfifo(Host("ALL/pipe").c_str(), 0644), 0);
  }
};

// The order ignores case and goes by the alias, not the host name: .git is sorted as GIT~1,
// between broken and HIDDEN~1, though its dot would put it first on the host.
TEST_F(SearchTest, DotsComeFirstThenEntriesByDosNameWithTheirAttributes) {
  std::uint16_t error = 99;
  const auto results = fs.Search("C:\\ALL\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory, error);
  EXPECT_EQ(error, 0);
  std::string listed;
  for (const auto& r : results) {
    char line[40];
    std::snprintf(line, sizeof line, "%s:%02X:%d ", r.name.c_str(), r.attributes, r.size);
    listed += line;
  }
  // The middle field is hexadecimal: 10 directory, 20 archive, 02 hidden, 04 system. So .git is 10
  // + 02 = 12 and .hidden is 20 + 02 = 22. Links that lead nowhere and the pipe count as system
  // entries of size 0, while the link to a directory shows as a directory.
  EXPECT_EQ(listed,
            ".:10:0 ..:10:0 A.TXT:20:1 b.txt:20:2 broken:04:0 GIT~1:12:0 HIDDEN~1:22:1 "
            "linkdir:10:0 loop:04:0 pipe:04:0 sub:10:0 ");
}

TEST_F(SearchTest, AttributesFilterAsOnDos) {
  struct Case {
    std::uint8_t attr;
    std::string names;
  };
  // Plain files show whatever is asked; hidden, system and directory bits each let in further
  // entries, while read-only and archive add nothing. An entry needs all its special bits granted:
  // GIT~1 is a hidden directory, so it is missing with the directory bit alone and appears only
  // with both.
  const std::vector<Case> cases = {
      {0x00, "A.TXT b.txt"},
      {kAttrReadOnly | kAttrArchive, "A.TXT b.txt"},
      {kAttrHidden, "A.TXT b.txt HIDDEN~1"},
      {kAttrSystem, "A.TXT b.txt broken loop pipe"},
      {kAttrDirectory, ". .. A.TXT b.txt linkdir sub"},
      {kAttrDirectory | kAttrHidden, ". .. A.TXT b.txt GIT~1 HIDDEN~1 linkdir sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    EXPECT_EQ(Joined(Names("C:\\ALL\\*.*", c.attr)), c.names);
  }
}

TEST_F(SearchTest, MasksSelectEntriesAndDots) {
  struct Case {
    std::string path;
    std::string names;
  };
  // A mask without a dot takes only names without an extension, so * leaves out A.TXT but keeps
  // the two dot entries, which S* does not match. HIDDEN~1 and GIT~1 are absent throughout because
  // the search does not ask for hidden entries.
  const std::vector<Case> cases = {
      {"C:\\ALL\\*.TXT", "A.TXT b.txt"},
      {"C:\\all\\?.txt", "A.TXT b.txt"},
      {"C:\\ALL\\*", ". .. broken linkdir loop pipe sub"},
      {"C:\\ALL\\S*", "sub"},
      {"C:\\*.*", "ALL"},  // a root has no way back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Joined(Names(c.path, kAttrSystem | kAttrDirectory)), c.names);
  }
}

TEST_F(SearchTest, ErrorsOfASearch) {
  struct Case {
    std::string path;
    std::uint16_t error;
  };
  // A directory that can be reached but yields no match, or a path with no mask, gives "no more
  // files". A file, a looping link or a dangling link in the place of a directory counts as a path
  // that was not found.
  const std::vector<Case> cases = {
      {"C:\\ALL\\*.DOC", kDosNoMoreFiles},
      {"C:\\ALL\\", kDosNoMoreFiles},
      {"C:\\NOSUCH\\*.*", kDosPathNotFound},
      {"C:\\ALL\\A.TXT\\*.*", kDosPathNotFound},
      {"C:\\ALL\\LOOP\\*.*", kDosPathNotFound},
      {"C:\\ALL\\BROKEN\\*.*", kDosPathNotFound},
      {"Q:\\*.*", kDosInvalidDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::uint16_t error = 0;
    // Even with the directory bit set nothing may come back, so the dot entries must not slip into
    // a failed or unmatched search.
    EXPECT_TRUE(fs.Search(c.path, kAttrDirectory, error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(DosFileSystemTest, SizesAndStampsOfEntries) {
  temp.AddFile("S/small.txt", "12345");
  temp.AddDirectory("S/dir");
  { std::ofstream big(Host("S/big.dat")); }
  // Sparse: larger than the signed 32-bit size field without taking the space.
  ASSERT_EQ(truncate(Host("S/big.dat").c_str(), 3LL << 30), 0);
  // Made before the times are set below; the call there changes the target only, so the link's own
  // time stays that of the test run.
  stdfs::create_symlink("small.txt", Host("S/link.txt"));
  const std::time_t modified = 1000000000;  // 2001
  // The first entry is the access time, the second the modification time. They lie 5000 seconds
  // apart, so a stamp taken from the wrong one would not match.
  const timespec times[2] = {{modified + 5000, 0}, {modified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("S/small.txt").c_str(), times, 0), 0);

  std::uint16_t error = 0;
  const auto results = fs.Search("C:\\S\\*.*", kAttrDirectory, error);
  std::map<std::string, DosSearchResult> byName;
  for (const auto& r : results) byName[r.name] = r;
  // 3 << 30 is 3221225472, above the largest signed 32-bit value of 2147483647, so the size is
  // held at that maximum and does not turn negative.
  EXPECT_EQ(byName["big.dat"].size, INT32_MAX);
  EXPECT_EQ(byName["small.txt"].size, 5);
  EXPECT_EQ(byName["dir"].size, 0);
  EXPECT_EQ(byName["small.txt"].stamp, PackStamp(modified));
  // A link shows what it points to.
  EXPECT_EQ(byName["link.txt"].size, 5);
  // A stamp read from the link itself would be the present time, not the 2001 of its target.
  EXPECT_EQ(byName["link.txt"].stamp, PackStamp(modified));
  EXPECT_EQ(byName["link.txt"].attributes, kAttrArchive);
}

TEST_F(DosFileSystemTest, PermissionsAsAUserSeesThem) {
  temp.AddFile("P/locked/inner.txt", "x");
  temp.AddFile("P/ro.txt", "r");
  temp.AddDirectory("P/rodir");
  temp.AddFile("P/rw.txt", "w");
  chmod(Host("P").c_str(), 0777);
  chmod(Host("P/rw.txt").c_str(), 0666);
  chmod(Host("P/ro.txt").c_str(), 0444);
  chmod(Host("P/rodir").c_str(), 0555);
  // Closed only after inner.txt was put in, since without root nothing could be created there
  // afterwards.
  chmod(Host("P/locked").c_str(), 0);
  temp.AddFile("P/passonly/inner.txt", "i");
  // Execute permission without read lets a process pass through to a name it knows but not list
  // the names.
  chmod(Host("P/passonly").c_str(), 0111);
  // The findings come back as one string and are compared outside, because this part runs in an
  // unprivileged child and a failed expectation there would not reach this test.
  const std::string seen = AsUnprivileged([&] {
    std::string text;
    std::uint16_t error = 0;
    for (const auto& r : fs.Search("C:\\P\\*.*", kAttrDirectory, error)) {
      char item[32];
      std::snprintf(item, sizeof item, "%s:%02X ", r.name.c_str(), r.attributes);
      text += item;
    }
    text += "| ";
    // An unreadable directory still has its way back.
    for (const auto& r : fs.Search("C:\\P\\LOCKED\\*.*", kAttrDirectory, error)) {
      text += r.name + " ";
    }
    text += "error " + std::to_string(error) + " | ";
    // Without the directory bit the dot entries drop out, so the closed directory yields "no more
    // files" (18) and not a path error.
    fs.Search("C:\\P\\LOCKED\\*.TXT", 0, error);
    text += "error " + std::to_string(error) + " | ";
    // Through a directory that may be passed but not read, only the exact name leads on.
    text += fs.HostPath("C:\\P\\PASSONLY\\inner.txt", error).value_or("none") + " ";
    // Matching another spelling needs the list of names, which this directory does not give; the
    // exact spelling above can be tried directly on the host.
    text += fs.HostPath("C:\\P\\PASSONLY\\INNER.TXT", error).value_or("none");
    return text;
  });
  // Bit 01 marks what the child may not write: locked, passonly and rodir are 10 + 01 = 11, ro.txt
  // is 20 + 01 = 21, and rw.txt with mode 0666 stays 20.
  EXPECT_EQ(seen,
            ".:10 ..:10 locked:11 passonly:11 ro.txt:21 rodir:11 rw.txt:20 | . .. error 0 | "
            "error 18 | " +
                Host("P/passonly/inner.txt") + " none");
}

// What a listing showed stays what it names: the next listing, a DOS path through it (the path
// title, a program run, FDATA.BAT) all take the alias to the file it was given to.
TEST_F(DosFileSystemTest, AnAliasNamesItsFileForTheRestOfTheRun) {
  const std::string safe = temp.AddProgram("S/longname_safe.bat", "#!/bin/sh\n");
  const std::string inner = temp.AddFile("S/longdir_safe/inner.txt", "i");
  // This listing gives ~1 to both "safe" entries, and everything below relies on that.
  EXPECT_EQ(Joined(Names("C:\\S\\*.*", kAttrDirectory)), ". .. LONGDI~1 LONGNA~1.BAT");
  ASSERT_TRUE(fs.SetCurrentDirectory("C:\\S\\LONGDI~1"));

  // Sorted by name, the "aaa" entries come before the "safe" ones. Numbering afresh in each
  // listing would hand them ~1 and make the old aliases point to other files.
  const std::string aaa = temp.AddProgram("S/longname_aaa.bat", "#!/bin/sh\n");
  temp.AddFile("S/longdir_aaa/inner.txt", "a");
  EXPECT_EQ(Joined(Names("C:\\S\\*.*", kAttrDirectory)),
            ". .. LONGDI~1 LONGDI~2 LONGNA~1.BAT LONGNA~2.BAT");
  std::uint16_t error = 99;
  EXPECT_EQ(fs.HostPath("C:\\S\\LONGNA~2.BAT", error).value_or("none"), aaa);
  // The relative path goes through the current directory LONGDI~1, which must still mean
  // longdir_safe although longdir_aaa has since appeared.
  EXPECT_EQ(fs.HostPath("INNER.TXT", error).value_or("none"), inner);
  EXPECT_EQ(fs.CurrentDirectory(0), "C:\\S\\LONGDI~1");
  const auto child = fs.PrepareChild("C:\\S\\LONGNA~1.BAT", "", error);
  EXPECT_EQ(child ? child->hostPath : "none", safe);
  // Creating under an alias already given out leads to the existing file, not to a new host file
  // literally called LONGNA~1.BAT.
  EXPECT_EQ(fs.HostPathToCreate("C:\\S\\LONGNA~1.BAT", error).value_or("none"), safe);

  // Gone, its alias names nothing; a file of that very name gets an alias of its own.
  ASSERT_EQ(unlink(safe.c_str()), 0);
  // The host name is a valid DOS name, but it is still held by the deleted file, and ~2 belongs to
  // longname_aaa.bat. The new file is therefore listed as ~3, and ~1 gives error 2.
  temp.AddFile("S/LONGNA~1.BAT", "#!/bin/sh\n");
  EXPECT_FALSE(fs.HostPath("C:\\S\\LONGNA~1.BAT", error));
  EXPECT_EQ(error, 2);
  EXPECT_FALSE(fs.PrepareChild("C:\\S\\LONGNA~1.BAT", "", error));
  EXPECT_EQ(error, 2);
  EXPECT_EQ(Joined(Names("C:\\S\\*.BAT", 0)), "LONGNA~2.BAT LONGNA~3.BAT");
  EXPECT_EQ(fs.HostPath("C:\\S\\LONGNA~3.BAT", error).value_or("none"), Host("S/LONGNA~1.BAT"));
}

// Build tools, rsync and deploys replace a directory: made beside it, filled, renamed over it.
// The new directory, of another inode, keeps the aliases its path gave: QUARTE~2.TXT still
// names Quarterly B.txt, or nothing once that file is gone.
TEST_F(DosFileSystemTest, AReplacedDirectoryKeepsTheAliasesOfItsPath) {
  struct Case {
    const char* name;
    std::vector<std::string> after;  // the host names of the new directory
    std::string listed;
    std::string second;  // what QUARTE~2.TXT names then, "none" for nothing
  };
  const std::vector<Case> cases = {
      {"the file is there again",
       {"Quarterly B.txt", "Quarterly C.txt"},
       "QUARTE~2.TXT QUARTE~3.TXT",
       "Quarterly B.txt"},
      {"the file is gone", {"Quarterly C.txt"}, "QUARTE~3.TXT", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own directory and file system, or the aliases given in the first case
    // would decide the numbers in the second.
    ScratchDirectory scratch;
    DosFileSystem dos;
    dos.MapDrive('C', scratch.Path());
    scratch.AddFile("gen/Quarterly A.txt");
    scratch.AddFile("gen/Quarterly B.txt");
    std::uint16_t error = 0;
    // Lists and joins in one step; it writes to the error variable outside it, which the lookup at
    // the end of the loop uses as well.
    const auto names = [&] {
      std::vector<std::string> found;
      for (const auto& result : dos.Search("C:\\GEN\\*.TXT", 0, error)) {
        found.push_back(result.name);
      }
      return Joined(found);
    };
    // Gives A number 1 and B number 2, and so has to run before the directory is swapped.
    EXPECT_EQ(names(), "QUARTE~1.TXT QUARTE~2.TXT");

    // Filled while the old directory still exists, so the two cannot share an inode.
    for (const std::string& name : c.after) scratch.AddFile("gen.new/" + name);
    // A rename onto a directory that is not empty fails, so the old one has to go first.
    stdfs::remove_all(scratch.Path() + "/gen");
    stdfs::rename(scratch.Path() + "/gen.new", scratch.Path() + "/gen");
    // C gets 3 in both cases: number 2 stays with Quarterly B.txt even when that file is not in
    // the new directory.
    EXPECT_EQ(names(), c.listed);
    const auto host = dos.HostPath("C:\\GEN\\QUARTE~2.TXT", error);
    EXPECT_EQ(host ? stdfs::path(*host).filename().string() : "none", c.second);
  }
}

// A listing's two searches look at each entry once; what they show is never older than the
// program's last wait, nor older than a change of the directory.
TEST_F(DosFileSystemTest, SearchesShowEntriesAsTheyAreSinceTheLastWait) {
  const std::string file = temp.AddFile("F/grows.txt", "1");
  const auto sizeOf = [&](const std::string& pathWithMask) {
    std::uint16_t error = 0;
    const auto results = fs.Search(pathWithMask, 0, error);
    std::string sizes;
    for (const auto& r : results) sizes += r.name + ":" + std::to_string(r.size) + " ";
    return sizes;
  };
  EXPECT_EQ(sizeOf("C:\\F\\*.*"), "grows.txt:1 ");
  // The stream is a temporary, closed at the end of this statement, so all five bytes are in the
  // file before the next search.
  std::ofstream(file, std::ios::app) << "2345";
  // Growing a file does not change its directory's times, so the directory cannot reveal the new
  // size; ending the snapshot makes the next search look at the entry again.
  fs.EndSnapshot();
  EXPECT_EQ(sizeOf("C:\\F\\*.TXT"), "grows.txt:5 ");
  // A new entry does change the directory, so this time the search must notice without the
  // snapshot being ended.
  temp.AddFile("F/new.txt", "123");
  EXPECT_EQ(sizeOf("C:\\F\\*.*"), "grows.txt:5 new.txt:3 ");
}

std::string Numbered(std::size_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%05zu", n);
  return text;
}

TEST_F(DosFileSystemTest, ThirtyThousandEntriesList) {
  const std::string dir = temp.AddDirectory("BIG");
  for (int i = 0; i < 20000; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/file name number %05d.txt", i);
    close(open((dir + name).c_str(), O_WRONLY | O_CREAT, 0644));
  }
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/F%05d.TXT", i);
    close(open((dir + name).c_str(), O_WRONLY | O_CREAT, 0644));
  }
  std::uint16_t error = 0;
  const auto results = fs.Search("C:\\BIG\\*.*", 0, error);
  ASSERT_EQ(results.size(), 30000u);
  std::unordered_set<std::string> seen;
  std::vector<std::string> inOrder;
  for (std::size_t i = 0; i < results.size(); ++i) {
    inOrder.push_back(results[i].name);
    EXPECT_TRUE(seen.insert(DosUpper(results[i].name)).second) << results[i].name;
    if (i > 0) {
      EXPECT_LT(DosUpper(results[i - 1].name), DosUpper(results[i].name));
    }
  }
  EXPECT_EQ(results.front().name, "F00000.TXT");
  // Results read out of order, and those of a search that passes most entries by, are the same.
  for (const std::size_t i : {29999u, 0u, 64u, 63u, 12345u, 12344u, 20001u}) {
    EXPECT_EQ(results[i].name, inOrder[i]);
  }
  const auto sparse = fs.Search("C:\\BIG\\F????7.TXT", 0, error);
  ASSERT_EQ(sparse.size(), 1000u);
  for (const std::size_t k : {0u, 1u, 6u, 7u, 500u, 999u, 998u, 3u}) {
    EXPECT_EQ(sparse[k].name, "F" + Numbered(k * 10 + 7) + ".TXT");
  }
  const auto last = fs.HostPath("C:\\BIG\\FI~20000.TXT", error);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, dir + "/file name number 19999.txt");
  const auto tenth = fs.HostPath("C:\\BIG\\FILEN~10.TXT", error);
  ASSERT_TRUE(tenth);
  EXPECT_EQ(*tenth, dir + "/file name number 00009.txt");
}

// Waits until the clock has left the tick of the directory's last change, so that its names may
// be kept between searches.
void LetDirectorySettle(const std::string& path) {
  for (;;) {
    struct stat st;
    timespec now{};
    // A directory that cannot be examined would never settle, so this ends the wait and leaves the
    // failure to the caller's own checks.
    if (stat(path.c_str(), &st) != 0) return;
    // The coarse clock advances in ticks. A finer clock could already read later while a further
    // change in the same tick would still receive the same stamp and go unnoticed.
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const auto later = [](const timespec& a, const timespec& b) {
      return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    // Strictly later than both times: equal means the tick of the last change is still running.
    if (later(now, st.st_mtim) && later(now, st.st_ctim)) return;
    usleep(1000);
  }
}

TEST_F(DosFileSystemTest, ASearchSeesEveryChangeOfADirectorySearchedBefore) {
  struct Case {
    std::string change;
    std::function<void(const std::string&)> make;
    std::string names;
    std::string readme;  // the host name README.TXT leads to, "none" when it leads nowhere
  };
  // In the last case both files claim README.TXT, so each gets a numbered alias and the plain name
  // leads to neither, although it named a file in the two searches before.
  const std::vector<Case> cases = {
      {"nothing", [](const std::string&) {}, "README.TXT x.txt", "README.TXT"},
      {"a new file",
       [](const std::string& dir) {
         close(open((dir + "/new.txt").c_str(), O_CREAT | O_WRONLY, 0644));
       },
       "new.txt README.TXT x.txt", "README.TXT"},
      {"a removed file", [](const std::string& dir) { unlink((dir + "/x.txt").c_str()); },
       "README.TXT", "README.TXT"},
      {"a renamed file",
       [](const std::string& dir) {
         rename((dir + "/README.TXT").c_str(), (dir + "/READ.ME").c_str());
       },
       "READ.ME x.txt", "none"},
      {"a case twin",
       [](const std::string& dir) {
         close(open((dir + "/readme.txt").c_str(), O_CREAT | O_WRONLY, 0644));
       },
       "README~1.TXT README~2.TXT x.txt", "none"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.change);
    // A directory of its own for each case, D0, D1 and so on, keeps names and aliases of earlier
    // cases out of the result.
    const std::string name = "D" + std::to_string(i);
    temp.AddFile(name + "/README.TXT");
    temp.AddFile(name + "/x.txt");
    LetDirectorySettle(Host(name));
    // Once to read it, once more from what was kept, then after the change.
    EXPECT_EQ(Joined(Names("C:\\" + name + "\\*.*", 0)), "README.TXT x.txt");
    EXPECT_EQ(Joined(Names("C:\\" + name + "\\*.*", 0)), "README.TXT x.txt");
    // There is no wait after the change: the very next search has to see it.
    c.make(Host(name));
    EXPECT_EQ(Joined(Names("C:\\" + name + "\\*.*", 0)), c.names);
    std::uint16_t error = 0;
    const auto readme = fs.HostPath("C:\\" + name + "\\README.TXT", error);
    EXPECT_EQ(readme ? stdfs::path(*readme).filename().string() : "none", c.readme);
  }
}

TEST_F(DosFileSystemTest, ReadOnlyByOwnerModeAndOthersBits) {
  struct Case {
    std::string name;
    mode_t mode;
    uid_t owner;
    std::string listed;
  };
  // Giving files to another user needs root, and without it every case would have the same owner.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files to nobody and to root";
  const uid_t nobody = 65534;
  // The owner's write bit counts for files the viewer owns, the others' bit for the rest: 0644 is
  // writable (20) when nobody owns it and read-only (21) when root does. Mode 0 still lists the
  // file, as read-only.
  const std::vector<Case> cases = {
      {"OWN_RO.TXT", 0444, nobody, "OWN_RO.TXT:21"},
      {"OWN_RW.TXT", 0644, nobody, "OWN_RW.TXT:20"},
      {"OWN_NONE.TXT", 0, nobody, "OWN_NONE.TXT:21"},
      {"OTHER_RO.TXT", 0644, 0, "OTHER_RO.TXT:21"},
      {"OTHER_RW.TXT", 0666, 0, "OTHER_RW.TXT:20"},
      {"GROUP_W.TXT", 0664, 0, "GROUP_W.TXT:21"},  // nobody is not in root's group
  };
  chmod(temp.AddDirectory("M").c_str(), 0777);
  for (const Case& c : cases) {
    temp.AddFile("M/" + c.name, "m");
    chmod(Host("M/" + c.name).c_str(), c.mode);
    ASSERT_EQ(chown(Host("M/" + c.name).c_str(), c.owner, c.owner), 0);
  }
  LetDirectorySettle(Host("M"));
  const std::string seen = AsUnprivileged([&] {
    std::string text;
    std::uint16_t error = 0;
    for (const auto& r : fs.Search("C:\\M\\*.TXT", 0, error)) {
      char item[32];
      std::snprintf(item, sizeof item, "%s:%02X\n", r.name.c_str(), r.attributes);
      text += item;
    }
    return text;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line break belongs to the match, so the attribute must end there; a failure prints the
    // whole listing.
    EXPECT_NE(seen.find(c.listed + "\n"), std::string::npos) << seen;
  }
}

TEST_F(DosFileSystemTest, AnImmutableFileIsReadOnlyEvenForRoot) {
  const std::string path = temp.AddFile("I/FIXED.TXT", "f");
  temp.AddFile("I/FREE.TXT", "f");
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // True only if the flags could be read and written back with the immutable bit added; the comma
  // sets the bit between the two calls. It fails without the privilege or on file systems lacking
  // such flags.
  const bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  std::uint16_t error = 0;
  std::string listed;
  // Only gathers text here. An immutable file cannot be deleted, so the flag must be cleared again
  // before any check or skip can end the test and the scratch directory is removed.
  if (set) {
    for (const auto& r : fs.Search("C:\\I\\*.*", 0, error)) {
      listed += r.name + ":" + std::to_string(r.attributes) + " ";
    }
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
  if (!set) GTEST_SKIP() << "no immutable files here";
  // Decimal here: archive is 32, and the read-only bit makes it 33.
  EXPECT_EQ(listed, "FIXED.TXT:33 FREE.TXT:32 ");
}

// Maps no drive in advance: each test passes FromHost a working directory, a drives setting and
// the directory for Z:.
class FromHostTest : public ::testing::Test {
 protected:
  // Resolves links, as a working directory reported by the system has none. It throws when the
  // path does not exist, so the directory must be made first.
  std::string Real(const std::string& relative) {
    return stdfs::canonical(stdfs::path(temp.Path()) / relative).string();
  }
  ScratchDirectory temp;
};

TEST_F(FromHostTest, CurrentDriveIsTheLongestRootOfTheWorkingDirectory) {
  temp.AddDirectory("WORK");
  temp.AddDirectory("Long Directory");
  temp.AddFile("dos/COMMAND.COM");
  const std::string drive = "D:" + temp.Path();
  struct Case {
    std::string cwd;
    std::string current;
  };
  // The setting leaves C: alone, so C: is the host's root and holds every directory; D: wins
  // inside the scratch directory because its root is longer. Only "/" itself falls to C:.
  const std::vector<Case> cases = {
      {Real("WORK"), "D:\\WORK"},
      {Real("."), "D:\\"},
      {Real("Long Directory"), "D:\\LONGDI~1"},
      {"/", "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd);
    const auto fs = DosFileSystem::FromHost(c.cwd, drive, temp.Path() + "/dos");
    EXPECT_EQ(fs.CurrentDirectory(0), c.current);
    EXPECT_EQ(fs.CurrentDrive(), c.current[0]);
    // Drives are numbered from 1 for A:, with 0 for the current one, so D: is 'D' - 'A' + 1 = 4.
    EXPECT_EQ(fs.CurrentDirectory(c.current[0] - 'A' + 1), c.current);
    EXPECT_EQ(fs.CurrentDirectory(3), "C:\\");
    EXPECT_EQ(fs.CurrentDirectory(5), "E:\\");  // not mapped: its root
    std::uint16_t error = 0;
    EXPECT_EQ(fs.HostPath("Z:\\command.com", error), temp.Path() + "/dos/COMMAND.COM");
  }
}

// The start directory is named from its own class of names in its parent; the parent listed
// later, and its other classes found by their DOS names, get the names of the whole directory.
TEST_F(FromHostTest, AStartDirectoryIsNamedAsItsWholeDirectoryNamesIt) {
  for (const char* name : {"long directory b", "long directory a", "Long Directory c",
                           "alpha long name", "zeta long name", "lo ng", "..long dot"}) {
    temp.AddDirectory(name);
  }
  temp.AddFile("LONGDI~2", "a name standing that an alias would be");
  temp.AddFile("longdi~4", "");
  temp.AddFile("LONGDI~4", "");
  temp.AddFile("dos/COMMAND.COM");
  auto fs =
      DosFileSystem::FromHost(Real("long directory b"), "D:" + temp.Path(), temp.Path() + "/dos");
  // After LONGDI~4 and longdi~4 (twins, so both aliased), Long Directory c and long directory a,
  // past the LONGDI~2 that stands.
  EXPECT_EQ(fs.CurrentDirectory(0), "D:\\LONGDI~5");

  std::vector<std::string> hosts;
  for (const auto& entry : stdfs::directory_iterator(temp.Path())) {
    hosts.push_back(entry.path().filename().string());
  }
  std::map<std::string, std::string> expected;
  const auto dos = DosNamesOf(hosts);
  for (std::size_t i = 0; i < hosts.size(); ++i) expected[dos[i]] = hosts[i];
  std::uint16_t error = 0;
  EXPECT_EQ(fs.HostPath("D:\\ALPHAL~1", error), temp.Path() + "/alpha long name");
  std::map<std::string, std::string> listed;
  for (const auto& result : fs.Search("D:\\*.*", 0x37, error)) {
    const auto host = fs.HostPath("D:\\" + result.name, error);
    ASSERT_TRUE(host) << result.name;
    listed[result.name] = stdfs::path(*host).filename().string();
  }
  EXPECT_EQ(listed, expected);
}

// A working directory that is gone is no directory at all: a relative path on the current drive
// names nothing, rather than a file in some other directory such as the root.
TEST_F(FromHostTest, AWorkingDirectoryThatIsGoneLeavesNoRelativePath) {
  temp.AddFile("WORK/A.TXT");
  const std::string drive = "D:" + temp.Path();
  // The empty string stands for a working directory that no longer exists.
  auto fs = DosFileSystem::FromHost("", drive, temp.Path() + "/dos");
  EXPECT_EQ(fs.CurrentDirectory(0), "C:\\");
  std::uint16_t error = 0;
  // Plain, dotted, with the current drive's letter, and empty: each depends on the lost directory
  // and must fail for reading, creating and erasing alike.
  for (const char* relative : {"FDATA.BAT", ".\\FDATA.BAT", "C:FDATA.BAT", ""}) {
    SCOPED_TRACE(relative);
    EXPECT_FALSE(fs.HostPath(relative, error));
    EXPECT_EQ(error, kDosPathNotFound);
    EXPECT_FALSE(fs.HostPathToCreate(relative, error));
    EXPECT_NE(fs.Erase(relative), kDosOk);
  }
  EXPECT_EQ(fs.HostPath("D:\\WORK\\A.TXT", error), temp.Path() + "/WORK/A.TXT");
  // Relative too, but to D:, whose own current directory is still its root.
  EXPECT_EQ(fs.HostPath("D:WORK\\A.TXT", error), temp.Path() + "/WORK/A.TXT");
  // A directory made current names one again.
  ASSERT_TRUE(fs.SetCurrentDirectory("D:\\WORK"));
  EXPECT_EQ(fs.HostPath("A.TXT", error), temp.Path() + "/WORK/A.TXT");
}

TEST_F(FromHostTest, DrivesSettingMapsLettersToAbsolutePaths) {
  temp.AddDirectory("a/x");
  temp.AddDirectory("b/y");
  // Items are split at semicolons. Those that map nothing are passed over without spoiling their
  // neighbours, and the slash at the end of F:'s path is dropped.
  const auto fs = DosFileSystem::FromHost(
      "/", "D:" + temp.Path() + "/a;junk;E:relative;;F:" + temp.Path() + "/b/;Z:/nothing",
      temp.Path());
  struct Case {
    std::string dos;
    std::string host;
    std::uint16_t error;
  };
  const std::vector<Case> cases = {
      {"D:\\X", temp.Path() + "/a/x", 0}, {"F:\\Y", temp.Path() + "/b/y", 0},
      {"F:\\", temp.Path() + "/b", 0},    {"E:\\", "", kDosInvalidDrive},
      {"Z:\\A", temp.Path() + "/a", 0},  // Z: stays the program's own directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::uint16_t error = 99;
    EXPECT_EQ(fs.HostPath(c.dos, error).value_or(""), c.host);
    EXPECT_EQ(error, c.error);
  }
}

TEST(DrivesSetting, AGoodValueHasNoProblemAndABadItemIsNamed) {
  struct Case {
    std::string setting;
    std::string problem;  // empty: good
  };
  const std::string form =
      " maps no drive: a letter, a colon and an absolute path, such as D:/mnt/usb";
  const std::string ownDrive =
      "Z: is the program's own drive (COMMAND.COM and the viewers) and cannot be mapped";
  // Empty items and a final semicolon are no problem, and drive letters may be in either case. The
  // message quotes the bad item alone, so "D:/a;junk" names only junk.
  const std::vector<Case> cases = {
      {"", ""},
      {"D:/mnt/usb", ""},
      {"d:/mnt/usb;E:/srv/data;", ""},
      {";;C:/tmp", ""},
      {"D:/a;junk", "\"junk\"" + form},
      {"E:relative", "\"E:relative\"" + form},
      {"D:", "\"D:\"" + form},
      {"1:/x", "\"1:/x\"" + form},
      {"D /mnt", "\"D /mnt\"" + form},
      {"z:/elsewhere", ownDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(DosFileSystem::DrivesSettingProblem(c.setting), c.problem);
  }
}

TEST_F(FromHostTest, AWorkingDirectoryOnNoDriveIsToldApart) {
  temp.AddDirectory("c/WORK");
  temp.AddDirectory("elsewhere");
  // C: is no longer the root: the working directory outside it lies on no drive.
  const auto fs = DosFileSystem::FromHost(Real("elsewhere"), "C:" + temp.Path() + "/c", "");
  EXPECT_FALSE(fs.DriveHolding(Real("elsewhere")));
  const auto holding = fs.DriveHolding(Real("c/WORK"));
  ASSERT_TRUE(holding);
  // Counted from 0 for A:, unlike the numbers CurrentDirectory takes, where C: is 3. The second
  // value is the length of the drive's root, where the part below it begins.
  EXPECT_EQ(holding->first, 2);
  EXPECT_EQ(holding->second, Real("c").size());
}

TEST_F(FromHostTest, ALinkedRootStillHoldsTheWorkingDirectory) {
  temp.AddDirectory("real/WORK");
  stdfs::create_directory_symlink("real", stdfs::path(temp.Path()) / "linked");
  // The working directory is given by its real path and the drive by a link, so comparing the two
  // as text would not find D:.
  const auto fs = DosFileSystem::FromHost(Real("real/WORK"), "D:" + temp.Path() + "/linked", "");
  EXPECT_EQ(fs.CurrentDirectory(0), "D:\\WORK");
  std::uint16_t error = 0;
  // The result goes through the root as the setting spells it, not through the resolved directory.
  EXPECT_EQ(fs.HostPath(".", error), temp.Path() + "/linked/WORK");
}

// D:\HOME\...\TESTDATA, 85 characters, and D:\DIR00001\...\DIR00022, 200.
const std::string kPath85 =
    "HOME/ALICE/SRC/COMPANY/PRODUCT/BACKEND/SERVICES/BILLING/INTERNAL/HANDLERS/TESTDATA";
const std::string kRoot85 = "HOME/ALICE/SRC/COMPANY/PRODUCT/BACKEND/SERVICES/BILLING";

std::string Levels(int from, int to) {
  std::string path;
  for (int i = from; i <= to; ++i)
    path += (i > from ? "/DIR000" : "DIR000") + std::string(i < 10 ? "0" : "") + std::to_string(i);
  return path;
}

// Every letter from `from` to Y mapped on root.
std::string LettersTaken(char from, const std::string& root) {
  std::string setting;
  for (char letter = from; letter <= 'Y'; ++letter)
    setting += std::string(";") + letter + ":" + root;
  return setting;
}

// A working directory too deep for a DOS path is listed on a drive of its own, as SUBST makes
// one: the letter after the mapped drives, rooted where the path takes at most 32 characters.
TEST_F(FromHostTest, ADeepWorkingDirectoryGetsADriveOfItsOwn) {
  // D:\ and six names of 8 with their backslashes make 56; a seventh of 7 makes exactly 64.
  const std::string fits = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGG";
  const std::string path200 = Levels(1, 22);
  for (const std::string& path : {fits, kPath85, path200}) temp.AddFile(path + "/HERE.TXT", path);
  struct Case {
    std::string what;
    std::string cwd;
    std::string moreDrives;  // after D:
    std::string current;
    std::string root;  // of the current drive, below the scratch directory; "-" no drive made
  };
  const std::vector<Case> cases = {
      {"85 characters", kPath85, "", "E:\\INTERNAL\\HANDLERS\\TESTDATA", kRoot85},
      {"200 characters", path200, "", "E:\\DIR00020\\DIR00021\\DIR00022", Levels(1, 19)},
      {"after the mapped drives", kPath85, ";F:/tmp;M:/tmp", "N:\\INTERNAL\\HANDLERS\\TESTDATA",
       kRoot85},
      {"past Y:, the first free letter", kPath85, ";Y:/tmp", "E:\\INTERNAL\\HANDLERS\\TESTDATA",
       kRoot85},
      {"64 characters fit: no drive", fits, "",
       "D:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGG", "-"},
      {"no letter left: the deepest ancestor that fits", kPath85, LettersTaken('E', "/tmp"),
       "D:\\HOME\\ALICE\\SRC\\COMPANY\\PRODUCT\\BACKEND\\SERVICES\\BILLING", "-"},
  };
  ASSERT_EQ(("D:\\" + kPath85).size(), 85u);
  ASSERT_EQ(("D:\\" + path200).size(), 200u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fs = DosFileSystem::FromHost(Real(c.cwd), "D:" + temp.Path() + c.moreDrives, "");
    EXPECT_EQ(fs.CurrentDirectory(0), c.current);
    const char letter = c.current[0];
    if (c.root == "-") {
      EXPECT_EQ(fs.OwnDrivesSetting(), "");
    } else {
      EXPECT_EQ(fs.DriveRoot(letter), temp.Path() + "/" + c.root);
      EXPECT_EQ(fs.OwnDrivesSetting(), letter + (":" + temp.Path() + "/" + c.root));
      EXPECT_EQ(fs.CurrentDirectory(4), "D:\\");  // D: stands at its root
      std::uint16_t error = 0;
      EXPECT_EQ(fs.HostPath(std::string(1, letter) + ":\\..\\..", error),
                temp.Path() + "/" + c.root)
          << "never above the drive's root";
    }
    // Relative paths start where the program was started.
    std::uint16_t error = 0;
    const auto here = fs.HostPath("HERE.TXT", error);
    ASSERT_TRUE(here);
    EXPECT_EQ(ReadHostFile(*here), c.cwd);
  }
}

// Deeper directories get drives as they are asked for, one for each root: the same letter for
// the same root, however the directory was named.
TEST_F(FromHostTest, EachRootKeepsItsDriveForTheRun) {
  const std::string deep = kPath85 + "/LEVEL001/LEVEL002/LEVEL003/LEVEL004";
  temp.AddDirectory(deep + "/SIBLINGA");
  temp.AddDirectory(deep + "/SIBLINGB/DEEPER");
  auto fs = DosFileSystem::FromHost(Real(kPath85), "D:" + temp.Path(), "");
  ASSERT_EQ(fs.CurrentDirectory(0), "E:\\INTERNAL\\HANDLERS\\TESTDATA");
  const std::string onE =
      "E:\\INTERNAL\\HANDLERS\\TESTDATA\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004";
  std::string onD = "D:\\" + deep;
  std::replace(onD.begin(), onD.end(), '/', '\\');
  struct Case {
    std::string dos;
    std::string fitted;  // empty: none
    std::uint16_t error;
  };
  const std::vector<Case> cases = {
      {onE, "F:\\LEVEL002\\LEVEL003\\LEVEL004", 0},
      {onE + "\\SIBLINGA", "G:\\LEVEL003\\LEVEL004\\SIBLINGA", 0},
      {onE + "\\SIBLINGB", "G:\\LEVEL003\\LEVEL004\\SIBLINGB", 0},
      {onD + "\\SIBLINGA", "G:\\LEVEL003\\LEVEL004\\SIBLINGA", 0},
      {"E:\\INTERNAL", "E:\\INTERNAL", 0},
      {onE + "\\NOTHING", "", kDosPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::uint16_t error = 99;
    EXPECT_EQ(fs.FittedDirectory(c.dos, error).value_or(""), c.fitted);
    EXPECT_EQ(error, c.error);
  }
  std::uint16_t error = 0;
  EXPECT_EQ(fs.HostPath("G:\\..\\LEVEL003", error),
            temp.Path() + "/" + deep.substr(0, deep.size() - 9))
      << "never above the drive's root";
  EXPECT_EQ(fs.OwnDrivesSetting(), "E:" + temp.Path() + "/" + kRoot85 + ";F:" + temp.Path() + "/" +
                                       kPath85 + "/LEVEL001;G:" + temp.Path() + "/" + kPath85 +
                                       "/LEVEL001/LEVEL002");

  // With every letter taken a new root has none.
  for (char letter = 'H'; letter <= 'Y'; ++letter) fs.MapDrive(letter, "/tmp");
  EXPECT_FALSE(fs.FittedDirectory(onE + "\\SIBLINGB\\DEEPER", error));
  EXPECT_EQ(error, kDosInvalidDrive);
  EXPECT_EQ(fs.FittedDirectory(onE + "\\SIBLINGA", error), "G:\\LEVEL003\\LEVEL004\\SIBLINGA");
}

// Past the links Linux follows in one path (40), a directory found in its parent is searched
// as one that cannot be read: its way back, and the reason. A file there is still no directory.
TEST_F(DosFileSystemTest, ADirectoryThroughTooManyLinksIsFoundUnreadable) {
  stdfs::create_directory_symlink(".", stdfs::path(temp.Path()) / "self");
  temp.AddFile("A.TXT");
  std::string root = temp.Path();
  for (int i = 0; i < 40; ++i) root += "/self";
  fs.MapDrive('D', root);
  std::uint16_t error = 99;
  const DosSearch search = fs.Search("D:\\SELF\\*.*", 0x10, error);
  EXPECT_EQ(error, kDosOk);
  EXPECT_EQ(search.ReadError(), kDosPathTooDeep);
  ASSERT_EQ(search.size(), 2u);
  EXPECT_EQ(search[1].name, "..");
  fs.Search("D:\\SELF\\A.TXT\\*.*", 0x10, error);
  EXPECT_EQ(error, kDosPathNotFound);
}

TEST_F(DosFileSystemTest, SetCurrentDirectoryTakesDirectoriesOnly) {
  temp.AddFile("WORK/README.TXT");
  temp.AddDirectory("Long Name");
  temp.AddDirectory("AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG");
  struct Case {
    std::string path;
    bool taken;
    std::string current;
  };
  // The last path exists, but written out it has 3 + 7 * 8 + 6 = 65 characters, one above the
  // limit of 64, and is refused.
  const std::vector<Case> cases = {
      {"C:\\WORK", true, "C:\\WORK"},
      {"c:\\work\\", true, "C:\\WORK"},
      {"C:\\LONGNA~1", true, "C:\\LONGNA~1"},
      {"C:\\", true, "C:\\"},
      {"C:\\WORK\\README.TXT", false, "C:\\"},
      {"C:\\NOSUCH", false, "C:\\"},
      {"Q:\\", false, "C:\\"},
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG", false, "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(fs.SetCurrentDirectory("C:\\"));
    EXPECT_EQ(fs.SetCurrentDirectory(c.path), c.taken);
    EXPECT_EQ(fs.CurrentDirectory(0), c.current);
  }
}

TEST_F(DosFileSystemTest, FilesToCreate) {
  temp.AddFile("WORK/fdata.bat", "old");
  ASSERT_TRUE(fs.SetCurrentDirectory("C:\\WORK"));
  struct Case {
    std::string dos;
    std::string host;
    std::uint16_t error;
  };
  // A new file takes the spelling given, so C:\new becomes "new" and not NEW. A name DOS cannot
  // hold, with a space or more than eight characters before the dot, gives the same error as a
  // missing directory.
  const std::vector<Case> cases = {
      {"FDATA.BAT", Host("WORK/fdata.bat"), 0},  // the existing entry of that DOS name
      {"NEW.TXT", Host("WORK/NEW.TXT"), 0},
      {"C:\\new", Host("new"), 0},
      {"C:NEW.TXT", Host("WORK/NEW.TXT"), 0},
      {"BAD NAME", "", kDosPathNotFound},
      {"TOOLONGNAME.TXT", "", kDosPathNotFound},
      {"C:\\NOSUCH\\X.TXT", "", kDosPathNotFound},
      {"C:\\WORK\\FDATA.BAT\\X.TXT", "", kDosPathNotFound},
      {"Q:\\X.TXT", "", kDosInvalidDrive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::uint16_t error = 99;
    EXPECT_EQ(fs.HostPathToCreate(c.dos, error).value_or(""), c.host);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
