// The built binary on terminals that are not an xterm: one that cannot
// address its cursor (TERM=dumb, TERM unset, an entry without a scrolling
// region), entries that lack the less needed capabilities, a name without
// an entry, and a terminal that the shell takes back before the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/editor_session.h"
#include "support/expected.h"
#include "support/pty_session.h"

namespace quorvelt {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using testing::Setting;
using testing::Shot;
using testing::TempDir;
using testing::typed;

const std::string& kPrompt = testing::kPathPrompt;

#ifdef QUORVELT_HAVE_TERMINFO
constexpr bool kTerminfo = true;
#else
constexpr bool kTerminfo = false;
#endif

// Compiles terminfo source into a database in dir (TERMINFO=dir); false
// when tic is not there.
bool compile_entries(const TempDir& dir, const std::string& source) {
  const std::string file = (dir.path() / "entries.src").string();
  std::ofstream(file) << source;
  const std::string command =
      "tic -x -o '" + (dir.path() / "db").string() + "' '" + file + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Entries for capabilities that Debian's database has in no common entry:
// no way to switch auto-wrap off (tmux's and screen's entries are so), and
// nothing beyond addressing and a region.
const char* const kEntries =
    "qv-noam|an xterm that cannot switch auto-wrap off,\n"
    "\trmam@, smam@, use=xterm,\n"
    "qv-bare|cursor addressing and a scrolling region only,\n"
    "\tam, xenl, cols#80, lines#24, bel=^G, cr=\\r, ind=\\n, cud1=\\n,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, csr=\\E[%i%p1%d;%p2%dr,\n";

class TerminalKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::pty_available()) GTEST_SKIP() << "no pseudo-terminals here";
  }
};

// ------------------------------------------------------------- plain lines

struct PlainRun {
  int status = -1;
  std::string out;  // every byte the program wrote
  bool given_back = false;
  bool patched = false;
};

// A run on a terminal of lines: keys typed once the prompt shows, each
// part once the one before has shown, then, where a key prompt follows,
// one key.
PlainRun run_plain(const std::string& term, const std::vector<std::string>& keys, bool key_prompt,
                   bool stderr_on_terminal = false) {
  TempDir dir;
  dir.write("u4c-brit.d64", testing::sample_image());
  PtyOptions options;
  options.term = term;
  options.stderr_on_terminal = stderr_on_terminal;
  PtySession pty(options);
  const termios before = pty.modes();
  pty.start(dir.path());
  PlainRun run;
  EXPECT_TRUE(pty.wait_for(kPrompt)) << "the prompt never showed";
  for (const std::string& part : keys) {
    const std::size_t shown = pty.output().size();
    pty.type(part);
    pty.wait_until([&] { return pty.output().size() > shown; });
  }
  if (key_prompt) {
    EXPECT_TRUE(
        pty.wait_for("Beliebige Taste zum Fortsetzen dr\x81"
                     "cken"));
    pty.pump(50);
    pty.type("x");
  }
  run.status = pty.wait_exit();
  run.out = pty.output();
  run.given_back = testing::same_modes(pty.modes(), before) && pty.unread_input() == 0;
  run.patched = dir.read("u4c-brit.d64") == testing::patched(testing::sample_image());
  return run;
}

// The dialogue as plain lines, in the terminal's encoding (UTF-8), each
// line end the terminal's own (LF, which the terminal makes CR LF).
std::string plain_dialogue() {
  return "WARNING !! this CHNGES the file whose name you give now!!\r\n"
         "Make sure it IS a Ultima IV britannia disk .d64-image !!\r\n\r\n"
         "Path to disk image of U4 britannia disk\r\n" +
         kPrompt;
}

TEST_F(TerminalKinds, TerminalWithoutAddressingGetsPlainLinesAndItsOwnLineEditing) {
  std::vector<std::string> terms = {"dumb", ""};
  if (kTerminfo) terms.push_back("ansi");  // Debian's entry: cup, but no csr
  for (const std::string& term : terms) {
    SCOPED_TRACE("TERM=" + (term.empty() ? std::string("(unset)") : term));
    // The terminal's erase key takes the x back; Enter alone patches.
    PlainRun run = run_plain(term, {"x\x7f\r"}, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.patched);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.out, plain_dialogue() + "x\b \b\r\n");
    EXPECT_TRUE(run.given_back);

    // The break key while the line waits: the terminal shows ^C, the
    // break text follows, and the key prompt is a plain line too.
    run = run_plain(term, {"abc", "\x03"}, true);
    EXPECT_EQ(run.status, 130);
    EXPECT_FALSE(run.patched);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(run.out, plain_dialogue() +
                           "abc^C*Unterbrochen*\r\nBeliebige Taste zum Fortsetzen dr\xc3\xbc"
                           "cken\r\n");
    EXPECT_TRUE(run.given_back);

    // A report, in German with its umlaut, and the key prompt.
    run = run_plain(term, {"nofile\r"}, true);
    EXPECT_EQ(run.status, 53);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("nofile\r\n\r\nDatei nicht gefunden in Modul QUORVELT"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(run.given_back);

    // The terminal's end-of-file key on the empty line ends the input: a
    // report, and after the key prompt the line that says why.
    run = run_plain(term, {"\x04"}, true, true);
    EXPECT_EQ(run.status, 62);
    EXPECT_FALSE(run.patched);
    EXPECT_NE(run.out.find("Eingabe nach Dateiende in Modul QUORVELT"), std::string::npos)
        << run.out;
    EXPECT_TRUE(
        run.out.ends_with("quorvelt: standard input: The end-of-file key or a hang-up "
                          "ended it before Enter ended the answer\r\n"))
        << run.out;
    EXPECT_TRUE(run.given_back);
  }
}

// Keys the line does not take show nothing (the terminal's own echo would
// show Left as ^[[D), and the terminal's kill key empties the line.
TEST_F(TerminalKinds, PlainLinesShowOnlyWhatTheLineTakes) {
  PlainRun run =
      run_plain("dumb", {"ab\x1b[D\x1b[3~\x01", "\x15", "u4c-\x1b[A", "brit.d64\r"}, false);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.patched);
  EXPECT_EQ(run.out, plain_dialogue() + "ab\b \b\b \bu4c-brit.d64\r\n");
  EXPECT_TRUE(run.given_back);
}

// The terminal's suspend key on the plain path: a stop, after which the
// prompt and the text typed so far show again, and the line goes on.
TEST_F(TerminalKinds, PlainLinesStoppedAndContinuedKeepTheTypedText) {
  TempDir dir;
  dir.write("u4c-brit.d64", testing::sample_image());
  PtyOptions options;
  options.term = "dumb";
  options.job_control = true;
  PtySession pty(options);
  const termios before = pty.modes();
  pty.start(dir.path());
  ASSERT_TRUE(pty.wait_for(kPrompt));
  pty.type("u4c-");
  ASSERT_TRUE(pty.wait_for(kPrompt + "u4c-"));
  pty.type("\x1a");  // Ctrl+Z, the terminal's suspend key
  ASSERT_TRUE(pty.wait_stopped());
  pty.pump(50);
  EXPECT_TRUE(testing::same_modes(pty.modes(), before));
  // The stop ends the row, for a shell that writes its news where the
  // cursor stands (fish).
  EXPECT_TRUE(pty.output().ends_with(kPrompt + "u4c-\r\n"))
      << ::testing::PrintToString(pty.output());
  const std::size_t stopped_at = pty.output().size();
  pty.send_signal(SIGCONT);
  ASSERT_TRUE(pty.wait_until([&] { return pty.output().size() > stopped_at; }));
  pty.pump(100);
  EXPECT_EQ(pty.output().substr(stopped_at), "\r" + kPrompt + "u4c-");
  pty.type("brit.d64\r");
  EXPECT_EQ(pty.wait_exit(), 0);
  EXPECT_EQ(dir.read("u4c-brit.d64"), testing::patched(testing::sample_image()));
  EXPECT_TRUE(testing::same_modes(pty.modes(), before));
}

// ----------------------------------------------------------- other entries

class TerminalEntries : public TerminalKinds {
 protected:
  void SetUp() override {
    TerminalKinds::SetUp();
    if (IsSkipped()) return;
    if (!kTerminfo) GTEST_SKIP() << "needs terminfo (libtinfo) built in";
    if (!compile_entries(db_, kEntries)) GTEST_SKIP() << "needs tic (ncurses-bin)";
  }
  std::string db() const { return (db_.path() / "db").string(); }
  TempDir db_;
};

TEST_F(TerminalEntries, EntryThatCannotSwitchAutoWrapOffMatchesTheSimulatedScreen) {
  testing::EditorSession s;
  Setting setting{testing::shell_scene(1)};
  setting.term = "qv-noam";
  setting.terminfo = db();
  s.start(setting);
  // Over the row's end and back, in the middle, and a report.
  const Shot end = s.session({testing::pasted("0123456789abcdefghijklmnopqrstuvwxyzABCDEF"),
                              typed("<Left><Left><Left><BS>Q<Home>R"), typed("<Enter>")});
  EXPECT_EQ(end.status, 53);
  EXPECT_EQ(s.pty().output().find("\x1b[?7l"), std::string::npos) << "auto-wrap switched";
  s.expect_given_back();
}

TEST_F(TerminalEntries, EntryWithAddressingAndARegionOnlyMatchesTheSimulatedScreen) {
  // No question for the cursor (the run starts on the bottom row), no
  // cursor to hide or shape, no column address, no erase, no saved cursor.
  testing::EditorSession s;
  Setting setting{testing::shell_scene(23)};
  setting.scene.cursor_row = 24;
  setting.term = "qv-bare";
  setting.terminfo = db();
  setting.cursor_states = false;
  s.start(setting);
  const Shot end = s.session({typed("abc<^T>defgh<Home><Right>X"), typed("<^T><Enter>")});
  EXPECT_EQ(end.status, 53);
  // Of the control sequences, only the entry's two, and no ESC 7 either.
  const std::string out = s.pty().output();
  std::string finals;
  for (std::size_t at = out.find('\x1b'); at != std::string::npos; at = out.find('\x1b', at + 1)) {
    const std::size_t final_at = out.find_first_not_of("0123456789;", at + 2);
    finals.push_back(out[at + 1] == '[' && final_at != std::string::npos ? out[final_at]
                                                                         : out[at + 1]);
  }
  EXPECT_EQ(finals.find_first_not_of("rH"), std::string::npos)
      << finals << " in " << ::testing::PrintToString(out);
  s.expect_given_back();
}

TEST_F(TerminalEntries, DebianEntryWithPaddingAndNoCursorShapesMatchesTheSimulatedScreen) {
  testing::EditorSession s;
  Setting setting{testing::shell_scene(2)};
  setting.term = "vt100";
  setting.cursor_states = false;
  s.start(setting);
  const Shot end = s.session({typed("u4c-brot<Left><Left>i<End>.d64<Enter>")});
  EXPECT_EQ(end.status, 0);
  s.expect_patched();
  EXPECT_EQ(s.pty().output().find("$<"), std::string::npos) << "padding sent";
  // Without shapes there is no style to give back, so no question for it
  // (a device control string, which some terminals show as text), though
  // this terminal answers DA2 as one that would take it.
  EXPECT_EQ(s.pty().output().find("\x1bP"), std::string::npos) << "a style question";
  EXPECT_NE(s.pty().output().find("\x1b[>c"), std::string::npos);
  s.expect_given_back();
}

TEST_F(TerminalKinds, NameWithoutAnEntryGetsTheBuiltInSequences) {
  testing::EditorSession s;
  Setting setting{testing::shell_scene(2)};
  setting.term = "quorvelt-no-such-terminal";
  s.start(setting);
  const Shot end = s.session({typed("u4c-brit.d64<Home><Ins>.\\<Enter>")});
  EXPECT_EQ(end.status, 0);
  s.expect_patched();
  EXPECT_NE(s.pty().output().find("\x1b"
                                  "7\x1b[1;24r\x1b"
                                  "8\x1b[?7l"),
            std::string::npos);
  s.expect_given_back();
}

// ------------------------------------------- a shell that takes it back

// Started as "(sleep 2; printf 'abc\r') | quorvelt" is, with Ctrl+C on
// the way: the shell takes the terminal back while the tool still reads
// its pipe.  The tool's end must not stop it (SIGTTOU) for the modes it
// gives back; they are the shell's business now.  The screen's set-up is
// undone all the same.
TEST_F(TerminalKinds, EndAfterTheShellTookTheTerminalBackDoesNotStopTheTool) {
  // The shell may have set tostop and modes of its own since it took the
  // terminal back: the end writes its report and undo all the same and
  // leaves the shell's modes.
  for (const bool tostop : {false, true}) {
    SCOPED_TRACE(tostop ? "tostop" : "-tostop");
    TempDir dir;
    const std::string fifo = (dir.path() / "answer").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PtyOptions options;
    options.job_control = true;
    options.stdin_file = "answer";
    PtySession pty(options);
    pty.start(dir.path());
    int writer = -1;
    ASSERT_TRUE(pty.wait_until([&] {
      writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return writer >= 0;
    }));
    ASSERT_TRUE(pty.wait_for(kPrompt));
    ASSERT_TRUE(pty.shell_takes_terminal());
    termios shell = pty.modes();
    shell.c_lflag |= ICANON | ECHO | ISIG;
    if (tostop) shell.c_lflag |= TOSTOP;
    shell.c_cc[VMIN] = 3;
    pty.set_modes(shell);
    ASSERT_EQ(::write(writer, "abc\r", 4), 4);
    ::close(writer);
    EXPECT_EQ(pty.wait_exit(), 53) << "stopped: " << pty.wait_stopped(0);
    const std::string out = pty.output();
    EXPECT_NE(out.find("Datei nicht gefunden"), std::string::npos);
    EXPECT_NE(out.rfind("\x1b[r"), std::string::npos);
    EXPECT_GT(out.rfind("\x1b[r"), out.rfind("\x1b[1;24r")) << "the region left set";
    EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l")) << "auto-wrap left off";
    EXPECT_TRUE(testing::same_modes(pty.modes(), shell)) << "the shell's modes overwritten";
  }
}

TEST_F(TerminalKinds, KilledAfterTheShellTookTheTerminalBackDiesAndIsNotStopped) {
  for (const bool tostop : {false, true}) {
    SCOPED_TRACE(tostop ? "tostop" : "-tostop");
    TempDir dir;
    PtyOptions options;
    options.job_control = true;
    PtySession pty(options);
    pty.start(dir.path());
    ASSERT_TRUE(pty.wait_for(kPrompt));
    ASSERT_TRUE(pty.shell_takes_terminal());
    termios shell = pty.modes();
    shell.c_lflag |= ICANON | ECHO | ISIG;
    if (tostop) shell.c_lflag |= TOSTOP;
    pty.set_modes(shell);
    pty.send_signal(SIGTERM);
    EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM) << "stopped: " << pty.wait_stopped(0);
    EXPECT_TRUE(testing::same_modes(pty.modes(), shell)) << "the shell's modes overwritten";
  }
}

// Without job control the shell shares the tool's process group: modes it
// set while the tool still ran are not the tool's to give back.
TEST_F(TerminalKinds, ModesSetByOthersDuringTheRunAreNotOverwrittenAtTheEnd) {
  TempDir dir;
  PtySession pty;
  pty.start(dir.path());
  ASSERT_TRUE(pty.wait_for(kPrompt));
  pty.pump(50);
  termios other = pty.modes();
  other.c_lflag |= ECHO | ICANON;
  pty.set_modes(other);
  pty.send_signal(SIGTERM);
  EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM);
  EXPECT_TRUE(testing::same_modes(pty.modes(), other));
}

}  // namespace
}  // namespace quorvelt
