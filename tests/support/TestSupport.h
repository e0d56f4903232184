// Helpers shared by the tests: scratch folders, small files, and running the
// velmora executable with its output captured.
#ifndef VELMORA_TESTS_SUPPORT_TESTSUPPORT_H
#define VELMORA_TESTS_SUPPORT_TESTSUPPORT_H

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& contents);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct RunResult {
  int status = -1;   // exit status, or -1 when the process did not exit normally
  int signal = 0;    // the signal that ended the process, 0 when it exited
  std::string out;   // standard output
  std::string err;   // standard error
};

// Resource limits of a run (0: none): its address space and the size of any
// file it writes, in bytes.
struct RunLimits {
  unsigned long long addressSpaceBytes = 0;
  unsigned long long fileSizeBytes = 0;
};

// Runs the velmora executable with the given arguments (no shell involved),
// standard input closed, and returns its exit status and output. `inChild`,
// when given, runs in the child process just before the program starts (to
// set up what the run should see); when it returns false the child ends with
// status 126 instead.
RunResult runVelmora(const std::vector<std::string>& args, const RunLimits& limits = {},
                     const std::function<bool()>& inChild = {});

// Captures what the calling process writes to standard output (file
// descriptor 1, C stdio included) between construction and take().
class CaptureStdout {
 public:
  CaptureStdout();
  ~CaptureStdout();
  std::string take();

 private:
  int savedFd_ = -1;
  std::string path_;
  bool taken_ = false;
};

}  // namespace testsupport

#endif
