/*
 * Checks what TerminfoEntryOf reads from compiled terminal descriptions: the colour count, the
 * capabilities the renderer may use and the strings that reset a terminal. Most tests write
 * terminfo source, have tic compile it into a scratch directory and point $TERMINFO there; the
 * last reads the system's own entries with the variables removed. The environment belongs to the
 * whole process, so it is changed only through objects that put it back, and these must be alive
 * while an entry is looked up.
 */
#include "terminal/terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/host_helpers.h"
#include "support/scratch_directory.h"

namespace {

// Sets an environment variable (or removes it, for nothing) while the object lives.
class ScopedVariable {
 public:
  // The old value is copied before the variable changes, since setenv and unsetenv may invalidate
  // what getenv returned. The name is kept as a pointer only, so it must outlive the object, as a
  // literal does.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Entries compiled by tic (ncurses-bin, on every Debian system) into a scratch directory; $TERMINFO
// names it, or a directory below it, while the object lives.
class CompiledEntries {
 public:
  // With `below` empty $TERMINFO is the scratch directory itself. tic writes to the top of that
  // directory either way, because -o names it.
  explicit CompiledEntries(const std::string& source, const std::string& below = "")
      : terminfo_("TERMINFO", directory_.Path() + "/" + below) {
    directory_.AddFile("entries.ti", source);
    const ProgramResult tic = RunInDirectory(directory_.Path(), "/usr/bin/tic",
                                             {"-x", "-o", directory_.Path(), "entries.ti"});
    // An ASSERT cannot return from a constructor, so a failed tic is reported with its output and
    // the test goes on.
    EXPECT_EQ(tic.status, 0) << tic.output;
  }

  const ScratchDirectory& Directory() const { return directory_; }

 private:
  // Must be declared before the variable, whose initialiser uses its path; $TERMINFO is then also
  // restored before the directory goes.
  ScratchDirectory directory_;
  ScopedVariable terminfo_;
};

// What the renderer takes from the entry of `term`.
struct RendererEntry {
  const char* term;
  int colours;
  // The tables below fill these by position.
  bool bce, csr, ech, margins, rep, hpa;
};

// A missing entry ends this call only, so the caller's loop still checks the remaining ones.
void ExpectRendererEntry(const RendererEntry& c) {
  SCOPED_TRACE(c.term);
  const auto entry = TerminfoEntryOf(c.term);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->maxColors, c.colours);
  const TerminfoCapabilities& found = entry->capabilities;
  EXPECT_EQ(found.backColorErase, c.bce);
  EXPECT_EQ(found.scrollRegion, c.csr);
  EXPECT_EQ(found.eraseChars, c.ech);
  EXPECT_EQ(found.leftRightMargins, c.margins);
  EXPECT_EQ(found.repeatChar, c.rep);
  EXPECT_EQ(found.columnAddress, c.hpa);
}

TEST(Terminfo, WhatTheRendererTakesFromAnEntry) {
  // A near miss must count as absent: without %i, rows 0 to 23 would give "\E[0;23r" and not
  // "\E[1;24r", and a rep without the subtraction would draw one character too many. The constant
  // strings equal the right form for one set of arguments only, such as an ech of 5.
  const CompiledEntries entries(R"(
qv-xterm-like|every capability in the form the renderer sends,
	bce, colors#256,
	csr=\E[%i%p1%d;%p2%dr, ech=\E[%p1%dX, hpa=\E[%i%p1%dG,
	rep=%p1%c\E[%p2%{1}%-%db, smglr=\E[?69h\E[%i%p1%d;%p2%ds,
qv-padded|padded, or written another way that gives the same bytes,
	colors#8,
	csr=%i\E[%p1%d;%p2%dr$<5>, ech=\E[%p1%dX$<2/>,
qv-other|each capability in another form than the renderer's,
	colors#0x1000000,
	csr=\E[%p1%d;%p2%dr, ech=\E[%p1%dP, hpa=\E[%p1%dG,
	rep=%p1%c\E[%p2%db, smglr=\E[%i%p1%d;%p2%ds,
qv-constant|strings without their parameters,
	colors#16,
	csr=\E[1;24r, ech=\E[5X, hpa=\E[5G, rep=x\E[4b,
qv-bare|nothing but cursor addressing,
	cup=\E[%i%p1%d;%p2%dH,
)");
  // 0x1000000 does not fit in 16 bits; an entry that gives no colours counts as 0.
  const RendererEntry cases[] = {
      {"qv-xterm-like", 256, true, true, true, true, true, true},
      {"qv-padded", 8, false, true, true, false, false, false},
      {"qv-other", 0x1000000, false, false, false, false, false, false},
      {"qv-constant", 16, false, false, false, false, false, false},
      {"qv-bare", 0, false, false, false, false, false, false},
  };
  for (const RendererEntry& c : cases) ExpectRendererEntry(c);
}

TEST(Terminfo, ResetStringsWithoutPaddingOrParameters) {
  const CompiledEntries entries(R"(
qv-resets|reset strings,
	cnorm=\E[?25h, rmacs=^O, rmir=\E[4l$<5*/>x, rmkx=\E[?1l\E>,
	sgr0=\E[m^O$<2>,
qv-sparse|a reset with a parameter and none of the others,
	sgr0=\E[%p1%dm,
)");
  const auto entry = TerminfoEntryOf("qv-resets");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->resets.cursorNormal, "\x1b[?25h");
  EXPECT_EQ(entry->resets.exitAltCharset, "\x0f");
  // Only the padding goes: ^O is the byte 0x0F and stays, as does the x after the padding in rmir.
  EXPECT_EQ(entry->resets.exitAttributes, "\x1b[m\x0f");
  EXPECT_EQ(entry->resets.exitInsert, "\x1b[4lx");
  EXPECT_EQ(entry->resets.keypadLocal, "\x1b[?1l\x1b>");

  // Left to the standard forms.
  const auto sparse = TerminfoEntryOf("qv-sparse");
  // A string that needs a parameter comes back empty, just like one the entry lacks.
  ASSERT_TRUE(sparse.has_value());
  EXPECT_EQ(sparse->resets.exitAttributes, "");
  EXPECT_EQ(sparse->resets.keypadLocal, "");
  EXPECT_EQ(sparse->resets.cursorNormal, "");
}

TEST(Terminfo, TheDirectoryOfTerminfoComesBeforeTheSystems) {
  // Differs from the system's vt100 in both values checked, which has no colours but a scroll
  // region, so the result shows which was read.
  const CompiledEntries entries("vt100|a vt100 of our own,\n\tcolors#8,\n");
  const auto entry = TerminfoEntryOf("vt100");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->maxColors, 8);
  EXPECT_FALSE(entry->capabilities.scrollRegion);
  EXPECT_FALSE(TerminfoEntryOf("qv-missing").has_value());
}

// $TERMINFO is a directory below the entry: a name with "..", or a slash, would reach it.
TEST(Terminfo, NamesThatLeaveTheDirectoryAreNotLookedUp) {
  // The entry lands in q/qv-evil, beside q/sub. Looked up under its first character, "../qv-evil"
  // would be q/sub/./../qv-evil, which is that very file.
  const CompiledEntries entries("qv-evil|outside the database,\n\tcolors#8,\n", "q/sub");
  const auto& directory = entries.Directory();
  directory.AddDirectory("q/sub/.");
  directory.AddDirectory("q/sub/2e");
  {
    // Shows that the entry can be found by its plain name, so the refusals below are due to the
    // names. The block ends first, which points $TERMINFO back at q/sub.
    const ScopedVariable database("TERMINFO", directory.Path());
    ASSERT_TRUE(TerminfoEntryOf("qv-evil").has_value()) << "the entry is well-formed";
  }
  for (const char* name : {"../qv-evil", "../../q/qv-evil", "..", ".", ""}) {
    EXPECT_FALSE(TerminfoEntryOf(name).has_value()) << name;
  }
}

// The entries of ncurses-base, which every Debian system has.
TEST(Terminfo, WhatTheRendererTakesFromTheSystemsEntries) {
  // Either variable could lead the lookup to other entries of the same names.
  const ScopedVariable terminfo("TERMINFO", std::nullopt);
  const ScopedVariable terminfoDirs("TERMINFO_DIRS", std::nullopt);
  const RendererEntry cases[] = {
      {"xterm-256color", 256, true, true, true, true, true, true},
      {"vt100", 0, false, true, false, false, false, false},
      {"linux", 8, true, true, true, false, false, true},
      {"screen", 8, false, true, false, false, false, true},
      {"tmux-256color", 256, false, true, false, false, false, true},
  };
  for (const RendererEntry& c : cases) ExpectRendererEntry(c);
  const auto xterm = TerminfoEntryOf("xterm");
  ASSERT_TRUE(xterm.has_value());
  EXPECT_EQ(xterm->resets.keypadLocal, "\x1b[?1l\x1b>");
  EXPECT_EQ(xterm->resets.exitInsert, "\x1b[4l");
  EXPECT_EQ(xterm->resets.exitAltCharset, "\x1b(B");
  EXPECT_EQ(xterm->resets.exitAttributes, "\x1b(B\x1b[m");
}

}  // namespace
