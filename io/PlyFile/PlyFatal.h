// How the PLY library ends the process on a fatal error (after printing its
// message on standard error), and a hook that lets a caller take over.
//
// When the error concerns a file the library opened by name, the message is
// followed by the line "In PLY file: <name>\n" (the name as opened, ".ply"
// included); after a failed write the line also gives the system's reason:
// "In PLY file: <name> (<reason>)\n".
#ifndef VELMORA_IO_PLYFILE_PLYFATAL_H
#define VELMORA_IO_PLYFILE_PLYFATAL_H

// Called with the exit status before the process ends. A handler may leave by
// throwing; when it returns, the process ends with the status all the same.
using PlyFatalHandler = void (*)(int status);

// Installs a handler (null restores the default) and returns the previous one.
PlyFatalHandler ply_set_fatal_handler(PlyFatalHandler handler);

// Ends the process with the given status, after the handler if one is set.
[[noreturn]] void ply_fatal(int status);

// ply_fatal after a failed call of the system whose errno was `error` (0:
// none known).
[[noreturn]] void ply_fatal_because(int status, int error);

// ply_fatal for an allocation that failed: memory that runs out is no fault
// of the file, so PlyFatalThrows lets it end the process.
[[noreturn]] void ply_fatal_out_of_memory(int status);

// Prints "<function>: bad type = <code>\n" and ends with status -1.
[[noreturn]] void ply_fatal_bad_type(const char* function, int type);

// The name that fatal messages give as the file they concern (not copied;
// null for none). The library sets it whenever it starts work on a file.
void ply_set_fatal_file_name(const char* name);
const char* ply_fatal_file_name();

// What the handler of PlyFatalThrows throws: the status the process would
// have ended with. The message has been printed by then.
struct PlyFatalError {
  int status;
};

// While an object of this class lives, the library's fatal errors throw
// PlyFatalError instead of ending the process, so that a caller can refuse
// one file and go on; a failed allocation still ends the process. Whatever the library made for a file stays owned by
// its PlyFile (release it with ply_dispose_file); list item arrays already
// stored in a caller's record belong to the caller.
class PlyFatalThrows {
 public:
  PlyFatalThrows();
  ~PlyFatalThrows();
  PlyFatalThrows(const PlyFatalThrows&) = delete;
  PlyFatalThrows& operator=(const PlyFatalThrows&) = delete;

 private:
  PlyFatalHandler previous_;
};

#endif
