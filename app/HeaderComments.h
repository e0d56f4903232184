// The run's log of header comments: the lines that the output mesh carries
// as "comment" lines (banner, given options, timings), and the helper that
// prints a line and records it.
#ifndef VELMORA_APP_HEADERCOMMENTS_H
#define VELMORA_APP_HEADERCOMMENTS_H

#include <string>
#include <vector>

// Longest recorded line, in characters.
constexpr std::size_t kHeaderCommentLength = 1023;

// Formats a line in the printf convention. When echo is true the text goes
// to standard output unchanged. When record is given, the same text is
// stored there without its final newline, cut to kHeaderCommentLength
// characters, with any other carriage return or line feed turned into a
// blank so that a recorded line can never break a file header.
void echoAndRecord(bool echo, std::string* record, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The same, appending the recorded line to the log.
void echoAndRecord(bool echo, std::vector<std::string>& log, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#endif
