/*
 * Guards the output path before the expensive work starts. The first check needs only the options
 * and asks the file system whether the output could be written. The second compares file
 * identities with the inputs, including the names in the setup's lists, so it has to run after
 * those lists are filled.
 */
#include "app/OutputChecks.h"

#include <cstdio>
#include <optional>
#include <string>

#include "console/OptionTable.h"
#include "io/PlyFile/PlyFile.h"
#include "platform/FileSystem.h"

bool outputCanBeCreated() {
  const std::string name = ply_file_name(options::out.value);
  // The tests below look at this target, while the messages show the name formed from the option.
  const std::string target = platform::replacementTarget(name);
  const platform::FileKind kind = platform::fileKind(target);
  if (kind == platform::FileKind::directory) {
    std::fprintf(stderr, "Cannot create the output mesh %s: it is a folder\n", name.c_str());
    return false;
  }
  if (kind != platform::FileKind::missing && !platform::fileWritable(target)) {
    std::fprintf(stderr, "Cannot create the output mesh %s: the file is not writable\n", name.c_str());
    return false;
  }
  const std::string folder = platform::folderOf(target);
  // A target of kind other needs only the writable test above. For a missing target this is the
  // test that decides.
  if (kind != platform::FileKind::other && !platform::folderTakesNewFiles(folder)) {
    std::fprintf(stderr, "Cannot create the output mesh %s: the folder %s does not exist or is not writable\n",
                 name.c_str(), folder.c_str());
    return false;
  }
  return true;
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
