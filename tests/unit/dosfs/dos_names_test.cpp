#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "dosfs/dos_names.h"
#include "support/names_by_class.h"

namespace {

// Brackets mark where each name starts and ends, so an empty name shows as [] and {"a", "b"}
// differs from {"ab"}. Bytes outside 0x20 to 0x7E become hex: byte 0x82 prints as \x82.
std::string Printable(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += '[';
    for (const char c : name) {
      // Where char is signed, 0x82 would be negative, and shifting it right by 4 would index
      // before the start of kHex.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7F) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
      } else {
        text += c;
      }
    }
    text += ']';
  }
  return text;
}

TEST(DosNames, HostNamesStandOrGetAliases) {
  struct Case {
    std::vector<std::string> host;
    std::vector<std::string> dos;
  };
  // Numbers go out in byte order of the host names within one base and extension. The four names
  // that reduce to A_B differ in 0x0A, 0x2A, 0x3A and 0x5C, so the newline gets ~1, the asterisk
  // ~2, the colon ~3 and the backslash ~4, whatever their place in the list. Spaces are dropped,
  // while other unusable characters turn into underscores.
  const std::vector<Case> cases = {
      {{"README.TXT", "readme", "Mixed.Txt", "a"}, {"README.TXT", "readme", "Mixed.Txt", "a"}},
      {{"longfilename.txt"}, {"LONGFI~1.TXT"}},
      // Numbers follow the order of the host names, not the order given.
      {{"longfilenameB.txt", "longfilenameA.txt"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
      // Names that are one name on DOS both get aliases.
      {{"readme.txt", "README.TXT"}, {"README~2.TXT", "README~1.TXT"}},
      // An alias never takes a name that stands as it is.
      {{"LONGFI~1.TXT", "longfilename.txt"}, {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
      {{".bashrc", ".config.old", ".x"}, {"BASHRC~1", "CONFIG~1.OLD", "X~1"}},
      {{"a b.txt", "a+b.txt", "a;b", "a,b=c"}, {"AB~1.TXT", "A_B~1.TXT", "A_B~1", "A_B_C~1"}},
      {{"index.html", "archive.tar.gz", "a.b.c", "name."},
       {"INDEX~1.HTM", "ARCHIV~1.GZ", "AB~1.C", "NAME~1"}},
      {{"a\nb", "a\\b", "a:b", "a*b"}, {"A_B~1", "A_B~4", "A_B~3", "A_B~2"}},
      {{"\x1b[31m"}, {"__31M~1"}},
      {{"a\xff.txt", "\xc3("}, {"A_~1.TXT", "_(~1"}},
      // A character with a code page 437 code stands; one without becomes "_".
      {{"caf\xc3\xa9.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"}, {"caf\x82.txt", "__~1.TXT"}},
      {{std::string(251, 'x') + ".txt"}, {"XXXXXX~1.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.host));
    EXPECT_EQ(Printable(DosNamesOf(c.host)), Printable(c.dos));
  }
}

TEST(DosNames, NumbersTakeRoomFromTheNameAsTheyGrow) {
  std::vector<std::string> host;
  // Starting at 100 keeps all the numbers three digits long, so byte order equals index order;
  // with plain 9 and 10, "longname10" would sort before "longname9".
  for (int i = 0; i < 11; ++i) host.push_back("longname" + std::to_string(100 + i) + ".txt");
  const auto dos = DosNamesOf(host);
  EXPECT_EQ(dos[0], "LONGNA~1.TXT");
  EXPECT_EQ(dos[8], "LONGNA~9.TXT");
  // The base gives up a letter for the second digit: LONGNA~9 and LONGN~10 are both eight
  // characters long.
  EXPECT_EQ(dos[9], "LONGN~10.TXT");
  EXPECT_EQ(dos[10], "LONGN~11.TXT");
}

TEST(DosNames, AliasesOfDifferentNamesNeverMeetWhenCut) {
  // LONGFI... and LONGFX... both reach LONGF~10 at their tenth alias.
  std::vector<std::string> host;
  for (int i = 0; i < 10; ++i) host.push_back("longfile" + std::to_string(i) + ".txt");
  for (int i = 0; i < 10; ++i) host.push_back("longfx" + std::to_string(i) + "abc.txt");
  // The space keeps this name from standing as it is. Without it the base is LONGF, whose first
  // free number is 1, although LONGF~10 and LONGF~11 are taken by the longer names.
  host.push_back("longf .txt");
  const auto dos = DosNamesOf(host);
  std::unordered_set<std::string> seen;
  for (const std::string& name : dos) {
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_TRUE(IsValidDosName(name)) << name;
  }
  EXPECT_EQ(dos[9], "LONGF~10.TXT");
  EXPECT_EQ(dos[19], "LONGF~11.TXT");
  EXPECT_EQ(dos[20], "LONGF~1.TXT");
}

TEST(DosNames, TheSameDirectoryGivesTheSameAliases) {
  const std::vector<std::string> host = {"zeta long.txt", "alpha long.txt", "alpha longer.txt"};
  // The two alpha names share the base ALPHAL and swap their relative order here, so numbering by
  // position would exchange their aliases.
  const std::vector<std::string> reordered = {host[2], host[0], host[1]};
  const auto first = DosNamesOf(host);
  const auto second = DosNamesOf(reordered);
  EXPECT_EQ(first[0], second[1]);
  EXPECT_EQ(first[1], second[2]);
  EXPECT_EQ(first[2], second[0]);
}

// One directory listed again and again in a run: an alias once given keeps naming its file.
TEST(DosNames, AnAliasNamesItsFileForTheWholeRun) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>>
        listings;                  // the directory's host names, listing by listing
    std::vector<std::string> dos;  // the DOS names of the last listing
  };
  // Expected numbers depend on all earlier listings of the case. With the case twins, README.TXT
  // sorts first and takes ~1, leaving ~2 for readme.txt; alone in the second listing readme.txt
  // would fit as it is, yet it keeps README~2.TXT.
  const std::vector<Case> cases = {
      {"a new name that sorts first takes a new number",
       {{"longname_safe.bat"}, {"longname_aaa.bat", "longname_safe.bat"}},
       {"LONGNA~2.BAT", "LONGNA~1.BAT"}},
      {"a vanished file's alias is given to nobody else",
       {{"longname_a.txt", "longname_b.txt"}, {"longname_c.txt", "longname_b.txt"}},
       {"LONGNA~3.TXT", "LONGNA~2.TXT"}},
      {"a host name that is a given alias gets an alias itself",
       {{"longname_safe.bat"}, {"longname_safe.bat", "LONGNA~1.BAT"}},
       {"LONGNA~1.BAT", "LONGNA~2.BAT"}},
      {"so too once the alias's file is gone",
       {{"longname_safe.bat"}, {"LONGNA~1.BAT"}},
       {"LONGNA~2.BAT"}},
      {"a name keeps its alias when its case twin goes",
       {{"readme.txt", "README.TXT"}, {"readme.txt"}},
       {"README~2.TXT"}},
      {"a vanished name with a tilde is no new file's alias",
       {{"longna~1.bat"}, {"longname_x.bat"}},
       {"LONGNA~2.BAT"}},
      {"nor when it stood in code page 437",
       {{"caf\xc3\xa9~n~1"}, {"caf\xc3\xa9~n~1~new"}},
       {"CAF\x82~N~2"}},
      {"a file that comes back has its alias again",
       {{"longname_safe.bat"}, {}, {"longname_new.bat", "longname_safe.bat"}},
       {"LONGNA~2.BAT", "LONGNA~1.BAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh book per case, since several cases reuse the same host names and would otherwise
    // inherit numbers.
    AliasBook book;
    std::vector<std::string> dos;
    // Each pass overwrites dos, so the check below sees the last listing while the book carries
    // over what the earlier ones gave out.
    for (const auto& listing : c.listings) dos = DosNamesOf(listing, book);
    EXPECT_EQ(Printable(dos), Printable(c.dos));
  }
}

// Finding one entry names its class only: the names must be the whole directory's.
TEST(DosNames, AClassNamedAloneGetsTheNamesOfTheWholeDirectory) {
  const std::vector<std::vector<std::string>> listings = {
      {"README.TXT",
       "readme",
       "Mixed.Txt",
       "a",
       "longfilenameB.txt",
       "longfilenameA.txt",
       "readme.txt",
       "LONGFI~1.TXT",
       ".bashrc",
       ".config.old",
       ".x",
       "a b.txt",
       "a+b.txt",
       "a;b",
       "a\nb",
       "a\\b",
       " b.txt",
       "+b",
       "..b",
       "...",
       " .txt",
       "~1.TXT",
       "~x",
       "_1.TXT",
       "\x1b[31m",
       "a\xff.txt",
       "\xc3(",
       "\xff",
       "caf\xc3\xa9.txt",
       "\xc3\xa9t\xc3\xa9 long.txt",
       "\xe6\x97\xa5\xe6\x9c\xac.txt",
       "b.\xc3\xa9",
       std::string(251, 'x') + ".txt"},
      // Numbers of two widths, where a cut name meets another one.
      {"longfile0.txt", "longfile1.txt", "longfile2.txt", "longfile3.txt", "longfile4.txt",
       "longfile5.txt", "longfile6.txt", "longfile7.txt", "longfile8.txt", "longfile9.txt",
       "longfx0abc.txt", "longfx1abc.txt", "longf .txt", "LONGF~10.TXT", "mixed long name"},
      // Listed again: the book holds the first listing's aliases.
      {"longfilenameC.txt", "longfilenameA.txt", "LONGFI~3.TXT", "readme.TXT", "~1.TXT",
       "zeta long.txt", "a b.txt"},
  };
  AliasBook whole;
  AliasBook byClass;
  for (const auto& host : listings) {
    SCOPED_TRACE(Printable(host));
    const auto dos = DosNamesOf(host, whole);
    EXPECT_EQ(Printable(NamedByClass(host, byClass)), Printable(dos));
    for (std::size_t i = 0; i < host.size(); ++i) {
      EXPECT_EQ(NameClassOfDos(dos[i]), NameClassOfHost(host[i])) << Printable({host[i]});
    }
  }
}

TEST(DosNames, ValidNames) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The limits are one to eight characters, then optionally a dot with one to three more. Lower
  // case and bytes above 0x7F are accepted; a dot with nothing on either side of it is not.
  const std::vector<Case> cases = {
      {"FDATA.BAT", true},  {"A", true},       {"ABCDEFGH.IJK", true},
      {"a~1", true},        {"", false},       {".BAT", false},
      {"ABCDEFGHI", false}, {"A.BATX", false}, {"A.B.C", false},
      {"A.", false},        {"A B", false},    {"A*", false},
      {"A?", false},        {"A|B", false},    {"A\x01", false},
      {"A\\B", false},      {"..", false},     {"\x82T\xE9.TXT", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDosName(c.name), c.valid) << Printable({c.name});
  }
}

TEST(DosMask, MatchesAsDos) {
  struct Case {
    std::string name;
    std::string mask;
    bool matches;
  };
  // Name and extension are matched separately, ignoring case. A mask without a dot asks for an
  // empty extension, so "*" takes README but not README.TXT. In "R*X.TXT" the star covers the rest
  // of the name part, which is why RA.TXT matches without an X.
  const std::vector<Case> cases = {
      {"README.TXT", "*.*", true},
      {"README", "*.*", true},
      {".", "*.*", true},
      {"..", "*.*", true},
      {"README.TXT", "*", false},
      {"README", "*", true},
      {"README", "*.", true},
      {"README.TXT", "*.", false},
      {"A", "?", true},
      {"AB", "?", false},
      {"A.TXT", "?", false},
      {"AB.BAT", "A?.B*", true},
      {"A.B", "A?.B*", true},  // "?" also matches nothing at the end
      {"ABC.BAT", "A?.B*", false},
      {"AX.CAT", "A?.B*", false},
      {"ax.bat", "A?.B*", true},
      {"readme.txt", "README.TXT", true},
      {"README.TXT", "readme.TXT", true},
      {"README.TXT", "*.TXT", true},
      {"README.DOC", "*.TXT", false},
      {"RA.TXT", "R*X.TXT", true},  // "*" fills its part: what follows it counts for nothing
      {"README.TXT", "??????.???", true},
      {"README.TXT", "?????.TXT", false},
      {"README.TXT", "", false},
      {"..", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosMask(c.name, c.mask), c.matches) << c.name << " with " << c.mask;
  }
}

}  // namespace
