#include "io/PlyFile/PlyLineReader.h"

#include <cstdlib>
#include <cstring>

#include "io/PlyFile/PlyFatal.h"

#include "io/PlyFile/PlyMemory.h"
#include "io/PlyFile/PlyStream.h"

namespace {

constexpr int lineBufferBytes = 4096;
// A line of exactly this many characters fills the buffer up to its last
// usable position, which always holds a blank; the line's copy then ends in
// that blank.
constexpr int fullLineLength = lineBufferBytes - 2;

char* lineBuffer = nullptr;
char* lineCopy = nullptr;
int lineCapacity = 0;
char** words = nullptr;
int wordCapacity = 0;

// Room for `bytes` bytes in both line buffers; `bytes` is at most
// PLY_MAX_LINE_LENGTH + 2 (the line, its closing blank or line feed and the
// terminator), so doubling the capacity never overflows.
void reserveLine(int bytes) {
  if (bytes <= lineCapacity) return;
  constexpr int largestCapacity = PLY_MAX_LINE_LENGTH + 2;
  int capacity = lineCapacity ? lineCapacity : lineBufferBytes;
  while (capacity < bytes) capacity = capacity > largestCapacity / 2 ? largestCapacity : capacity * 2;
  lineBuffer = static_cast<char*>(PLY_REALLOC(lineBuffer, capacity));
  lineCopy = static_cast<char*>(PLY_REALLOC(lineCopy, capacity));
  lineCapacity = capacity;
}

// The buffers grown for the refused line are released, so that a caller
// who goes on after the fatal error (PlyFatalThrows) does not keep them.
[[noreturn]] void lineTooLong() {
  std::free(lineBuffer);
  std::free(lineCopy);
  lineBuffer = lineCopy = nullptr;
  lineCapacity = 0;
  std::fprintf(stderr, "ply_split_line: line longer than %d characters\n", PLY_MAX_LINE_LENGTH);
  ply_fatal(-1);
}

void reserveWords(int count) {
  if (count <= wordCapacity) return;
  int capacity = wordCapacity ? wordCapacity : 64;
  while (capacity < count) capacity *= 2;
  words = static_cast<char**>(PLY_REALLOC(words, sizeof(char*) * capacity));
  wordCapacity = capacity;
}

// Reads one physical line into lineBuffer as a terminated text that still
// ends in its line feed (when it had one). Returns false at the end of the
// stream.
bool readPhysicalLine(std::FILE* stream) {
  reserveLine(lineBufferBytes);
  int length = 0;
  bool lineFeed = false;
  for (;;) {
    const int c = ply_stream_get(stream);
    if (c == EOF) {
      if (length == 0) return false;
      break;
    }
    if (c == '\n') {
      lineFeed = true;
      break;
    }
    if (length == PLY_MAX_LINE_LENGTH) lineTooLong();
    if (length + 2 >= lineCapacity) reserveLine(length + 3);
    lineBuffer[length++] = static_cast<char>(c);
  }
  if (length == fullLineLength) {
    lineBuffer[length++] = ' ';
  } else if (lineFeed) {
    lineBuffer[length++] = '\n';
  }
  lineBuffer[length] = '\0';
  return true;
}

// Copies the text into lineCopy: a carriage return becomes a blank in both,
// the line feed a blank in the buffer and the end of the copy.
void copyLine() {
  int i = 0;
  for (; lineBuffer[i] != '\0'; ++i) {
    char c = lineBuffer[i];
    if (c == '\r') {
      c = ' ';
      lineBuffer[i] = ' ';
    } else if (c == '\n') {
      lineBuffer[i] = ' ';
      break;
    }
    lineCopy[i] = c;
  }
  lineCopy[i] = '\0';
}

// Splits lineBuffer in place at blanks and tabs; returns the word count.
int splitWords() {
  int count = 0;
  char* p = lineBuffer;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    reserveWords(count + 1);
    words[count++] = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    if (*p == '\0') break;
    *p++ = '\0';
  }
  return count;
}

}  // namespace

char** ply_read_line_words(std::FILE* stream, int* wordCount, char** line) {
  *wordCount = 0;
  *line = nullptr;
  if (!readPhysicalLine(stream)) return nullptr;
  copyLine();
  *wordCount = splitWords();
  reserveWords(1);
  *line = lineCopy;
  return words;
}

char** ply_split_line(std::FILE* stream, int* wordCount, char** line) {
  char** shared = ply_read_line_words(stream, wordCount, line);
  if (!shared) return nullptr;
  const int count = *wordCount;
  char** copy = static_cast<char**>(PLY_ALLOC(sizeof(char*) * (count > 0 ? count : 1)));
  if (count > 0) std::memcpy(copy, shared, sizeof(char*) * count);
  return copy;
}
