/*
 * Reports fatal errors and ends the process through one path, ply_fatal_because, where an
 * installed handler may throw instead; the handler, file name and out-of-memory flag are shared by
 * the whole program.
 */
#include "io/PlyFile/PlyFatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

PlyFatalHandler fatalHandler = nullptr;
const char* fatalFileName = nullptr;
bool outOfMemory = false;

// Returning when memory has run out lets ply_fatal_because go on to std::exit.
void throwFatal(int status) {
  if (!outOfMemory) throw PlyFatalError{status};
}

}  // namespace

PlyFatalHandler ply_set_fatal_handler(PlyFatalHandler handler) {
  const PlyFatalHandler previous = fatalHandler;
  fatalHandler = handler;
  return previous;
}

void ply_set_fatal_file_name(const char* name) { fatalFileName = name; }

const char* ply_fatal_file_name() { return fatalFileName; }

void ply_fatal(int status) { ply_fatal_because(status, 0); }

void ply_fatal_because(int status, int error) {
  if (fatalFileName && error != 0)
    std::fprintf(stderr, "In PLY file: %s (%s)\n", fatalFileName, std::strerror(error));
  else if (fatalFileName)
    std::fprintf(stderr, "In PLY file: %s\n", fatalFileName);
  if (fatalHandler) fatalHandler(status);
  std::exit(status);
}

void ply_fatal_out_of_memory(int status) {
  outOfMemory = true;
  try {
    ply_fatal(status);
  } catch (...) {  // another handler's exception
    // Reached only when a handler threw; later errors must not still count as out of memory.
    outOfMemory = false;
    throw;
  }
}

void ply_fatal_bad_type(const char* function, int type) {
  std::fprintf(stderr, "%s: bad type = %d\n", function, type);
  ply_fatal(-1);
}

PlyFatalThrows::PlyFatalThrows() : previous_(ply_set_fatal_handler(throwFatal)) {}

// Nested objects must end in reverse order, or a stale handler is put back.
PlyFatalThrows::~PlyFatalThrows() { ply_set_fatal_handler(previous_); }
