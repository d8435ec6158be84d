/*
 * Checks how a command line is cut into tokens, how response files are spliced in, how an argument
 * array is joined into one line, and which global each switch sets. Most tests run tables of
 * inputs through a helper that collects every token from the reader. The joining tests feed the
 * joined line back to the same reader and expect the original arguments. Switches write to
 * process-wide globals, so the tests reset or preset those before parsing. The response file tests
 * work inside a temporary folder, because the names they pass are relative.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/settings.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/process_recorder.h"
#include "support/temp_folder.h"

namespace {

using test::TempFolder;
using test::WriteWholeFile;

// Copies each token into its own string, so the result does not depend on the reader, which is
// gone on return.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  CmdLine reader(text);
  while (std::optional<std::string_view> token = reader.Next()) tokens.emplace_back(*token);
  return tokens;
}

using List = std::vector<std::string>;

TEST(CmdLine, CommandLineTokens) {
  struct Case {
    const char* text;
    List tokens;
  };
  // A backslash escapes only a quote outside a quoted run; before anything else, another backslash
  // included, it stays literal. A pair of quotes makes an empty token, whereas blank text makes
  // none.
  const Case cases[] = {
      {"-W -C1", {"-W", "-C1"}},
      {"  a\t b  ", {"a", "b"}},
      {"", {}},
      {" \t ", {}},
      // A switch with a quoted path joined to it: quotes dropped, blank and backslashes kept.
      {"-o\"C:\\Program Files\\Game\\\" -W", {"-oC:\\Program Files\\Game\\", "-W"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\b", {"a\\\\b"}},
      {"a\\ b", {"a\\", "b"}},  // the blank after a backslash still ends the token
      {"end\\", {"end\\"}},
      {"\"\"", {""}},
      {"\"\" x", {"", "x"}},
      {"\"a b\"c\"d\te\"", {"a bcd\te"}},
      {"\"unterminated run", {"unterminated run"}},
      {"\"\\\"", {"\\"}},  // a backslash inside a run is literal and the quote closes it
  };
  // Streaming the input names the failing row, as all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

class ResponseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = platform::GetCurrentDirectory();
    // An assertion rather than an expectation: without the change of folder, the files would be
    // written to and looked up in the wrong place.
    ASSERT_TRUE(platform::SetCurrentDirectory(folder_.Path()));
  }
  // Runs before the fixture's members are destroyed, so the process has left the temporary folder
  // by the time folder_ goes away.
  void TearDown() override { platform::SetCurrentDirectory(before_); }

  TempFolder folder_;
  std::string before_;
};

TEST_F(ResponseFileTest, FileTokensTakeThePlaceOfTheAtToken) {
  struct Case {
    const char* contents;
    List tokens;
  };
  // These rows differ from the plain command line in the line ends: a CR, an LF or both end a
  // token and also close a quoted run, so an unclosed quote cannot swallow the next line.
  const Case cases[] = {
      {"-W\n-C0\n", {"-W", "-C0"}},
      {"-W\r\n-C0\r\n", {"-W", "-C0"}},
      {"a\rb", {"a", "b"}},
      {"\"a b\" c\n", {"a b", "c"}},
      {"\"run ends at the line end\nnext", {"run ends at the line end", "next"}},
      {"\"run ends at the CR\r\nnext", {"run ends at the CR", "next"}},
      {"\"run ends at the end", {"run ends at the end"}},
      {"a\\\"b \\x", {"a\"b", "\\x"}},
      {"@nested", {"@nested"}},  // files do not nest
      {"", {}},
      {"\n\n  \t\r\n", {}},
  };
  for (const Case& c : cases) {
    WriteWholeFile("args.rsp", c.contents);
    // The surrounding tokens show that the reader goes from the line into the file and back to the
    // rest of the line, even when the file yields nothing.
    List expected = {"first"};
    expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
    expected.push_back("last");
    EXPECT_EQ(Tokens("first @args.rsp last"), expected) << c.contents;
    // As the last token, the file's tokens end the reader.
    expected.pop_back();
    // Quoting the whole token also shows that the "@" is recognised after the quotes are removed.
    EXPECT_EQ(Tokens("first \"@args.rsp\""), expected) << c.contents;
  }
}

TEST_F(ResponseFileTest, AResponseFileSetsSwitchesAsTheCommandLineWould) {
  ResetStartupFlags();
  WriteWholeFile("switches.rsp", "-W\n-C0\n");
  // Set to 0 by hand, so that the 1 expected below can only come from the switch in the file.
  g_windowed = 0;
  ParseCommandLine("@switches.rsp");
  EXPECT_EQ(g_windowed, 1);
  EXPECT_EQ(g_screenMode, 0);
}

TEST_F(ResponseFileTest, AJapaneseFileNameFromArgvIsFound) {
  ResetStartupFlags();
  WriteWholeFile("\xe6\x97\xa5.rsp", "-I\n");  // the name on disk is UTF-8
  const char* argv[] = {"veldran", "@\xe6\x97\xa5.rsp"};
  // The argument passes through the CP932 command line, so the name has to be converted back to
  // match the UTF-8 name on disk.
  ParseCommandLine(CommandLineFromArgv(2, argv));
  EXPECT_EQ(g_relativeMouse, 1);
}

TEST_F(ResponseFileTest, AMissingResponseFileShowsTheBoxAndExitsWith1) {
  struct Box {
    bool hadOwner;
    std::string text, title;
    uint32_t flags;
  };
  std::vector<Box> boxes;
  // The handler holds a reference to the local boxes, so the previous handler must be put back
  // before this test returns.
  platform::MessageBoxHandler previousBox = platform::SetMessageBoxHandler(
      [&](platform::Window* owner, std::string_view text, std::string_view title, uint32_t flags) {
        boxes.push_back({owner != nullptr, std::string(text), std::string(title), flags});
        return platform::kIdOk;
      });
  ResetStartupFlags();
  // Stays -1 if parsing returns normally, which the comparison with 1 then reports.
  int exitCode = -1;
  {
    platform::ExitRecorder exitRecorder;
    try {
      ParseCommandLine("-S @missing.rsp -A");
    } catch (const platform::ProcessExit& exited) {
      exitCode = exited.code;
    }
  }
  platform::SetMessageBoxHandler(std::move(previousBox));
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].hadOwner);
  EXPECT_EQ(boxes[0].text, "File not found 'missing.rsp'");
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(boxes[0].flags, platform::kMbOk | platform::kMbIconWarning);
  EXPECT_EQ(g_soundEnabled, 0);  // the switch before it was applied
  EXPECT_EQ(g_archivesOnly, 0);  // nothing after it was
}

TEST(Argv, EveryArgumentComesBackUnchanged) {
  List items = {"plain",  "with blank", "tab\there",     "back\\slash",   "trail\\",
                "\\\\",   "\"",         "\"\"",          "quote\"inside", "",
                "a\\\"b", "\\\"",       "-o\"C:\\x y\"", " lead",         "trail ",
                "  ",     "new\nline"};
  // The first entry is the program name; it is missing from the expected list because joining
  // leaves it out.
  std::vector<const char*> argv = {"/opt/game/veldran"};
  // The pointers refer into items, which must stay unmodified until the joined line has been
  // built.
  for (const std::string& item : items) argv.push_back(item.c_str());
  EXPECT_EQ(Tokens(JoinArguments(static_cast<int>(argv.size()), argv.data())), items);

  // Random arguments over the characters that matter to the reader.
  std::mt19937 random(12345);
  // Written as single characters rather than as a string literal, so sizeof counts exactly the
  // seven choices and no terminating null.
  const char alphabet[] = {'a', ' ', '\t', '\\', '"', '@', '-'};
  for (int round = 0; round < 500; ++round) {
    // One to four arguments of zero to seven characters each, so empty arguments occur as well.
    List randomItems(random() % 4 + 1);
    for (std::string& item : randomItems) {
      for (size_t n = random() % 8; n > 0; --n) item += alphabet[random() % sizeof alphabet];
      if (!item.empty() && item[0] == '@') item[0] = 'a';  // a leading '@' names a response file
    }
    std::vector<const char*> randomArgv = {"veldran"};
    for (const std::string& item : randomItems) randomArgv.push_back(item.c_str());
    std::string joined = JoinArguments(static_cast<int>(randomArgv.size()), randomArgv.data());
    // Stops at the first mismatch and prints the joined line instead of repeating the failure for
    // the remaining rounds.
    ASSERT_EQ(Tokens(joined), randomItems) << joined;
  }
  const char* none[] = {"veldran"};
  EXPECT_EQ(JoinArguments(1, none), "");
}

TEST(Argv, TheCommandLineIsCp932) {
  const char* argv[] = {"veldran", "-o\xe6\x97\xa5"};  // UTF-8 from the system
  // The three UTF-8 bytes become the two CP932 bytes 0x93 0xFA, and the argument comes out in
  // quotes although it contains no blank.
  EXPECT_EQ(CommandLineFromArgv(2, argv), "\"-o\x93\xfa\"");
}

TEST(ParseCommandLine, Switches) {
  struct Case {
    const char* text;
    // Each row watches a single global through this pointer; effects on other globals go
    // unchecked.
    int* flag;
    int expected;
  };
  // The rows cover letter case, a repeated switch where the later one wins, and near misses: "C3"
  // lacks its dash and "--SELDRIVERS" has a letter too many, so both leave the value at its reset
  // state. "-D3" counts as a plain "-D".
  const Case cases[] = {
      {"-C", &g_screenMode, 0},
      {"-c-1", &g_screenMode, -1},
      {"-C3", &g_screenMode, 3},
      {"-c7", &g_screenMode, 7},
      {"-C1 -C2", &g_screenMode, 2},
      {"C3", &g_screenMode, -1},
      {"--seldriver", &g_selectDriver, 1},
      {"--SelDriver", &g_selectDriver, 1},
      {"--SELDRIVER", &g_selectDriver, 1},
      {"--SELDRIVERS", &g_selectDriver, 0},
      {"--", &g_selectDriver, 0},
      {"-D", &g_debugMenu, 1},
      {"-d2", &g_debugMenu, 2},
      {"-D3", &g_debugMenu, 1},
      {"-a", &g_archivesOnly, 1},
      {"-I", &g_relativeMouse, 1},
      {"-s", &g_soundEnabled, 0},
      {"-E -M -Opath -x -", &g_screenMode, -1},
  };
  for (const Case& c : cases) {
    // Without a reset for each row, a switch from an earlier row could make a later one pass or
    // fail.
    ResetStartupFlags();
    ParseCommandLine(c.text);
    EXPECT_EQ(*c.flag, c.expected) << c.text;
  }
  ResetStartupFlags();
  g_windowed = 0;
  // A non-zero start value is needed to see that parsing clears it, as "-w" itself does not
  // concern this flag.
  g_debugMenu = 2;
  ParseCommandLine("-w");
  EXPECT_EQ(g_windowed, 1);
  EXPECT_EQ(g_debugMenu, 0);  // every parse starts without the debug menu
}

}  // namespace
