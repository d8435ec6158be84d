/*
 * Tests how the program starts, ends and finds itself: the single-instance guard, opening links,
 * relaunching, spawning, exiting and the folders it works with. Competing guards and a real
 * process exit are played out in forked children, which report through an exit status or a pipe.
 * Where a real launch or exit would disturb the test run, a recorder that lives in the scope
 * collects the request instead.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/process_recorder.h"
#include "platform/single_instance.h"
#include "support/temp_folder.h"

namespace {

using platform::InstanceGuardResult;
using platform::SingleInstanceGuard;

// Runs `body` in a child process and returns its exit status (-1 when it did not exit normally).
template <typename Body>
int InChild(Body body) {
  pid_t pid = fork();
  // _exit ends the child without running exit handlers or flushing output buffers copied from the
  // parent. Only the low 8 bits of the result survive, so body has to return 0 to 255.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int GuardInChild(const std::string& exe, const std::string& folder) {
  // The guard is a temporary that is created, read and destroyed inside the child, so asking
  // leaves no lock behind.
  return InChild([&] { return static_cast<int>(SingleInstanceGuard(exe, folder).Result()); });
}

constexpr int kAcquired = static_cast<int>(InstanceGuardResult::kAcquired);
constexpr int kAlreadyHeld = static_cast<int>(InstanceGuardResult::kAlreadyHeld);

TEST(SingleInstance, HeldAcrossProcessesUntilReleased) {
  test::TempFolder folder;
  const std::string exe = "/opt/game/veldran";
  {
    SingleInstanceGuard first(exe, folder.Path());
    ASSERT_EQ(first.Result(), InstanceGuardResult::kAcquired);
    EXPECT_EQ(GuardInChild(exe, folder.Path()), kAlreadyHeld);
    // Another executable has a guard of its own.
    EXPECT_EQ(GuardInChild("/opt/other/veldran", folder.Path()), kAcquired);
  }
  // The closing brace destroyed the first guard, which gives up the lock.
  EXPECT_EQ(GuardInChild(exe, folder.Path()), kAcquired);
}

TEST(SingleInstance, AProcessThatDiesReleasesTheGuard) {
  test::TempFolder folder;
  const std::string exe = "/opt/game/veldran";
  // One pipe tells the parent that the child has tried for the guard, the other keeps the child
  // holding it until the parent has looked.
  int ready[2];
  int finish[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(finish), 0);
  pid_t pid = fork();
  if (pid == 0) {
    SingleInstanceGuard held(exe, folder.Path());
    char byte = held.Result() == InstanceGuardResult::kAcquired ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(finish[0], &byte, 1);
    _exit(0);  // no release: the kernel drops the lock
  }
  char byte = 0;
  // Blocks until the child has reported, so the next check cannot run before the lock is taken.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(SingleInstanceGuard(exe, folder.Path()).Result(), InstanceGuardResult::kAlreadyHeld);
  ASSERT_EQ(write(finish[1], "x", 1), 1);
  // A reaped child has had its descriptors closed, so the attempt that follows does not race with
  // the release.
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(SingleInstanceGuard(exe, folder.Path()).Result(), InstanceGuardResult::kAcquired);
  for (int fd : {ready[0], ready[1], finish[0], finish[1]}) close(fd);
}

TEST(SingleInstance, AStartedProgramDoesNotInheritTheGuard) {
  test::TempFolder folder;
  const std::string exe = "/opt/game/veldran";
  {
    SingleInstanceGuard guard(exe, folder.Path());
    ASSERT_EQ(guard.Result(), InstanceGuardResult::kAcquired);
    // A program that outlives us (the browser opened for a link) must not keep the lock alive.
    ASSERT_TRUE(platform::SystemProcessLauncher().Spawn({"sleep", "1"}));
  }
  // The sleep lasts a second and should still be running here, so getting the guard shows that it
  // inherited no hold on the lock.
  EXPECT_EQ(GuardInChild(exe, folder.Path()), kAcquired);
}

TEST(SingleInstance, AFolderThatCannotHoldTheLockFileFails) {
  test::TempFolder folder;
  SingleInstanceGuard guard("/opt/game/veldran", folder.File("missing"));
  EXPECT_EQ(guard.Result(), InstanceGuardResult::kFailed);
  // The same path has to give the same name each time, or two starts would not meet. Paths that
  // differ only in case count as different programs.
  EXPECT_EQ(SingleInstanceGuard::LockFileName("/a/b"), SingleInstanceGuard::LockFileName("/a/b"));
  EXPECT_NE(SingleInstanceGuard::LockFileName("/a/b"), SingleInstanceGuard::LockFileName("/a/B"));
}

TEST(OpenUrl, OnlyWebAndMailLinksReachTheOpenerAsOneArgument) {
  platform::LaunchRecorder launcher;
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"http://example.com/a b?x=1&y=$(rm -rf ~);'\"", true},
      {"HTTPS://example.com/", true},
      {"mailto:someone@example.com", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"example.com", false},
      {"", false},
      // Control characters would let a link smuggle a second line into the opener's handling.
      {"http://example.com/\nsecond", false},
      {"http://example.com/\x01", false},
      {"http://example.com/\\n", true},  // a backslash and an n
  };
  for (const Case& c : cases) {
    // The recorder keeps adding to its list, so each case starts from an empty one.
    launcher.spawned.clear();
    EXPECT_EQ(platform::OpenUrl(c.url), c.opened) << c.url;
    if (c.opened) {
      ASSERT_EQ(launcher.spawned.size(), 1u) << c.url;
      // The link stays a single argument even with spaces, quotes and $(...) in it.
      EXPECT_EQ(launcher.spawned[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      EXPECT_TRUE(launcher.spawned.empty()) << c.url;
    }
  }
  EXPECT_FALSE(platform::OpenUrl(std::string("http://a/\0b", 11)));
  // A CP932 link goes out as UTF-8.
  launcher.spawned.clear();
  // 0x93 0xFA is 日 in CP932, which is E6 97 A5 in UTF-8.
  EXPECT_TRUE(platform::OpenUrl("http://example.com/\x93\xfa"));
  ASSERT_EQ(launcher.spawned.size(), 1u);
  EXPECT_EQ(launcher.spawned[0][1], "http://example.com/\xe6\x97\xa5");
  // A handler that cannot be started is reported.
  launcher.result = false;
  EXPECT_FALSE(platform::OpenUrl("http://example.com/"));
}

TEST(Relaunch, StartsTheExecutableWithItsPathFirstAndTheSwitchAlone) {
  platform::LaunchRecorder launcher;
  EXPECT_TRUE(platform::Relaunch("/opt/game dir/veldran", {"-c3"}));
  // Recorded as replaced and not as spawned, because a relaunch takes over the current process.
  ASSERT_EQ(launcher.replaced.size(), 1u);
  EXPECT_EQ(launcher.replaced[0], (std::vector<std::string>{"/opt/game dir/veldran", "-c3"}));
  EXPECT_FALSE(platform::Relaunch("", {"-c3"}));
}

TEST(Relaunch, AProgramThatCannotStartLeavesThisProcessRunning) {
  test::TempFolder folder;
  // No recorder is in scope, so this is a real attempt, and a success would have replaced the test
  // program.
  EXPECT_FALSE(platform::Relaunch(folder.File("no-such-program"), {"-c1"}));
}

TEST(Spawn, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  test::TempFolder folder;
  const std::string out = folder.File("out");
  // Separators, substitutions, quotes, a backslash and a glob, which a shell would act on if it
  // parsed the text.
  const std::string tricky = "a b;c|d&e $(touch pwned) `x` 'q' \"w\" \\ *";
  // The script only copies its first argument; the argument itself is never read as a command.
  ASSERT_TRUE(platform::SystemProcessLauncher().Spawn(
      {"sh", "-c", "printf '%s' \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"", "sh", tricky, out}));
  // Spawn does not wait for the program, so the result is polled for up to 500 rounds. The script
  // writes to a .tmp name and renames it, so a file that is not empty is complete.
  for (int i = 0; i < 500 && test::ReadWholeFile(out).empty(); ++i) platform::Sleep(10);
  EXPECT_EQ(test::ReadWholeFile(out), tricky);
  // A program that cannot be started has to be reported to the caller of Spawn.
  EXPECT_FALSE(platform::SystemProcessLauncher().Spawn({"/no/such/program"}));
}

TEST(ExitProcess, TheHandlerSeesTheCodeAndTheProcessEndsWithIt) {
  {
    platform::ExitRecorder recorder;
    try {
      // While the recorder lives, ExitProcess throws ProcessExit with the code instead of ending
      // the process.
      platform::ExitProcess(7);
    } catch (const platform::ProcessExit& exited) {
      EXPECT_EQ(exited.code, 7);
    }
  }
  // Without a recorder the process really ends with the code.
  EXPECT_EQ(InChild([]() -> int { platform::ExitProcess(3); }), 3);
}

TEST(ModulePath, NamesThisExecutableAndItsFolder) {
  std::string path = platform::GetModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_EQ(path.substr(path.size() - std::string("tests_platform").size()), "tests_platform");
  // FolderOf keeps the trailing slash, so folder and name join without a separator. A bare name
  // has no folder and gives an empty string.
  EXPECT_EQ(platform::FolderOf(path) + "tests_platform", path);
  EXPECT_EQ(platform::FolderOf("veldran"), "");
  EXPECT_EQ(platform::FolderOf("/veldran"), "/");
}

TEST(CurrentDirectory, ChangesAndReportsTheFolder) {
  test::TempFolder folder;
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end for the tests that follow.
  std::string before = platform::GetCurrentDirectory();
  ASSERT_TRUE(platform::SetCurrentDirectory(folder.Path()));
  // The system reports the path with symbolic links resolved, and the temporary folder may lie
  // behind one, so the expected path is resolved too.
  EXPECT_EQ(platform::GetCurrentDirectory(), std::filesystem::canonical(folder.Path()).string());
  EXPECT_FALSE(platform::SetCurrentDirectory(folder.File("missing")));
  ASSERT_TRUE(platform::SetCurrentDirectory(before));
}

}  // namespace
