/*
 * Exercises the small helpers around the script engine: flag bits, random numbers, search paths,
 * path building, rectangles, file loading and message boxes. The flags, the search paths and the
 * message box handler are global, so a test that uses them sets its own starting state and puts it
 * back at the end. An expectation that depends on an earlier step relies on the order of the
 * lines.
 */
#include "script/utilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "platform/message_box.h"
#include "script/flags.h"
#include "script/search_path.h"

namespace {

// Flag n lives in byte n / 8 under the mask 0x80 >> (n % 8), so the lowest flag of a byte is its
// highest bit. Flag 7 is 0x01 in byte 0, flag 8 is 0x80 in byte 1, and 2047 is 0x01 in byte 255.
TEST(Flags, BitOrderIsPartOfTheSaveFile) {
  ClearFlags();
  SetFlag(7, 1);
  EXPECT_EQ(g_flags[0], 0x01);
  SetFlag(8, 1);
  EXPECT_EQ(g_flags[1], 0x80);
  SetFlag(0, 1);
  EXPECT_EQ(g_flags[0], 0x81);
  SetFlag(2047, 1);
  EXPECT_EQ(g_flags[255], 0x01);
  EXPECT_EQ(TestFlag(7), 1);
  EXPECT_EQ(TestFlag(6), 0);
  SetFlag(7, 0);
  EXPECT_EQ(g_flags[0], 0x80);

  // Setting a flag outside 0 to 2047 must leave all the bytes as they were, hence the comparison
  // of the whole array; reading one gives 0.
  uint8_t before[kFlagBytes];
  std::copy(g_flags, g_flags + kFlagBytes, before);
  SetFlag(2048, 1);
  SetFlag(-1, 1);
  EXPECT_TRUE(std::equal(before, before + kFlagBytes, g_flags));
  EXPECT_EQ(TestFlag(2048), 0);
  EXPECT_EQ(TestFlag(-5), 0);
  ClearFlags();
  EXPECT_EQ(TestFlag(0), 0);
}

// The generator carries its state from call to call, so the values hold only right after seeding
// and in this order.
TEST(Random, SeedOneGivesTheKnownSequence) {
  Rand_Seed(1);
  EXPECT_EQ(Rand_Next(), 41);
  EXPECT_EQ(Rand_Next(), 18467);
  EXPECT_EQ(Rand_Next(), 6334);
}

TEST(SearchPaths, AddListDropsBlanksAndEmptyParts) {
  SearchPathList list;
  EXPECT_EQ(list.AddList("a; b\\ ;c/;;  d e"), 4);
  std::vector<std::string> dirs;
  for (ListNode* n = list.head; n; n = n->next) dirs.push_back(static_cast<SearchPath*>(n)->directory);
  EXPECT_EQ(dirs, (std::vector<std::string>{"a\\", "b\\", "c/", "de\\"}));
  EXPECT_EQ(list.AddList(" ; ;"), 0);
  EXPECT_EQ(list.count, 4u);
}

TEST(SearchPaths, ResolveScriptPathWithAndWithoutSeparator) {
  std::set<std::string> entries = {"x.txt", "pics\\y.png", "sound/z.ogg"};
  // Stands in for the archive lookup: an exact, case-sensitive match against the set.
  EntryExists exists = [&](const std::string& n) { return entries.count(n) > 0; };
  g_searchPaths.DeleteAll();
  g_searchPaths.AddList("pics;sound/");

  std::string out = "untouched";
  EXPECT_TRUE(ResolveScriptPath(exists, "x.txt", &out));
  EXPECT_EQ(out, "x.txt");
  EXPECT_TRUE(ResolveScriptPath(exists, "y.png", &out));
  EXPECT_EQ(out, "pics\\y.png");
  EXPECT_TRUE(ResolveScriptPath(exists, "z.ogg", &out));
  EXPECT_EQ(out, "sound/z.ogg");

  out = "untouched";
  // A bare name that is found nowhere leaves the output alone.
  EXPECT_FALSE(ResolveScriptPath(exists, "missing.png", &out));
  EXPECT_EQ(out, "untouched");
  // A name with a separator is looked up only as given, never through the search paths.
  EXPECT_FALSE(ResolveScriptPath(exists, "sub/x.txt", &out));
  // Here the output is overwritten although the result is false, so callers must go by the return
  // value.
  EXPECT_EQ(out, "sub/x.txt");
  EXPECT_TRUE(ResolveScriptPath(exists, "pics\\y.png", nullptr));
  g_searchPaths.DeleteAll();
}

// For each part, nullptr keeps what the path has, an empty text drops it, and other text replaces
// it.
TEST(MakePathFrom, SplitsAndJoins) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    const char* expected;
  };
  // An extension may come with or without its dot, and a folder without a closing separator gets a
  // backslash. Only the last dot starts the extension, so replacing the name in name.tar.gz gives
  // base.gz.
  const Case cases[] = {
      {"C:\\game\\save\\data.dat", nullptr, nullptr, nullptr, nullptr, "C:\\game\\save\\data.dat"},
      {"C:\\game\\save\\data.dat", "", "", nullptr, "", "data"},  // a bare file name
      {"C:\\game\\veldran.exe", nullptr, nullptr, "savedata", "dat", "C:\\game\\savedata.dat"},
      {"C:\\game\\veldran.exe", nullptr, nullptr, nullptr, ".ini", "C:\\game\\veldran.ini"},
      {"data/script.txt", nullptr, "other", nullptr, nullptr, "other\\script.txt"},
      {"data/script.txt", nullptr, "other/", nullptr, nullptr, "other/script.txt"},
      {"a.b/c", nullptr, nullptr, nullptr, "x", "a.b/c.x"},  // the dot of a folder is not an extension
      {"name.tar.gz", nullptr, nullptr, nullptr, nullptr, "name.tar.gz"},
      {"name.tar.gz", nullptr, nullptr, "base", nullptr, "base.gz"},
      {"x", "D:", nullptr, nullptr, nullptr, "D:x"},
      // 0x95 0x5C is one double-byte character: its trail byte is no separator.
      {"\x95\x5C.txt", nullptr, "", nullptr, nullptr, "\x95\x5C.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakePathFrom(c.path, c.drive, c.dir, c.name, c.ext), c.expected) << c.path;
}

TEST(Rects, CentreAndHitTest) {
  Point p;
  // The middle of -3 and 0 is -1.5 and comes out as -2; a plain (left + right) / 2 would give -1.
  Rect{-3, 0, 0, 0}.GetCenter(p);
  EXPECT_EQ(p.x, -2);
  Rect r{10, 20, 30, 60};
  // Moving keeps the size: 20 by 40 around the origin spans -10 to 10 and -20 to 20.
  r.MoveCenterTo(0, 0);
  EXPECT_EQ(r.left, -10);
  EXPECT_EQ(r.top, -20);
  EXPECT_EQ(r.right, 10);
  EXPECT_EQ(r.bottom, 20);

  Rect rects[] = {{0, 0, 10, 10}, {5, 5, 20, 20}};
  // The point lies in both rectangles, and the lower index wins.
  EXPECT_EQ(FindRectAt(rects, 2, 7, 7), 0);
  EXPECT_EQ(FindRectAt(rects, 2, 20, 20), 1);  // the right and bottom edges are inside
  EXPECT_EQ(FindRectAt(rects, 2, 21, 5), -1);
  EXPECT_EQ(FindRectAt(rects, 0, 7, 7), -1);
}

TEST(LoadFile, EmptyAndMissingFiles) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("veldran_loadfile_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string empty = (dir / "empty.bin").string();
  std::fclose(std::fopen(empty.c_str(), "wb"));
  auto bytes = LoadFile(empty);
  ASSERT_TRUE(bytes.has_value());
  // An empty file is a value with no bytes; only a missing one gives no value.
  EXPECT_TRUE(bytes->empty());

  std::string full = (dir / "full.bin").string();
  std::FILE* f = std::fopen(full.c_str(), "wb");
  std::fwrite("ab\0c", 1, 4, f);
  std::fclose(f);
  bytes = LoadFile(full);
  ASSERT_TRUE(bytes.has_value());
  // Both lengths are given as 4 because the zero byte would otherwise end the text after "ab".
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("ab\0c", 4));

  EXPECT_FALSE(LoadFile((dir / "missing.bin").string()).has_value());
  std::filesystem::remove_all(dir);
}

TEST(MessageBoxf, FormatsLongTextsWhole) {
  std::string shown, title;
  auto previous = platform::SetMessageBoxHandler(
      [&](platform::Window*, std::string_view text, std::string_view t, uint32_t flags) {
        shown = text;
        title = t;
        EXPECT_EQ(flags, platform::kMbOk);
        return platform::kIdOk;
      });
  // The formatted text has 3003 characters and must arrive uncut.
  std::string longText(3000, 'x');
  EXPECT_EQ(MessageBoxf(nullptr, "Error", "%s(%d)", longText.c_str(), 5), platform::kIdOk);
  EXPECT_EQ(shown, longText + "(5)");
  EXPECT_EQ(title, "Error");
  // The handler refers to this test's local strings, so it must be gone before they are.
  platform::SetMessageBoxHandler(previous);
}

}  // namespace
