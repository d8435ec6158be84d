// The listing writer against golden files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "script/harness/script_harness.h"

namespace {

using testing_support::ScriptHarness;

// Reads in binary mode so that line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, so a missing golden file shows up as a mismatch.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Listing(ScriptHarness& h, const std::string& source) {
  EXPECT_TRUE(h.Compile(source)) << h.compileError;
  // Named per test and process: the test runner runs cases side by side.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("veldran_listing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
       std::to_string(getpid()) + ".lst");
  // The 0 alone proves little, since WriteListing also returns it for a path it cannot write; the
  // text read back is the real check.
  EXPECT_EQ(h.group->WriteListing(path.string().c_str()), 0);
  std::string text = ReadAll(path);
  std::filesystem::remove(path);
  return text;
}

const std::filesystem::path kGolden = std::filesystem::path(VELDRAN_TEST_SOURCE_DIR) / "golden";

// The golden text of `name`; with VELDRAN_UPDATE_GOLDEN set, `actual` is written as the new one.
std::string Golden(const char* name, const std::string& actual) {
  // The temporary stream is closed at the end of this statement, so ReadAll below sees the
  // finished file and an update run compares the listing with what was just written.
  if (std::getenv("VELDRAN_UPDATE_GOLDEN")) std::ofstream(kGolden / name, std::ios::binary) << actual;
  return ReadAll(kGolden / name);
}

TEST(Listing, WithoutInitBlocksOnlyTheHeaderAndEnd) {
  ScriptHarness h;
  std::string listing = Listing(h, "%A := 1\nWAIT 10\n");
  EXPECT_EQ(listing, Golden("listing_empty.lst", listing));
}

TEST(Listing, InitBlocksWithParametersPoolsAndFunctions) {
  ScriptHarness h;
  // One source covers many forms: list values, nested function calls, DEFINED on several kinds of
  // variable, call arguments in parentheses, a statement between blocks and a last block that is
  // never closed.
  std::string listing =
      Listing(h,
              "%OUT := 1\n"
              "INIT {\n"
              "  PRINT X=1 Y=[1, GETORDER(2), 3]\n"
              "  %A := INPUTNUM(GETNUM(\"N\")) + DEFINED(%@G) + DEFINED($L) + DEFINED($@T)\n"
              "  SETNUM NAME=\"A\" NUM=DEFINED(%B) x=2\n"
              "}\n"
              "%NOT := 1\n"
              "INIT {\n"
              "  SETSTR NAME=\"S\" STR=\"t\" X=1\n"
              "  SETNUM G=DEFINED(%@G) L=DEFINED($L) T=DEFINED($@T) C=DEFINED(%(\"X\")) B=DEFINED(%B)\n"
              "  CALL L A=1 (B=2)\n"
              "}\n"
              "INIT {\n"
              "  %UNFINISHED := 1\n");
  EXPECT_EQ(listing, Golden("listing_init.lst", listing));
}

TEST(Listing, UnwritablePathGivesNoFileAndZero) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("INIT {\n%A := 1\n}\n"));
  // The return value is the same as for a written listing, so the absence of the file has to be
  // checked separately.
  EXPECT_EQ(h.group->WriteListing("/nonexistent-folder/listing.lst"), 0);
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder/listing.lst"));
}

}  // namespace
