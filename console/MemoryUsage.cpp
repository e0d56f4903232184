/*
 * Takes the reading straight from the platform layer, with no conversion or caching.
 */
#include "console/MemoryUsage.h"

#include "platform/Platform.h"

std::int64_t committedPrivateBytes() { return platform::committedPrivateBytes(); }
