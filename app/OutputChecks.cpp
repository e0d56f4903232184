#include "app/OutputChecks.h"

#include <cstdio>
#include <optional>
#include <string>

#include "console/OptionTable.h"
#include "io/PlyFile/PlyFile.h"
#include "platform/FileSystem.h"
#include "platform/OutputPlan.h"
#include "platform/TemporaryOutputFile.h"

bool outputCanBeCreated() {
  const std::string name = ply_file_name(options::out.value);
  const platform::OutputPlan plan = platform::planOutput(name);
  const std::string reason = platform::errorText(plan.error);
  switch (plan.problem) {
    case platform::OutputProblem::none:
      break;
    case platform::OutputProblem::isFolder:
      std::fprintf(stderr, "Cannot create the output mesh %s: it is a folder\n", name.c_str());
      return false;
    case platform::OutputProblem::notWritable:
      std::fprintf(stderr, "Cannot create the output mesh %s: the file is not writable (%s)\n", name.c_str(),
                   reason.c_str());
      return false;
    case platform::OutputProblem::folderUnusable:
      std::fprintf(stderr, "Cannot create the output mesh %s: the folder %s does not exist or is not writable (%s)\n",
                   name.c_str(), plan.temporaryFolder.c_str(), reason.c_str());
      return false;
    case platform::OutputProblem::linkLoop:
    case platform::OutputProblem::unusableName:
      std::fprintf(stderr, "Cannot create the output mesh %s: %s\n", name.c_str(), reason.c_str());
      return false;
  }
  if (plan.way == platform::OutputWay::direct) return true;
  // The temporary file is made and removed again, so that anything that
  // keeps it from being made shows now rather than after the run's work.
  const platform::TemporaryOutputFile trial(plan);
  if (trial.stream()) return true;
  std::fprintf(stderr, "Cannot create the output mesh %s: no temporary file can be created in %s (%s)\n",
               name.c_str(), plan.temporaryFolder.c_str(), platform::errorText(trial.failure().error).c_str());
  return false;
}

namespace {

// False, with the message, when `input` is the output file.
bool differs(const platform::FileIdentity& output, const std::string& outputName, const char* kind,
             const std::string& input) {
  // An input without an identity gives an empty optional, which never equals a value, so it counts
  // as different and is not reported here.
  if (platform::fileIdentity(input) != output) return true;
  std::fprintf(stderr, "The output mesh %s would overwrite the %s %s\n", outputName.c_str(), kind, input.c_str());
  return false;
}

}  // namespace

bool outputOverwritesNoInput(const RunSetup& setup) {
  const std::string name = ply_file_name(options::out.value);
  const std::optional<platform::FileIdentity> output = platform::fileIdentity(name);
  if (!output) return true;  // a file that does not exist yet is none of the inputs
  // The PLY files are opened with ".ply" appended, the others as named.
  if (!differs(*output, name, "input mesh", ply_file_name(options::in.value))) return false;
  if (!differs(*output, name, "scan list", options::scans.value)) return false;
  if (options::xForms.isSet && !differs(*output, name, "transform list", options::xForms.value)) return false;
  for (const std::string& scan : setup.scanNames)
    if (!differs(*output, name, "scan", ply_file_name(scan))) return false;
  // Without a transform list there are no names here and the loop does nothing.
  for (const std::string& xForm : setup.xFormNames)
    if (!differs(*output, name, "transform", xForm)) return false;
  return true;
}
