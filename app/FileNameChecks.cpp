/*
 * Checks --in, then --out, and stops at the first bad name, so a run with two bad names reports
 * only --in.
 */
#include "app/FileNameChecks.h"

#include <cstdio>

#include "console/OptionTable.h"

bool meshNamesGiven() {
  for (const cmdLineString* option : {&options::in, &options::out}) {
    const std::string& name = option->value;
    if (!name.empty() && name.back() != '/') continue;
    std::fprintf(stderr, "Unsupported --%s \"%s\": a file name must not be empty\n", option->name.c_str(),
                 name.c_str());
    return false;
  }
  return true;
}
