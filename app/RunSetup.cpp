#include "app/RunSetup.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/HeaderComments.h"
#include "app/NameList.h"
#include "console/OptionTable.h"
#include "io/TransformFile.h"

int foldVerbosity() {
  // Sets the shared flag itself, so that recordBannerAndOptions, which reads it, echoes its lines
  // under full verbosity too.
  if (options::fullVerbose.isSet) options::verbose.isSet = true;
  // Bit 0 stands for verbose and bit 1 for full verbose: verbose alone gives 1, full verbose gives
  // 3 and neither gives 0.
  int flags = options::fullVerbose.isSet ? 2 : 0;
  if (options::verbose.isSet) flags |= 1;
  return flags;
}

void recordBannerAndOptions(std::vector<std::string>& headerComments) {
  const bool echo = options::verbose.isSet;
  echoAndRecord(echo, headerComments, "Running Velmora\n");
  for (const cmdLineReadable* option : options::optionTable)
    if (option->isSet)
      echoAndRecord(echo, headerComments, "\t--%s %s\n", option->name.c_str(), option->formatValue().c_str());
}

bool requiredOptionsGiven() {
  return options::in.isSet && options::out.isSet && options::scans.isSet;
}

namespace {

// The counts and the ranges the run can use; a count outside its range gives
// no colours (no sweep or cycle of the solver), or no run at all.
struct CountRange {
  const cmdLineInt& option;
  std::int32_t least;
  const char* what;
};

// The weights and the cut-off the solve can use (see the limits in
// RunSetup.h).
struct FloatRange {
  const cmdLineFloat& option;
  double least;
  double most;
  const char* what;
};

bool countInRange(const CountRange& range) {
  if (range.option.value >= range.least) return true;
  std::fprintf(stderr, "Unsupported --%s %d: %s must be at least %d\n", range.option.name.c_str(),
               range.option.value, range.what, range.least);
  return false;
}

bool floatInRange(const FloatRange& range) {
  // The limits as the float option values they stand for.
  const double value = static_cast<double>(range.option.value);
  const double least = static_cast<float>(range.least), most = static_cast<float>(range.most);
  if (value >= least && value <= most) return true;
  std::fprintf(stderr, "Unsupported --%s %g: %s must lie in [%g, %g]\n", range.option.name.c_str(), value,
               range.what, range.least, range.most);
  return false;
}

}  // namespace

bool settingsSupported(std::int64_t finestDepth) {
  constexpr int kMaxFinestDepth = 14;
  if (finestDepth < 0 || finestDepth > kMaxFinestDepth) {
    std::fprintf(stderr, "Unsupported --depth %d: the finest octree depth (%lld) must lie in 0..%d\n",
                 options::depth.value, static_cast<long long>(finestDepth), kMaxFinestDepth);
    return false;
  }
  const CountRange counts[] = {{options::iters, 1, "the number of solver iterations"},
                               {options::cycles, 1, "the number of solver cycles"},
                               {options::subdivide, 0, "the number of subdivision passes"},
                               {options::monteCarlo, 0, "the number of integration samples"}};
  for (const CountRange& range : counts)
    if (!countInRange(range)) return false;
  if (!std::isfinite(options::scale.value) || !(options::scale.value > 0.0f)) {
    std::fprintf(stderr, "Unsupported --scale %f: the scale must be a finite number above 0\n",
                 static_cast<double>(options::scale.value));
    return false;
  }
  // Weights, cut-off and fall-off that are not numbers, or infinite, make
  // every colour of the run a non-number.
  const struct {
    const cmdLineFloat& option;
    const char* what;
  } finiteSettings[] = {{options::vWeight, "value weight"},
                        {options::gWeight, "gradient weight"},
                        {options::cutOff, "cut-off"},
                        {options::grazingFallOff, "fall-off exponent"}};
  for (const auto& setting : finiteSettings)
    if (!std::isfinite(setting.option.value)) {
      std::fprintf(stderr, "Unsupported --%s %f: the %s must be a finite number\n", setting.option.name.c_str(),
                   static_cast<double>(setting.option.value), setting.what);
      return false;
    }
  const FloatRange ranges[] = {
      {options::vWeight, 0.0, kLargestValueWeight, "the value weight"},
      {options::gWeight, 0.0, kLargestGradientWeight, "the gradient weight"},
      {options::cutOff, kSmallestCutOff, kLargestCutOff, "the cut-off"}};
  for (const FloatRange& range : ranges)
    if (!floatInRange(range)) return false;
  const double vWeight = options::vWeight.value, gWeight = options::gWeight.value;
  if (vWeight > 0 && gWeight > 0 && vWeight < static_cast<float>(kSmallestWeightRatio) * gWeight) {
    std::fprintf(stderr,
                 "Unsupported --vWeight %g with --gWeight %g: with both terms the value weight must be at "
                 "least %g times the gradient weight (or 0, for the gradient term alone)\n",
                 vWeight, gWeight, kSmallestWeightRatio);
    return false;
  }
  // The solver relaxes each depth ceil(iters * iMultiplier^j) times, the
  // factor formed in float one multiplication after another. The limit is
  // compared in double: as a float it would round up to 2^31.
  float factor = static_cast<float>(options::iters.value);
  for (std::int64_t j = 0; j <= finestDepth; ++j) {
    if (!std::isfinite(factor) || factor < 0.0f || static_cast<double>(factor) > 2147483647.0) {
      std::fprintf(stderr,
                   "Unsupported --iters %d with --iMultiplier %f: the sweep count of a depth must be "
                   "a finite number from 0 to 2147483647\n",
                   options::iters.value, static_cast<double>(options::iMultiplier.value));
      return false;
    }
    factor = factor * options::iMultiplier.value;
  }
  return true;
}

// Changes the option in place, so a second call would multiply again. At depth 8 the factor is
// 2^16 = 65536.
void scaleValueWeight() {
  // 4^depth as a float: exactly the 32-bit 1 << (2 depth) for depth 0..15,
  // and defined for the depth -1 that a primal build's finest depth 0 has.
  options::vWeight.value *= std::ldexp(1.0f, 2 * options::depth.value);
}

namespace {

// What a list holds, for its messages.
struct ListKind {
  const char* option;    // the option that names it
  const char* unreadable;  // the message of a list that cannot be read
  const char* names;     // what it lists
};

const ListKind scanList{"scans", "Failed to read grid names from: %s\n", "scan names"};
const ListKind transformList{"xForms", "Failed to read xForm names from: %s\n", "transform file names"};

bool readList(const std::string& path, std::vector<std::string>& names, const ListKind& kind) {
  std::FILE* stream = std::fopen(path.c_str(), "r");
  if (stream && listIsPlyFile(path)) {
    std::fclose(stream);
    std::fprintf(stderr, "The --%s list %s is a PLY file, not a list of %s\n", kind.option, path.c_str(),
                 kind.names);
    return false;
  }
  std::optional<std::vector<std::string>> list;
  if (stream) list = readNameList(path, stream);
  if (!list) {
    std::fprintf(stderr, kind.unreadable, path.c_str());
    return false;
  }
  names = std::move(*list);
  return true;
}

// Every transform file of the list opens and holds its sixteen numbers; else
// prints which entry of the list fails, and how, and returns false. A file
// that cannot be opened is accepted with --useKD, where it stands for no
// transformation (the scan stage says so).
bool transformFilesReadable(const std::vector<std::string>& names) {
  const char* list = options::xForms.value.c_str();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char* name = names[i].c_str();
    std::FILE* stream = std::fopen(name, "r");
    if (!stream) {
      if (options::useKD.isSet) continue;
      std::fprintf(stderr, "Failed to open transform file %s (entry %zu of the transform list %s): %s\n", name,
                   i + 1, list, std::strerror(errno));
      return false;
    }
    XForm4x4<double> transform;
    const int read = readTransformElements(stream, transform);
    std::fclose(stream);
    if (read == 16) continue;
    std::fprintf(stderr,
                 "Failed to read transform file %s (entry %zu of the transform list %s): it holds %d of the 16 "
                 "numbers of a 4 x 4 matrix; matrix coordinate (%d, %d) is missing or not a number\n",
                 name, i + 1, list, read, read % 4, read / 4);
    return false;
  }
  return true;
}

}  // namespace

bool readLists(RunSetup& setup) {
  if (!readList(options::scans.value, setup.scanNames, scanList)) return false;
  if (!options::xForms.isSet) return true;
  if (!readList(options::xForms.value, setup.xFormNames, transformList)) return false;
  if (setup.scanNames.size() != setup.xFormNames.size()) {
    std::fprintf(stderr, "Grid count and xForm count differ: %d != %d\n", static_cast<int>(setup.scanNames.size()),
                 static_cast<int>(setup.xFormNames.size()));
    return false;
  }
  return transformFilesReadable(setup.xFormNames);
}
