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
  // (count of them remain) and returns how many tokens it consumed.
  virtual int consumeArguments(char* const* tokens, int count);

  // The value's text: empty for a flag, else the value and one blank.
  virtual std::string formatValue() const;

  bool isSet = false;
  std::string name;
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
// skipped; a value option takes the next token whatever it is. Each skipped
// token that begins with "--" is named on standard error ("Unknown option
// skipped: <token>").
void parseOptions(int count, char* const* tokens, int optionCount, cmdLineReadable* const* table);

#endif
