/*
 * Checks that replacing a file is all or nothing: the new contents become visible at Commit, while
 * an abandoned or failed write leaves the old file as it was. Each test works in a temporary
 * folder of its own. Listing puts a semicolon after each entry, so one string comparison covers
 * both the target and a forgotten temporary file.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace {

using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

TEST(ReplacingFile, ReplacesTheWholeFileAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder.File("settings.ini");
  // Longer than the replacement, so old bytes would remain at the end if the file were overwritten
  // without truncation.
  WriteWholeFile(path, "old contents that are longer than the new ones");
  // A new file gets 0644 under the common umask of 022, so 0640 survives only if the mode is
  // carried over.
  chmod(path.c_str(), 0640);
  ASSERT_TRUE(platform::ReplaceFileContents(path, "new\r\n"));
  EXPECT_EQ(ReadWholeFile(path), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(folder.Listing(), "settings.ini;");  // no temporary file left
}

TEST(ReplacingFile, CreatesAMissingFileAndSupportsSeekingBack) {
  TempFolder folder;
  const std::string path = folder.File("savedata.dat");
  platform::ReplacingFile file(path);
  ASSERT_TRUE(file.IsOpen());
  // The save writer patches a size after writing what it counts.
  ASSERT_TRUE(file.Write("SIZE____body"));
  long end = std::ftell(file.File());
  // SIZE fills bytes 0 to 3, so offset 4 is the first underscore. The later seek returns to 12,
  // the end of the text.
  std::fseek(file.File(), 4, SEEK_SET);
  ASSERT_TRUE(file.Write("0008"));
  std::fseek(file.File(), end, SEEK_SET);
  EXPECT_FALSE(std::filesystem::exists(path));  // nothing visible before the commit
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadWholeFile(path), "SIZE0008body");
}

TEST(ReplacingFile, AnAbandonedWriteLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder.File("savedata.dat");
  WriteWholeFile(path, "precious");
  {
    platform::ReplacingFile file(path);
    // No Commit follows, so the destructor at the closing brace has to discard the data.
    ASSERT_TRUE(file.Write("half of the new"));
  }  // an error unwound past the writer
  EXPECT_EQ(ReadWholeFile(path), "precious");
  EXPECT_EQ(folder.Listing(), "savedata.dat;");
}

TEST(ReplacingFile, AFailedWriteLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder.File("savedata.dat");
  WriteWholeFile(path, "precious");
  // A child whose files may not grow past 1000 bytes stands for a full disk.
  pid_t pid = fork();
  if (pid == 0) {
    // Crossing the size limit raises SIGXFSZ, which kills a process by default. Once it is
    // ignored, the write fails with an ordinary error that the code under test can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = platform::ReplaceFileContents(path, std::string(100000, 'x'));
    // Status 0 means the failure was reported. _exit also keeps the child from running exit
    // handlers and flushing output buffers copied from the parent.
    _exit(ok ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
  EXPECT_EQ(ReadWholeFile(path), "precious");
  EXPECT_EQ(folder.Listing(), "savedata.dat;");
}

TEST(ReplacingFile, ATargetThatCannotBeReplacedIsReportedAndKept) {
  TempFolder folder;
  // A folder in the way of the rename.
  const std::string blocked = folder.File("blocked");
  // POSIX rename refuses to put a regular file over a directory.
  std::filesystem::create_directory(blocked);
  WriteWholeFile(blocked + "/inside", "kept");
  EXPECT_FALSE(platform::ReplaceFileContents(blocked, "data"));
  EXPECT_EQ(ReadWholeFile(blocked + "/inside"), "kept");
  EXPECT_EQ(folder.Listing(), "blocked;");
  // A folder that does not exist.
  platform::ReplacingFile missing(folder.File("no/such.ini"));
  // The parent folder "no" is absent, so nothing was opened, and the later calls must return false
  // instead of using a stream that does not exist.
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.Write("x"));
  EXPECT_FALSE(missing.Commit());
}

}  // namespace
