// The four kinds of command-line option: a flag, an integer, a float and a
// text. Each knows its name (without the leading dashes), whether it was
// given, and its value with a built-in default.
#ifndef VELMORA_CONSOLE_CMDLINEOPTIONS_H
#define VELMORA_CONSOLE_CMDLINEOPTIONS_H

#include <cstdint>
#include <string>

// The flag option, and the base of the value options.
class cmdLineReadable {
 public:
  explicit cmdLineReadable(const char* name);
  virtual ~cmdLineReadable();
  cmdLineReadable(const cmdLineReadable&) = delete;
  cmdLineReadable& operator=(const cmdLineReadable&) = delete;

  // Takes the option's value from the tokens that follow the option token
  // (count of them remain) and returns how many tokens it consumed. A value
  // option refuses a value that is missing (no token left, or the next token
  // begins with "--" and so is an option; nothing is consumed) or that does
  // not convert whole (the token is consumed): its value and `isSet` then
  // stay as they were, and `problem` says why.
  virtual int consumeArguments(char* const* tokens, int count);

  // The value's text: empty for a flag, else the value and one blank.
  virtual std::string formatValue() const;

  bool isSet = false;
  std::string name;
  // Empty, or why the last value given could not be taken (a message line
  // naming the option and the value, without its newline).
  std::string problem;

 protected:
  // The value token, or null after setting `problem` when there is none.
  const char* valueToken(char* const* tokens, int count);
  void refuseValue(const char* token, const char* reason);
};

class cmdLineInt : public cmdLineReadable {
 public:
  cmdLineInt(const char* name, std::int32_t defaultValue);
  int consumeArguments(char* const* tokens, int count) override;
  std::string formatValue() const override;

  std::int32_t value;
};

class cmdLineFloat : public cmdLineReadable {
 public:
  cmdLineFloat(const char* name, float defaultValue);
  int consumeArguments(char* const* tokens, int count) override;
  std::string formatValue() const override;

  float value;
};

// A text option; its value is kept whole, whatever its length.
class cmdLineString : public cmdLineReadable {
 public:
  explicit cmdLineString(const char* name);
  int consumeArguments(char* const* tokens, int count) override;
  std::string formatValue() const override;

  std::string value;
};

// Fills the options of the table from the command-line tokens (those after
// the program name). Tokens that are not "--" and an option name are
// skipped; each skipped token that begins with "-" or "/" (an option written
// with one dash or in another platform's style, or a misspelt one) is named
// on standard error ("Unknown option skipped: <token>"). Returns false when a
// value option refused its value, after printing each such problem on
// standard error, one line each.
bool parseOptions(int count, char* const* tokens, int optionCount, cmdLineReadable* const* table);

#endif
