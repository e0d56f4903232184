// A PLY file opened for reading by name, with its element names, released
// when the object goes (also when a fatal error of the library leaves by an
// exception, see PlyFatalThrows).
#ifndef VELMORA_IO_PLYINPUTFILE_H
#define VELMORA_IO_PLYINPUTFILE_H

#include "io/PlyFile/PlyFile.h"

class PlyInputFile {
 public:
  // Opens the file (".ply" appended unless the name ends in it) and reads its
  // header; ply() is null when it cannot be opened or is not a PLY file.
  explicit PlyInputFile(const char* fileName) {
    ply_ = ply_open_input(fileName, &elementCount_, &names_);
  }
  ~PlyInputFile() {
    if (!ply_) return;
    ply_release_names(names_, elementCount_);
    ply_dispose_file(ply_);
  }
  PlyInputFile(const PlyInputFile&) = delete;
  PlyInputFile& operator=(const PlyInputFile&) = delete;

  PlyFile* ply() const { return ply_; }
  int elementCount() const { return elementCount_; }
  const char* name(int i) const { return names_[i]; }
  char** names() const { return names_; }

 private:
  PlyFile* ply_ = nullptr;
  int elementCount_ = 0;
  char** names_ = nullptr;
};

#endif
