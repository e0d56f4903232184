#include "io/PlyFile/PlyFatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
PlyFatalHandler fatalHandler = nullptr;
}

PlyFatalHandler ply_set_fatal_handler(PlyFatalHandler handler) {
  const PlyFatalHandler previous = fatalHandler;
  fatalHandler = handler;
  return previous;
}

void ply_fatal(int status) {
  if (fatalHandler) fatalHandler(status);
  std::exit(status);
}

void ply_fatal_bad_type(const char* function, int type) {
  std::fprintf(stderr, "%s: bad type = %d\n", function, type);
  ply_fatal(-1);
}
