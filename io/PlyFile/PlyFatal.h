// How the PLY library ends the process on a fatal error (after printing its
// message on standard error), and a hook that lets a harness take over.
#ifndef VELMORA_IO_PLYFILE_PLYFATAL_H
#define VELMORA_IO_PLYFILE_PLYFATAL_H

// Called with the exit status before the process ends. A handler may leave by
// throwing; when it returns, the process ends with the status all the same.
using PlyFatalHandler = void (*)(int status);

// Installs a handler (null restores the default) and returns the previous one.
PlyFatalHandler ply_set_fatal_handler(PlyFatalHandler handler);

// Ends the process with the given status, after the handler if one is set.
[[noreturn]] void ply_fatal(int status);

// Prints "<function>: bad type = <code>\n" and ends with status -1.
[[noreturn]] void ply_fatal_bad_type(const char* function, int type);

#endif
