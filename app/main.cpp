#include <new>

#include "app/RunPipeline.h"
#include "console/OptionTable.h"
#include "geometry/AllocationFailure.h"
#include "platform/Platform.h"

namespace {

int run(int argc, char** argv) {
  platform::srand(0);
  // A value that cannot be taken is refused before anything is read.
  if (!parseOptions(argc - 1, argv + 1, options::optionCount, options::optionTable)) return 1;
  if (options::primal.isSet)
    return options::doublePrecision.isSet ? runPipeline<1, double>(argc, argv) : runPipeline<1, float>(argc, argv);
  return options::doublePrecision.isSet ? runPipeline<2, double>(argc, argv) : runPipeline<2, float>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that runs out ends the run with a message and status 1, never
  // with an abort: a failed operator new unwinds to here (releasing and
  // removing what the run holds on the way), and one that cannot unwind
  // ends through the terminate handler.
  exitOnTerminatingAllocationFailure();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    failAllocation(kAllocationFailedMessage);
  }
}
