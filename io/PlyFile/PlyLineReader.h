// Reading PLY text lines (header lines and ASCII records) and splitting them
// into words.
//
// A line is read into one process-wide buffer and copied into a second; the
// words point into the first buffer and stay valid only until the next line
// is read. Both buffers hold 4,096 bytes and grow only for a physical line of
// more than 4,094 characters, which is read whole rather than cut, so that a
// long line never spills into the line after it.
//
// A line longer than PLY_MAX_LINE_LENGTH characters is a malformed file: it
// prints "ply_split_line: line longer than %d characters\n" (the bound) and
// ends the process with status -1 (see PlyFatal.h).
#ifndef VELMORA_IO_PLYFILE_PLYLINEREADER_H
#define VELMORA_IO_PLYFILE_PLYLINEREADER_H

#include <cstdio>

// 2^27 characters (128 MiB). The longest lines of a sound file are far
// shorter: header lines and vertex or face records are a few kilobytes at
// most (a face of 255 corners is under 3,000 characters), and even a
// triangle strip of over ten million indices written as one ASCII record
// fits. A stream without line feeds (random bytes, /dev/zero) is refused
// after reading this much, with the two line buffers and the word array of
// bounded size and all their size arithmetic far inside the int range.
constexpr int PLY_MAX_LINE_LENGTH = 1 << 27;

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
