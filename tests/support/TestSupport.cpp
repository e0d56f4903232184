/*
 * Gives tests temporary folders, whole-file access, a runner for the program and a capture of the
 * test process's own standard output. runVelmora sends the child's output to files in a TempDir
 * and reads them after waitpid, so no pipe can fill up and stall the child. CaptureStdout points
 * descriptor 1 at a temporary file until take() or the destructor puts the saved one back.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

void limit(int resource, unsigned long long bytes) {
  // Zero means the limit is left as inherited.
  if (bytes == 0) return;
  const rlimit value{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  if (setrlimit(resource, &value) != 0) _exit(127);
}

}  // namespace

RunResult runVelmora(const std::vector<std::string>& args, const RunLimits& limits,
                     const std::function<bool()>& inChild) {
  TempDir scratch;
  const std::string outPath = scratch.file("stdout");
  const std::string errPath = scratch.file("stderr");
  // Otherwise the child would inherit pending stdio text, which inChild could flush a second time.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    limit(RLIMIT_AS, limits.addressSpaceBytes);
    limit(RLIMIT_FSIZE, limits.fileSizeBytes);
    // The hook runs with redirection and limits already in force; 126 tells its refusal apart from
    // the 127 of failed setup or exec.
    if (inChild && !inChild()) _exit(126);
    std::vector<char*> argv;
    std::string program = VELMORA_EXE;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

CaptureStdout::CaptureStdout() {
  std::fflush(stdout);
  char pattern[] = "/tmp/velmora-stdout-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  path_ = pattern;
  savedFd_ = dup(1);
  dup2(fd, 1);
  close(fd);
}

std::string CaptureStdout::take() {
  if (!taken_) {
    // Buffered text must reach the file before descriptor 1 is restored, or it would go to the
    // real output.
    std::fflush(stdout);
    dup2(savedFd_, 1);
    close(savedFd_);
    taken_ = true;
  }
  // The file is deleted after reading, so a second call returns an empty string.
  std::string text = readFile(path_);
  std::remove(path_.c_str());
  return text;
}

CaptureStdout::~CaptureStdout() {
  if (!taken_) take();
}

}  // namespace testsupport
