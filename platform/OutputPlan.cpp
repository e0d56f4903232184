/*
 * Decides how an output file is to be written. planOutput asks the file system about the name and
 * gathers the answers as OutputFacts; planFromFacts turns these into a plan without asking
 * anything further, so the decision rests on the facts alone. temporaryNamePattern supplies the
 * name for a plan that uses a temporary file.
 */
#include "platform/OutputPlan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/FileSystem.h"

namespace platform {

const char* const kSystemTemporaryFolder = "/tmp";

namespace {

OutputPlan refused(OutputPlan plan, OutputProblem problem, int error) {
  plan.problem = problem;
  plan.error = error;
  return plan;
}

}  // namespace

OutputPlan planOutput(const std::string& finalName) {
  OutputFacts facts;
  const std::optional<std::string> target = replacementTarget(finalName);
  facts.linkLoop = !target;
  facts.target = target ? *target : finalName;
  if (facts.linkLoop) return planFromFacts(facts);
  const FileKind kind = fileKind(facts.target, &facts.examineError);
  facts.exists = kind != FileKind::missing;
  facts.isFolder = kind == FileKind::directory;
  facts.isRegular = kind == FileKind::regular;
  if (facts.exists && !facts.isFolder) fileWritable(facts.target, &facts.writeError);
  facts.folder = folderOf(facts.target);
  folderTakesNewFiles(facts.folder, &facts.folderError);
  return planFromFacts(facts);
}

OutputPlan planFromFacts(const OutputFacts& facts) {
  OutputPlan plan;
  plan.target = facts.target;
  if (facts.linkLoop) return refused(plan, OutputProblem::linkLoop, ELOOP);
  if (facts.isFolder) return refused(plan, OutputProblem::isFolder, EISDIR);
  // A missing parent folder also gives ENOENT, so it passes this check and is refused further down
  // as folderUnusable, through folderError.
  if (!facts.exists && facts.examineError != ENOENT)
    return refused(plan, OutputProblem::unusableName, facts.examineError);
  if (facts.exists && facts.writeError) return refused(plan, OutputProblem::notWritable, facts.writeError);
  if (facts.exists && !facts.isRegular) {
    plan.way = OutputWay::direct;
    return plan;
  }
  plan.temporaryFolder = facts.folder;
  if (facts.folderError == 0) return plan;
  // When the folder takes no new files, only an existing file can still be written, since the copy
  // needs a target to go into.
  if (!facts.exists) return refused(plan, OutputProblem::folderUnusable, facts.folderError);
  plan.way = OutputWay::copyFromTemporaryFolder;
  plan.temporaryFolder = kSystemTemporaryFolder;
  return plan;
}

std::string temporaryNamePattern(const std::string& folder, const std::string& target, long longestName) {
  static const std::string suffix = ".XXXXXX";
  const std::string base = baseNameOf(target);
  const std::string prefix = fileInFolder(folder, ".");
  // The dot and the suffix come off the name limit: with a limit of 255, room is 255 - 1 - 7 =
  // 247, so a base name of 300 bytes is cut to 247, unless the path limit below leaves less.
  long room = longestName - 1 - static_cast<long>(suffix.size());
  room = std::min(room, static_cast<long>(PATH_MAX) - 1 - static_cast<long>(prefix.size() + suffix.size()));
  std::size_t keep = room > 0 ? std::min(base.size(), static_cast<std::size_t>(room)) : 0;
  // Never end inside a UTF-8 character: back off over continuation bytes.
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  return prefix + base.substr(0, keep) + suffix;
}

}  // namespace platform
