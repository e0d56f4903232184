/*
 * Turns command-line tokens into option values and option values back into text. parseOptions
 * walks the tokens, looks up each one that begins with "--" in the caller's table, and hands the
 * match the tokens behind it. The option stores what it needs and returns how many tokens it used,
 * which tells the walk where to go on. An option given twice keeps its last value.
 */
#include "console/CmdLineOptions.h"

#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

cmdLineReadable::cmdLineReadable(const char* name_) : name(name_) {}
cmdLineReadable::~cmdLineReadable() = default;

int cmdLineReadable::consumeArguments(char* const*, int) {
  isSet = true;
  return 0;
}

std::string cmdLineReadable::formatValue() const { return std::string(); }

cmdLineInt::cmdLineInt(const char* name_, std::int32_t defaultValue)
    : cmdLineReadable(name_), value(defaultValue) {}

int cmdLineInt::consumeArguments(char* const* tokens, int count) {
  // With no token left, the default stays and isSet remains false, as if the option had not been
  // given.
  if (count <= 0) return 0;
  value = platform::atoi(tokens[0]);
  isSet = true;
  return 1;
}

std::string cmdLineInt::formatValue() const {
  char text[32];
  std::snprintf(text, sizeof text, "%d ", value);
  return text;
}

cmdLineFloat::cmdLineFloat(const char* name_, float defaultValue)
    : cmdLineReadable(name_), value(defaultValue) {}

int cmdLineFloat::consumeArguments(char* const* tokens, int count) {
  if (count <= 0) return 0;
  value = static_cast<float>(platform::atof(tokens[0]));
  isSet = true;
  return 1;
}

std::string cmdLineFloat::formatValue() const {
  // "%f" of a float can need over 300 characters (3.4e38).
  char text[400];
  std::snprintf(text, sizeof text, "%f ", static_cast<double>(value));
  return text;
}

cmdLineString::cmdLineString(const char* name_) : cmdLineReadable(name_) {}

int cmdLineString::consumeArguments(char* const* tokens, int count) {
  if (count <= 0) return 0;
  value = tokens[0];
  isSet = true;
  return 1;
}

std::string cmdLineString::formatValue() const { return value + " "; }

void parseOptions(int count, char* const* tokens, int optionCount, cmdLineReadable* const* table) {
  int i = 0;
  while (i < count) {
    const char* token = tokens[i];
    if (std::strncmp(token, "--", 2) != 0) {
      ++i;
      continue;
    }
    cmdLineReadable* match = nullptr;
    // Names must match exactly, and the first entry wins if two share a name.
    for (int k = 0; k < optionCount && !match; ++k)
      if (table[k]->name == token + 2) match = table[k];
    if (!match) {
      // Skipped like any stray token, but said, so that a misspelt option is
      // not taken for a setting that holds.
      std::fprintf(stderr, "Unknown option skipped: %s\n", token);
      ++i;
      continue;
    }
    const int remaining = count - i - 1;
    // A flag returns 0, so the next token is examined in its own right. For "--in --out x", the
    // text option in takes "--out" as its value and x is skipped.
    i += 1 + match->consumeArguments(tokens + i + 1, remaining);
  }
}
