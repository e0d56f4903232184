#include "platform/TemporaryOutputFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PendingRemoval.h"
#include "support/TestSupport.h"

using platform::OutputPlan;
using platform::OutputWay;
using platform::TemporaryOutputFile;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Names come in directory order, which is unspecified, so compare whole lists only when at most
// one entry is expected.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

ino_t inodeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

int renameFailsBusy(const char*, const char*) {
  errno = EBUSY;
  return -1;
}

// While it lives, the rename that puts a finished file in place fails as
// it does onto a mount point.
class RenameFails {
 public:
  RenameFails() : previous_(platform::setRenameFunction(renameFailsBusy)) {}
  ~RenameFails() { platform::setRenameFunction(previous_); }

 private:
  platform::RenameFunction previous_;
};

mode_t permissionsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  // The mask keeps the permission, set-id and sticky bits and drops the file type.
  return status.st_mode & 07777;
}

// Writes text to the file's stream and flushes it.
void put(TemporaryOutputFile& file, const char* text) {
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_NE(file.stream(), nullptr);
  ASSERT_GE(std::fputs(text, file.stream()), 0);
  ASSERT_EQ(std::fflush(file.stream()), 0);
}

}  // namespace

TEST(TemporaryOutputFile, TheFinalNameChangesOnlyAtCommitAndKeepsItsPermissions) {
  TempDir dir;
  const std::string out = dir.file("out.ply");
  writeFile(out, "before\n");
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  TemporaryOutputFile file(out);
  put(file, "after\n");
  EXPECT_EQ(readFile(out), "before\n");
  // The old file and the temporary one, which lies in the same folder.
  EXPECT_EQ(entriesOf(dir.path()).size(), 2u);
  EXPECT_EQ(readFile(file.path()), "after\n");
  // The caller closes the stream itself before commit, so that buffered text has reached the file
  // and a failed close is noticed.
  ASSERT_EQ(std::fclose(file.stream()), 0);
  EXPECT_TRUE(file.commit());
  EXPECT_EQ(readFile(out), "after\n");
  EXPECT_EQ(permissionsOf(out), 0640u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.ply"});
}

TEST(TemporaryOutputFile, ANewFileGetsThePermissionsOfTheUmask) {
  TempDir dir;
  const std::string out = dir.file("new.ply");
  // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
  // whole process, so it is put back afterwards.
  const mode_t previous = ::umask(027);
  {
    TemporaryOutputFile file(out);
    put(file, "x");
    ASSERT_EQ(std::fclose(file.stream()), 0);
    EXPECT_TRUE(file.commit());
  }
  ::umask(previous);
  EXPECT_EQ(permissionsOf(out), 0640u);
}

TEST(TemporaryOutputFile, AFileNotCommittedIsRemovedAndTheOldOneKept) {
  TempDir dir;
  const std::string out = dir.file("out.ply");
  writeFile(out, "before\n");
  {
    TemporaryOutputFile file(out);
    put(file, "partial");
    std::fclose(file.stream());
  }
  EXPECT_EQ(readFile(out), "before\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.ply"});
  {
    // This time the stream is still open when the object goes away, and the name never existed:
    // clean-up must work for both states and create nothing.
    TemporaryOutputFile file(dir.file("never.ply"));
    put(file, "partial");
  }
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.ply"});
}

TEST(TemporaryOutputFile, ALinkKeepsPointingAtTheReplacedFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  const std::string target = dir.file("real/target.ply");
  writeFile(target, "before\n");
  const std::string link = dir.file("link.ply");
  std::filesystem::create_symlink(target, link);
  TemporaryOutputFile file(link);
  put(file, "after\n");
  ASSERT_EQ(std::fclose(file.stream()), 0);
  ASSERT_TRUE(file.commit());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(target), "after\n");
  // The temporary file must not be left behind in the folder of the link's target either.
  EXPECT_EQ(entriesOf(dir.file("real")), std::vector<std::string>{"target.ply"});
}

TEST(TemporaryOutputFile, AFolderOrAMissingFolderGivesNoStreamAndADeviceIsWrittenDirectly) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.ply"));
  EXPECT_EQ(TemporaryOutputFile(dir.file("folder.ply")).stream(), nullptr);
  EXPECT_EQ(TemporaryOutputFile(dir.file("missing/out.ply")).stream(), nullptr);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"folder.ply"});

  TemporaryOutputFile device("/dev/null");
  ASSERT_NE(device.stream(), nullptr);
  // A device cannot be replaced by renaming, so the path is the device itself, and commit must
  // leave it a character device.
  EXPECT_EQ(device.path(), "/dev/null");
  put(device, "discarded");
  ASSERT_EQ(std::fclose(device.stream()), 0);
  EXPECT_TRUE(device.commit());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A process that ends while the file is pending, by exit or by one of the
// clean-up signals, leaves the final name as it was and no temporary file.
TEST(TemporaryOutputFileDeathTest, EndingMidWriteRemovesTheTemporaryFile) {
  struct Case {
    const char* what;
    int signal;  // 0: exit(1)
  };
  for (const Case c : {Case{"exit", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
    TempDir dir;
    const std::string out = dir.file("out.ply");
    writeFile(out, "before\n");
    const auto writeAndEnd = [&] {
      TemporaryOutputFile file(out);
      put(file, "partial");
      // std::exit does not destroy local objects, so the destructor of file never runs here and
      // the removal has to happen another way.
      if (c.signal == 0) std::exit(1);
      std::raise(c.signal);
      std::_Exit(7);  // not reached: the signal ends the process
    };
    // For signals the child must still die by that same signal after the clean-up; a handler that
    // turned it into a normal exit would fail this.
    if (c.signal == 0)
      EXPECT_EXIT(writeAndEnd(), ::testing::ExitedWithCode(1), "") << c.what;
    else
      EXPECT_EXIT(writeAndEnd(), ::testing::KilledBySignal(c.signal), "") << c.what;
    EXPECT_EQ(readFile(out), "before\n") << c.what;
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.ply"}) << c.what;
  }
}

TEST(TemporaryOutputFileDeathTest, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  const std::string out = dir.file("out.ply");
  // The signal is ignored before the file is created, so creating it must not install a handler
  // over that choice. The raise then has no effect, and exit code 3 says the commit succeeded. All
  // this happens in the child, so the test process keeps its own signal setting.
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        TemporaryOutputFile file(out);
        put(file, "whole");
        std::raise(SIGHUP);
        std::fclose(file.stream());
        std::exit(file.commit() ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(readFile(out), "whole");
}

// Beyond the file-size limit a write fails instead of ending the process.
TEST(TemporaryOutputFileDeathTest, AWriteBeyondTheFileSizeLimitFails) {
  TempDir dir;
  const std::string out = dir.file("out.ply");
  const auto writeBeyondTheLimit = [&] {
    // The text has 33 bytes against a limit of 16. The limit is set inside the child because a
    // lowered hard limit cannot normally be raised again.
    const rlimit small{16, 16};
    setrlimit(RLIMIT_FSIZE, &small);
    TemporaryOutputFile file(out);
    std::fputs("more than sixteen bytes of output", file.stream());
    // fputs may only fill the buffer, so the failure is looked for at the flush. Code 5 means the
    // flush failed as expected.
    std::exit(std::fflush(file.stream()) == EOF ? 5 : 6);
  };
  EXPECT_EXIT(writeBeyondTheLimit(), ::testing::ExitedWithCode(5), "");
  // Neither the final name nor a temporary file remains after the failed write.
  EXPECT_TRUE(entriesOf(dir.path()).empty());
}

// Where the rename cannot replace the target (a mount point), the finished
// file is copied into it: the target stays the same file with its
// permissions, and no temporary file stays.
TEST(TemporaryOutputFile, WhereTheRenameFailsTheFinishedFileIsCopiedIntoTheTarget) {
  TempDir dir;
  const std::string out = dir.file("out.ply");
  writeFile(out, "before, and longer than after\n");
  ASSERT_EQ(::chmod(out.c_str(), 0604), 0);
  const ino_t inode = inodeOf(out);
  const RenameFails renameFails;
  TemporaryOutputFile file(out);
  put(file, "after\n");
  EXPECT_EQ(readFile(out), "before, and longer than after\n");
  ASSERT_EQ(std::fclose(file.stream()), 0);
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(readFile(out), "after\n");
  EXPECT_EQ(inodeOf(out), inode);
  EXPECT_EQ(permissionsOf(out), 0604u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.ply"});
}

// With no target to copy into, a failed rename is the failure.
TEST(TemporaryOutputFile, AFailedRenameOfANewFileFailsWithItsReason) {
  TempDir dir;
  const RenameFails renameFails;
  TemporaryOutputFile file(dir.file("new.ply"));
  put(file, "x");
  ASSERT_EQ(std::fclose(file.stream()), 0);
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.failure().error, EBUSY);
  EXPECT_FALSE(file.failure().targetChanged);
  EXPECT_TRUE(entriesOf(dir.path()).empty());
}

// An output whose folder takes no new files gets its temporary file in
// another folder and is copied into when finished.
TEST(TemporaryOutputFile, ATemporaryFileElsewhereIsCopiedIntoTheTarget) {
  TempDir dir, elsewhere;
  const std::string out = dir.file("out.ply");
  writeFile(out, "before\n");
  const ino_t inode = inodeOf(out);
  OutputPlan plan;
  plan.target = out;
  plan.way = OutputWay::copyFromTemporaryFolder;
  plan.temporaryFolder = elsewhere.path();
  TemporaryOutputFile file(plan);
  put(file, "after\n");
  EXPECT_EQ(entriesOf(elsewhere.path()), std::vector<std::string>{".out.ply" + file.path().substr(file.path().size() - 7)});
  ASSERT_EQ(std::fclose(file.stream()), 0);
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(readFile(out), "after\n");
  EXPECT_EQ(inodeOf(out), inode);
  EXPECT_TRUE(entriesOf(elsewhere.path()).empty());
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.ply"});
}

// A copy that fails says so and that the target was changed.
TEST(TemporaryOutputFile, ACopyThatFailsSaysTheTargetMayBePartWritten) {
  TempDir elsewhere;
  OutputPlan plan;
  plan.target = "/dev/full";
  plan.way = OutputWay::copyFromTemporaryFolder;
  plan.temporaryFolder = elsewhere.path();
  TemporaryOutputFile file(plan);
  put(file, "more than nothing");
  ASSERT_EQ(std::fclose(file.stream()), 0);
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(file.failure().error, ENOSPC);
  EXPECT_TRUE(file.failure().targetChanged);
  EXPECT_TRUE(entriesOf(elsewhere.path()).empty());
}

// A plan with a problem gives no stream and the problem's reason.
TEST(TemporaryOutputFile, APlanWithAProblemGivesNoStream) {
  TempDir dir;
  std::filesystem::create_symlink("loop.ply", dir.file("loop.ply"));
  TemporaryOutputFile file(dir.file("loop.ply"));
  EXPECT_EQ(file.stream(), nullptr);
  EXPECT_EQ(file.failure().error, ELOOP);
  EXPECT_FALSE(file.commit());
}

// Every signal whose default action ends the process removes the pending
// file and still ends the process, by that signal.
TEST(TemporaryOutputFileDeathTest, EverySignalThatEndsTheProcessRemovesTheTemporaryFile) {
  const std::vector<int>& signals = platform::removalSignals();
  for (const int expected : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
                             SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGRTMIN,
                             SIGRTMAX})
    EXPECT_NE(std::find(signals.begin(), signals.end(), expected), signals.end()) << strsignal(expected);
  for (const int absent : {SIGKILL, SIGSTOP, SIGXFSZ, SIGCHLD, SIGCONT, SIGWINCH, SIGURG, SIGTSTP})
    EXPECT_EQ(std::find(signals.begin(), signals.end(), absent), signals.end()) << strsignal(absent);

  for (const int signal : signals) {
    // A sanitizer that catches fault signals itself reports and exits
    // instead: the handler hands the signal on to it.
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    const bool caughtByAnother = current.sa_handler != SIG_DFL;
    TempDir dir;
    const std::string out = dir.file("out.ply");
    writeFile(out, "before\n");
    const auto writeAndEnd = [&] {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      TemporaryOutputFile file(out);
      put(file, "partial");
      std::raise(signal);
      std::_Exit(7);  // not reached: the signal ends the process
    };
    const auto endedBySignal = [&](int status) {
      if (WIFSIGNALED(status)) return WTERMSIG(status) == signal;
      return caughtByAnother && WIFEXITED(status) && WEXITSTATUS(status) != 7;
    };
    EXPECT_EXIT(writeAndEnd(), endedBySignal, "") << strsignal(signal);
    EXPECT_EQ(readFile(out), "before\n") << strsignal(signal);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.ply"}) << strsignal(signal);
  }
}
