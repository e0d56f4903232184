/*
 * Formats printf-style lines once, then sends the same text to standard output, to a recorded
 * string, or to both. Both public overloads only unpack their variable arguments and pass them
 * through emit to formatText.
 */
#include "app/HeaderComments.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string formatText(const char* format, va_list args) {
  // The measuring call uses up the list it is given, so it works on a copy and leaves args intact
  // for the second call.
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return std::string();
  // One character more than the measured size, because vsnprintf also writes a terminating null;
  // the resize below drops it again.
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

void emit(bool echo, std::string* record, const char* format, va_list args) {
  const std::string text = formatText(format, args);
  if (echo) std::fputs(text.c_str(), stdout);
  if (!record) return;
  std::string line = text;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.size() > kHeaderCommentLength) line.resize(kHeaderCommentLength);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  *record = line;
}

}  // namespace

void echoAndRecord(bool echo, std::string* record, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(echo, record, format, args);
  va_end(args);
}

void echoAndRecord(bool echo, std::vector<std::string>& log, const char* format, ...) {
  std::string line;
  va_list args;
  va_start(args, format);
  emit(echo, &line, format, args);
  va_end(args);
  log.push_back(line);
}
