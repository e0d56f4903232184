/*
 * Feeds token lists to parseOptions through a small table of one option of each kind, then checks
 * values, set flags and the lines written to standard error. Parsing walks the tokens from left to
 * right: a known name hands the tokens after it to its option, which says how many it used. Tokens
 * that are not names are passed over, and those beginning with two dashes are reported. The later
 * tests call the options directly, for their texts and token counts.
 */
#include "console/CmdLineOptions.h"

#include <gtest/gtest.h>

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
  // These pointers refer to this object's own members, so a copied Table would parse into the
  // original's options.
  cmdLineReadable* entries[4] = {&in, &depth, &scale, &verbose};

  // The tokens are taken by value to give the parser writable, null-terminated text. They and the
  // pointer array last only for this call. There is no program name in front: parsing starts at
  // the first token.
  void parse(std::vector<std::string> tokens) {
    std::vector<char*> pointers;
    for (auto& t : tokens) pointers.push_back(t.data());
    parseOptions(static_cast<int>(pointers.size()), pointers.data(), 4, entries);
  }
};

}  // namespace

TEST(ParseOptions, NoTokensKeepEveryDefault) {
  Table t;
  t.parse({});
  EXPECT_FALSE(t.in.isSet || t.depth.isSet || t.scale.isSet || t.verbose.isSet);
  EXPECT_EQ(t.depth.value, 8);
  EXPECT_EQ(t.scale.value, 1.1f);
  EXPECT_TRUE(t.in.value.empty());
}

TEST(ParseOptions, TokenRules) {
  struct Case {
    std::vector<std::string> tokens;
    bool depthSet;
    int depth;
    bool verbose;
    std::string err;  // one line per skipped token that begins with "--"
  };
  // A value option takes the next token whatever it looks like. So --depth --verbose sets depth to
  // 0 and leaves verbose off, and of two --depht after --depth only the second is reported.
  const Case cases[] = {
      {{"--depth"}, false, 8, false, ""},                 // value option at the end
      {{"--depth", "--verbose"}, true, 0, false, ""},     // next token taken as the value
      {{"--depth", "9x"}, true, 9, false, ""},
      {{"--depth", "-3"}, true, -3, false, ""},
      {{"-depth", "9"}, false, 8, false, ""},             // one dash
      {{"--Depth", "9"}, false, 8, false, "Unknown option skipped: --Depth\n"},  // other case
      {{"--foo", "9"}, false, 8, false, "Unknown option skipped: --foo\n"},      // unknown name
      {{"--", "--verbose", "3"}, false, 8, true, "Unknown option skipped: --\n"},  // bare dashes, stray value
      {{"--depth", "4", "--depth", "6"}, true, 6, false, ""},
      {{"9", "--verbose", "--depth", "2"}, true, 2, true, ""},
      // Misspelt names, each named once; a value option's value is never one.
      {{"--depht", "5", "--verbos", "--in", "--inn"}, false, 8, false,
       "Unknown option skipped: --depht\nUnknown option skipped: --verbos\n"},
      {{"--depth", "--depht", "--depht"}, true, 0, false, "Unknown option skipped: --depht\n"},
  };
  for (const Case& c : cases) {
    // A new table for each case, so that no value or set flag carries over.
    Table t;
    testing::internal::CaptureStderr();
    t.parse(c.tokens);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string where;
    for (const auto& s : c.tokens) where += s + " ";
    EXPECT_EQ(t.depth.isSet, c.depthSet) << where;
    EXPECT_EQ(t.depth.value, c.depth) << where;
    EXPECT_EQ(t.verbose.isSet, c.verbose) << where;
    EXPECT_EQ(err, c.err) << where;
  }
}

TEST(ParseOptions, ValueConversions) {
  Table t;
  t.parse({"--scale", "abc", "--in", "first.ply", "--in", "second.ply"});
  EXPECT_TRUE(t.scale.isSet);
  // Text that is not a number reads as 0, and the option still counts as set, so the default of
  // 1.1 is lost.
  EXPECT_EQ(t.scale.value, 0.0f);
  EXPECT_EQ(t.in.value, "second.ply");

  Table u;
  u.parse({"--scale", "0.1", "--depth", "99999999999"});
  EXPECT_EQ(u.scale.value, static_cast<float>(0.1));  // read in double, then rounded
  EXPECT_EQ(u.depth.value, 2147483647);               // saturates
}

TEST(ParseOptions, LongValuesAreKeptWhole) {
  Table t;
  const std::string path(5000, 'p');
  t.parse({"--in", path});
  EXPECT_EQ(t.in.value, path);
  // The formatted text ends with one space, which the echo of the options shows too.
  EXPECT_EQ(t.in.formatValue(), path + " ");
}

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
  // Floats print with six decimals, so 1e-5 keeps a single significant digit; a smaller cut-off
  // could show as zero.
  EXPECT_EQ(cutOff.formatValue(), "0.000010 ");
  EXPECT_EQ(iMultiplier.formatValue(), "3.000000 ");
  EXPECT_EQ(scale.formatValue(), "1.100000 ");
  EXPECT_EQ(depth.formatValue(), "8 ");
  EXPECT_EQ(in.formatValue(), "mesh.ply ");
  // A flag has no value to show, so its text is empty, without even the space.
  EXPECT_EQ(flag.formatValue(), "");
  cmdLineFloat huge("huge", 3.4e38f);
  // 3.4e38 prints with 39 digits before the point. The closing space shows that the long text was
  // not cut off.
  EXPECT_EQ(huge.formatValue().back(), ' ');
}

TEST(ConsumeArguments, CountsAndFlags) {
  cmdLineInt depth("depth", 8);
  cmdLineReadable flag("verbose");
  char value[] = "5";
  char* tokens[] = {value};
  // With no token left, a value option uses none and stays unset.
  EXPECT_EQ(depth.consumeArguments(tokens, 0), 0);
  EXPECT_FALSE(depth.isSet);
  EXPECT_EQ(depth.consumeArguments(tokens, 1), 1);
  EXPECT_EQ(depth.value, 5);
  // A flag uses no token even when one is there, which leaves it for the parser to look at next.
  EXPECT_EQ(flag.consumeArguments(tokens, 1), 0);
  EXPECT_TRUE(flag.isSet);
}
