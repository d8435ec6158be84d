// Title paths on a case-sensitive file system.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path_resolver.h"
#include "support/archive_writer.h"

namespace {

using testsupport::TempDir;

TEST(PathResolver, ResolvesEachComponentIgnoringCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Data/Script");
  testsupport::WriteBytes(dir / "Data/Script/Start.TXT", "x");
  struct Case {
    std::string query;
    std::string expected;
  };
  const Case cases[] = {
      {dir.Path() + "\\data\\script\\start.txt", dir / "Data/Script/Start.TXT"},
      {dir.Path() + "/DATA/Script/START.txt", dir / "Data/Script/Start.TXT"},
      {dir.Path() + "/data/new.txt", dir / "Data/new.txt"},    // a file about to be made
      {dir.Path() + "/none/Script/x", dir / "none/Script/x"},  // the rest is kept as given
      {dir.Path() + "/Data/./script", dir / "Data/./Script"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ResolvePath(c.query), c.expected) << c.query;
}

TEST(PathResolver, SeesFilesMadeAfterAListingWasCached) {
  TempDir dir;
  testsupport::WriteBytes(dir / "A.txt", "x");
  EXPECT_EQ(platform::ResolvePath(dir.Path() + "/a.TXT"), dir / "A.txt");
  testsupport::WriteBytes(dir / "B.txt", "x");
  EXPECT_EQ(platform::ResolvePath(dir.Path() + "/b.txt"), dir / "B.txt");
}

TEST(PathResolver, ConvertsCp932AndKeepsTrailBackslashes) {
  TempDir dir;
  // "ソ" is 0x83 0x5C in CP932: its second byte is a backslash and must not split the name.
  testsupport::WriteBytes(dir / "\xe3\x82\xbd.txt", "x");
  EXPECT_EQ(platform::ResolvePath(dir.Path() + "\\\x83\x5c.TXT"), dir / "\xe3\x82\xbd.txt");
}

}  // namespace
