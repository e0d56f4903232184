// Reading PLY text lines (header lines and ASCII records) and splitting them
// into words.
//
// A line is read into one process-wide buffer and copied into a second; the
// words point into the first buffer and stay valid only until the next line
// is read. Both buffers hold 4,096 bytes and grow only for a physical line of
// more than 4,094 characters, which is read whole rather than cut, so that a
// long line never spills into the line after it.
#ifndef VELMORA_IO_PLYFILE_PLYLINEREADER_H
#define VELMORA_IO_PLYFILE_PLYLINEREADER_H

#include <cstdio>

// Reads the next line of the stream and splits it at blanks and tabs. Returns
// a new array of the words (the caller frees the array, not the words), their
// number and the line's text (without its line feed, carriage returns shown
// as blanks); at the end of the stream returns null, a count of 0 and a null
// line.
char** ply_split_line(std::FILE* stream, int* wordCount, char** line);

// As ply_split_line, but the word array belongs to the reader and is valid
// until the next line is read.
char** ply_read_line_words(std::FILE* stream, int* wordCount, char** line);

#endif
