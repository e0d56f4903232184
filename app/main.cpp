#include "app/RunPipeline.h"
#include "console/OptionTable.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  platform::srand(0);
  parseOptions(argc - 1, argv + 1, options::optionCount, options::optionTable);
  if (options::primal.isSet)
    return options::doublePrecision.isSet ? runPipeline<1, double>(argc, argv) : runPipeline<1, float>(argc, argv);
  return options::doublePrecision.isSet ? runPipeline<2, double>(argc, argv) : runPipeline<2, float>(argc, argv);
}
