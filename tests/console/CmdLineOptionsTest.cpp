/*
 * Checks how command line tokens become option values, and what is said about tokens that are
 * refused or unknown. Most tests build a fresh Table, parse a token list, then look at the
 * options' isSet and value, the returned flag and the text on standard error. The last two tests
 * call formatValue and consumeArguments on single options, without the parser. A refused value
 * must leave the option as it was, whether at its default or at an earlier setting.
 */
#include "console/CmdLineOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A private option table shaped like the program's, so each case starts
// from the defaults.
struct Table {
  cmdLineString in{"in"};
  cmdLineInt depth{"depth", 8};
  cmdLineFloat scale{"scale", 1.1f};
  cmdLineReadable verbose{"verbose"};
  // These pointers lead to the members of this very object, so a copied Table would still parse
  // into the original. The count passed in parse must match the length of this array.
  cmdLineReadable* entries[4] = {&in, &depth, &scale, &verbose};

  // Takes the tokens by value because the parser wants writable char pointers. The pointers end
  // with this call, so the checks made after it rely on the options holding their own text.
  bool parse(std::vector<std::string> tokens) {
    std::vector<char*> pointers;
    for (auto& t : tokens) pointers.push_back(t.data());
    return parseOptions(static_cast<int>(pointers.size()), pointers.data(), 4, entries);
  }
};

}  // namespace

TEST(ParseOptions, NoTokensKeepEveryDefault) {
  Table t;
  // With no tokens the count is 0 and the pointer array may be null, so the parser must not read
  // from it.
  t.parse({});
  EXPECT_FALSE(t.in.isSet || t.depth.isSet || t.scale.isSet || t.verbose.isSet);
  EXPECT_EQ(t.depth.value, 8);
  EXPECT_EQ(t.scale.value, 1.1f);
  EXPECT_TRUE(t.in.value.empty());
}

TEST(ParseOptions, TokenRules) {
  // The field valuesTaken is the result of parse. It turns false when a value is missing or
  // refused, but an unknown option alone is only named and leaves it true.
  struct Case {
    std::vector<std::string> tokens;
    bool depthSet;
    int depth;
    bool verbose;
    bool valuesTaken;
    std::string err;  // one line per token named or value refused
  };
  // Position decides what a token means. After --depth, -3 is a value, since only a token that
  // starts with two dashes counts as an option there; standing alone, -3 is named as unknown. In
  // the row with 4 and then x, the first --depth sets 4 and the second is refused, so isSet and 4
  // remain while parse returns false.
  const Case cases[] = {
      {{"--depth", "9"}, true, 9, false, true, ""},
      {{"--depth", "-3"}, true, -3, false, true, ""},
      {{"--depth", "+7"}, true, 7, false, true, ""},
      // A value option at the end, or followed by an option, takes nothing
      // and is refused; the option after it still holds.
      {{"--depth"}, false, 8, false, false,
       "Missing value for --depth: it is the last token on the command line\n"},
      {{"--depth", "--verbose"}, false, 8, true, false,
       "Missing value for --depth: the token after it, --verbose, is an option\n"},
      {{"--depth", "--depht", "3"}, false, 8, false, false,
       "Missing value for --depth: the token after it, --depht, is an option\n"
       "Unknown option skipped: --depht\n"},
      // Values that do not convert whole are consumed and refused.
      {{"--depth", "9x", "--verbose"}, false, 8, true, false, "Bad value for --depth: \"9x\" is not a decimal integer\n"},
      {{"--depth", "abc"}, false, 8, false, false, "Bad value for --depth: \"abc\" is not a decimal integer\n"},
      {{"--depth", "1e3"}, false, 8, false, false, "Bad value for --depth: \"1e3\" is not a decimal integer\n"},
      {{"--depth", " 6"}, false, 8, false, false, "Bad value for --depth: \" 6\" is not a decimal integer\n"},
      {{"--depth", ""}, false, 8, false, false, "Bad value for --depth: \"\" is not a decimal integer\n"},
      {{"--depth", "99999999999"}, false, 8, false, false,
       "Bad value for --depth: \"99999999999\" is outside the 32-bit integer range\n"},
      {{"--depth", "4", "--depth", "x"}, true, 4, false, false, "Bad value for --depth: \"x\" is not a decimal integer\n"},
      // Tokens that look like options but are none are named; others pass.
      {{"-depth", "9"}, false, 8, false, true, "Unknown option skipped: -depth\n"},    // one dash
      {{"/depth", "9"}, false, 8, false, true, "Unknown option skipped: /depth\n"},    // slash
      {{"--Depth", "9"}, false, 8, false, true, "Unknown option skipped: --Depth\n"},  // other case
      {{"--foo", "9"}, false, 8, false, true, "Unknown option skipped: --foo\n"},      // unknown name
      {{"--", "--verbose", "3"}, false, 8, true, true, "Unknown option skipped: --\n"},  // bare dashes, stray value
      {{"-", "-3", "depth"}, false, 8, false, true, "Unknown option skipped: -\nUnknown option skipped: -3\n"},
      {{"--depth", "4", "--depth", "6"}, true, 6, false, true, ""},
      {{"9", "--verbose", "--depth", "2"}, true, 2, true, true, ""},
      // Misspelt names, each named once.
      {{"--depht", "5", "--verbos", "--in", "a.ply", "--inn"}, false, 8, false, true,
       "Unknown option skipped: --depht\nUnknown option skipped: --verbos\nUnknown option skipped: --inn\n"},
  };
  for (const Case& c : cases) {
    // A new table for each row keeps isSet and values from carrying over.
    Table t;
    testing::internal::CaptureStderr();
    const bool taken = t.parse(c.tokens);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string where;
    for (const auto& s : c.tokens) where += s + " ";
    EXPECT_EQ(t.depth.isSet, c.depthSet) << where;
    EXPECT_EQ(t.depth.value, c.depth) << where;
    EXPECT_EQ(t.verbose.isSet, c.verbose) << where;
    EXPECT_EQ(taken, c.valuesTaken) << where;
    EXPECT_EQ(err, c.err) << where;
  }
}

TEST(ParseOptions, ValueConversions) {
  Table t;
  EXPECT_TRUE(t.parse({"--in", "first.ply", "--in", "second.ply", "--scale", "0.1"}));
  // When an option is repeated, the last value holds.
  EXPECT_EQ(t.in.value, "second.ply");
  EXPECT_EQ(t.scale.value, static_cast<float>(0.1));  // read in double, then rounded

  struct Case {
    std::string text;
    bool taken;
    float value;
  };
  // The whole text must convert. Hexadecimal floats are accepted: 0x1p-2 is 1 times 2 to the power
  // -2, or 0.25. Unlike an integer out of range, 1e39 is taken, as infinity. Refused texts leave
  // the default 1.1.
  const Case cases[] = {
      {"2", true, 2.0f},      {"-1.5", true, -1.5f},  {"1e3", true, 1000.0f}, {".5", true, 0.5f},
      {"0x1p-2", true, 0.25f}, {"1e39", true, HUGE_VALF},  // beyond the float range: refused later as not finite
      {"abc", false, 1.1f},   {"17,25", false, 1.1f}, {"1.5x", false, 1.1f}, {"2 ", false, 1.1f},
      {"", false, 1.1f},
  };
  for (const Case& c : cases) {
    Table u;
    testing::internal::CaptureStderr();
    const bool taken = u.parse({"--scale", c.text});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(taken, c.taken) << c.text;
    EXPECT_EQ(u.scale.isSet, c.taken) << c.text;
    EXPECT_EQ(u.scale.value, c.value) << c.text;
    EXPECT_EQ(err, c.taken ? "" : "Bad value for --scale: \"" + c.text + "\" is not a number\n") << c.text;
  }
  // A text option takes any value but an option.
  Table v;
  testing::internal::CaptureStderr();
  // The refused --in does not use up --scale, which is then parsed as an option in its own right
  // and takes 2, although parse returns false.
  EXPECT_FALSE(v.parse({"--in", "--scale", "2"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Missing value for --in: the token after it, --scale, is an option\n");
  EXPECT_FALSE(v.in.isSet);
  EXPECT_EQ(v.scale.value, 2.0f);
  Table w;
  // A single dash does not make a token an option when a text value is due, so file names may
  // start with one.
  EXPECT_TRUE(w.parse({"--in", "-mesh.ply"}));
  EXPECT_EQ(w.in.value, "-mesh.ply");
}

TEST(ParseOptions, LongValuesAreKeptWhole) {
  Table t;
  // Long enough to show up any fixed-size buffer, both in parsing and in formatting.
  const std::string path(5000, 'p');
  t.parse({"--in", path});
  EXPECT_EQ(t.in.value, path);
  EXPECT_EQ(t.in.formatValue(), path + " ");
}

// Numbers with a fraction are written with six decimals, so 1e-5 becomes 0.000010. Each value ends
// with one blank, and a flag, having no value, gives an empty text.
TEST(FormatValue, TextsOfEachKind) {
  cmdLineFloat cutOff("cutOff", 1e-5f);
  cmdLineFloat iMultiplier("iMultiplier", 3.0f);
  cmdLineFloat scale("scale", 1.1f);
  cmdLineInt depth("depth", 8);
  cmdLineString in("in");
  cmdLineReadable flag("ascii");
  char value[] = "mesh.ply";
  char* tokens[] = {value};
  in.consumeArguments(tokens, 1);
  EXPECT_EQ(cutOff.formatValue(), "0.000010 ");
  EXPECT_EQ(iMultiplier.formatValue(), "3.000000 ");
  EXPECT_EQ(scale.formatValue(), "1.100000 ");
  EXPECT_EQ(depth.formatValue(), "8 ");
  EXPECT_EQ(in.formatValue(), "mesh.ply ");
  EXPECT_EQ(flag.formatValue(), "");
  // Near the top of the float range there are 39 digits before the point. The closing blank shows
  // that the text was not cut off.
  cmdLineFloat huge("huge", 3.4e38f);
  EXPECT_EQ(huge.formatValue().back(), ' ');
}

TEST(ConsumeArguments, CountsAndFlags) {
  cmdLineInt depth("depth", 8);
  cmdLineReadable flag("verbose");
  char value[] = "5";
  char* tokens[] = {value};
  // The count rules, not the array: with 0 tokens left nothing may be read, although tokens holds
  // an entry. The result is the number of tokens used up, and the reason for a refusal is kept in
  // problem, without a line end.
  EXPECT_EQ(depth.consumeArguments(tokens, 0), 0);
  EXPECT_FALSE(depth.isSet);
  EXPECT_EQ(depth.problem, "Missing value for --depth: it is the last token on the command line");
  // An earlier failure does not block the option; a later call with a good value still sets it.
  EXPECT_EQ(depth.consumeArguments(tokens, 1), 1);
  EXPECT_EQ(depth.value, 5);
  // A flag is set by being named and uses up no token, so the one after it is left for the parser.
  EXPECT_EQ(flag.consumeArguments(tokens, 1), 0);
  EXPECT_TRUE(flag.isSet);
}
