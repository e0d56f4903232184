/*
 * Matches command-line tokens to table entries and lets the matched option take its own value from
 * the tokens behind it. Two results travel separately: the return value says how far the scan
 * moves on, while a refusal is left in `problem`, which parseOptions prints after the call. The
 * scan continues after a refusal, so one pass can report several bad values.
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

const char* cmdLineReadable::valueToken(char* const* tokens, int count) {
  if (count <= 0) {
    problem = "Missing value for --" + name + ": it is the last token on the command line";
    return nullptr;
  }
  // Only a double dash marks an option here, so a negative number such as -5 still passes as a
  // value.
  if (std::strncmp(tokens[0], "--", 2) == 0) {
    problem = "Missing value for --" + name + ": the token after it, " + tokens[0] + ", is an option";
    return nullptr;
  }
  return tokens[0];
}

void cmdLineReadable::refuseValue(const char* token, const char* reason) {
  problem = "Bad value for --" + name + ": \"" + token + "\" " + reason;
}

cmdLineInt::cmdLineInt(const char* name_, std::int32_t defaultValue)
    : cmdLineReadable(name_), value(defaultValue) {}

int cmdLineInt::consumeArguments(char* const* tokens, int count) {
  const char* token = valueToken(tokens, count);
  if (!token) return 0;
  std::int32_t number = 0;
  bool inRange = false;
  if (!platform::parseWholeInt32(token, number, inRange)) {
    refuseValue(token, "is not a decimal integer");
  } else if (!inRange) {
    refuseValue(token, "is outside the 32-bit integer range");
  } else {
    value = number;
    isSet = true;
  }
  // A refused token counts as consumed too; otherwise parseOptions would look at it again as a
  // stray token.
  return 1;
}

std::string cmdLineInt::formatValue() const {
  char text[32];
  // The longest text, "-2147483648 ", takes 13 bytes with its terminator.
  std::snprintf(text, sizeof text, "%d ", value);
  return text;
}

cmdLineFloat::cmdLineFloat(const char* name_, float defaultValue)
    : cmdLineReadable(name_), value(defaultValue) {}

int cmdLineFloat::consumeArguments(char* const* tokens, int count) {
  const char* token = valueToken(tokens, count);
  if (!token) return 0;
  double number = 0;
  if (!platform::parseWholeDouble(token, number)) {
    refuseValue(token, "is not a number");
  } else {
    value = static_cast<float>(number);
    isSet = true;
  }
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
  const char* token = valueToken(tokens, count);
  if (!token) return 0;
  value = token;
  isSet = true;
  return 1;
}

std::string cmdLineString::formatValue() const { return value + " "; }

bool parseOptions(int count, char* const* tokens, int optionCount, cmdLineReadable* const* table) {
  bool valuesTaken = true;
  int i = 0;
  while (i < count) {
    const char* token = tokens[i];
    cmdLineReadable* match = nullptr;
    // The name must match exactly, including case; "--depth=9" therefore matches no option called
    // depth.
    if (std::strncmp(token, "--", 2) == 0)
      for (int k = 0; k < optionCount && !match; ++k)
        if (table[k]->name == token + 2) match = table[k];
    if (!match) {
      // Skipped like any stray token, but said when it looks like an option,
      // so that a misspelt one is not taken for a setting that holds.
      if (token[0] == '-' || token[0] == '/') std::fprintf(stderr, "Unknown option skipped: %s\n", token);
      ++i;
      continue;
    }
    const int remaining = count - i - 1;
    // Without this, an option given twice, first badly and then well, would print its old problem
    // again. The result stays false even then, since valuesTaken is never set back.
    match->problem.clear();
    // For "--depth 9 --primal", i goes from 0 to 2 and then 3. For "--depth --primal" nothing is
    // consumed, so i becomes 1 and --primal is still recognised.
    i += 1 + match->consumeArguments(tokens + i + 1, remaining);
    if (!match->problem.empty()) {
      std::fprintf(stderr, "%s\n", match->problem.c_str());
      valuesTaken = false;
    }
  }
  return valuesTaken;
}
