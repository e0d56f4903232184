// The run's set-up stage, through the program itself.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::runVelmora;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The three required options, with a scan list that exists.
struct Required {
  // Must stay declared before scans: members are initialised in declaration order, and the
  // initialiser of scans calls dir.file().
  TempDir dir;
  std::string scans = dir.file("scans.txt");
  // Three names, split by a space and by a newline, so the list counts as three scans. Only the
  // list is written: neither m.ply nor the scans it names exist, so a run that gets past the
  // option and list checks still ends at the missing mesh.
  Required() { writeFile(scans, "a.ply b.ply\nc.ply\n"); }
  // Extra tokens go after the required options. A case can therefore end in an option without a
  // value and have it be the last token of the whole command line.
  std::vector<std::string> args(std::vector<std::string> more = {}) const {
    std::vector<std::string> all{"--in", dir.file("m.ply"), "--out", dir.file("o.ply"), "--scans", scans};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

}  // namespace

TEST(RunSetup, UsageWhenARequiredOptionIsMissing) {
  // No options at all, then --out, --in and --scans left out in turn, so that the absence of any
  // single one is shown to be enough.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--in", "m.ply", "--scans", "s.txt"}, {"--out", "o.ply", "--scans", "s.txt"},
           {"--in", "m.ply", "--out", "o.ply"}}) {
    const auto run = runVelmora(args);
    EXPECT_EQ(run.status, 1);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with" and npos means it does not. VELMORA_EXE is joined to its neighbours at compile time
    // and so has to be a string literal.
    EXPECT_EQ(run.out.rfind("Usage: " VELMORA_EXE "\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\t[--depth <maximum reconstruction depth>=8]\n"), std::string::npos);
    // The usage text belongs on standard output; standard error stays empty although the status is
    // 1.
    EXPECT_EQ(run.err, "");
  }
}

// The command line gives --verbose before --depth, and --depth twice. The echo still prints
// --verbose last and a single --depth line holding the later value, 6.
TEST(RunSetup, VerboseEchoesTheBannerAndOptionsInTableOrder) {
  TempDir dir;
  const std::string out = dir.file("o.ply");
  const auto run = runVelmora(
      {"--in", "m.ply", "--out", out, "--scans", "missing.txt", "--verbose", "--depth", "5", "--vWeight", "1",
       "--depth", "6"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Running Velmora\n\t--in m.ply \n\t--out " + out +
                         " \n\t--scans missing.txt \n\t--depth 6 \n\t--vWeight 1.000000 \n\t--verbose \n");
  // The scan list is the first input to fail here: m.ply is relative and not created by the test,
  // yet the message concerns the list alone.
  EXPECT_EQ(run.err, "Failed to read grid names from: missing.txt\n");
  EXPECT_FALSE(testsupport::fileExists(out));
}

// Only --fullVerbose is passed, yet the echo lists --verbose too. The required options are
// missing, so the usage text follows the echo; without a verbose option it is the very first
// output.
TEST(RunSetup, FullVerboseTurnsVerboseOn) {
  const auto full = runVelmora({"--fullVerbose"});
  EXPECT_EQ(full.out.rfind("Running Velmora\n\t--verbose \n\t--fullVerbose \nUsage: ", 0), 0u) << full.out;
  const auto quiet = runVelmora({});
  EXPECT_EQ(quiet.out.rfind("Usage: ", 0), 0u);
}

TEST(RunSetup, ListErrors) {
  Required r;
  const std::string twoXForms = r.dir.file("x2.txt");
  // A newline followed by a tab separates the two names, and the last one has no line end: the
  // count must still be 2, against the three scans of the fixture.
  writeFile(twoXForms, "a.xf\n\tb.xf");
  const auto mismatch = runVelmora(r.args({"--xForms", twoXForms}));
  EXPECT_EQ(mismatch.status, 1);
  // m.ply is missing as well, so this exact message also shows that the counts are compared before
  // the mesh is reported.
  EXPECT_EQ(mismatch.err, "Grid count and xForm count differ: 3 != 2\n");

  // A transform list that was asked for but cannot be read ends the run; it is not treated as if
  // --xForms had been left out.
  const auto noXForms = runVelmora(r.args({"--xForms", r.dir.file("none.txt")}));
  EXPECT_EQ(noXForms.status, 1);
  EXPECT_EQ(noXForms.err, "Failed to read xForm names from: " + r.dir.file("none.txt") + "\n");
  EXPECT_FALSE(testsupport::fileExists(r.dir.file("o.ply")));
}

TEST(RunSetup, UnsupportedSettingsAreRefusedBeforeAnyWork) {
  Required r;
  const std::vector<std::vector<std::string>> refused{
      {"--depth", "15"},          {"--depth", "-1"},        {"--primal", "--depth", "14"},
      {"--iters", "-1"},          {"--scale", "0"},         {"--scale", "nan"},
      {"--scale", "-2"},          {"--iMultiplier", "1e30"}, {"--iters", "2000000000", "--iMultiplier", "2"},
      {"--iMultiplier", "-1"},
      // The finest depth of a primal build and the largest sweep count are
      // formed without overflow: 2^31 is one more than a sweep count can be.
      {"--primal", "--depth", "2147483647"}, {"--iters", "2147483647", "--iMultiplier", "1"},
      {"--iters", "2147483647"},
      // Weights, cut-off and fall-off that are not finite numbers.
      {"--vWeight", "nan"}, {"--vWeight", "inf"}, {"--gWeight", "nan"}, {"--gWeight", "-inf"},
      {"--cutOff", "nan"}, {"--cutOff", "inf"}, {"--grazingFallOff", "nan"}, {"--grazingFallOff", "-inf"},
      {"--gWeight", "1e39"},
      // Weights, cut-off and counts outside what the solve can use.
      {"--vWeight", "-1e38"}, {"--cutOff", "-1"}, {"--cutOff", "0"}, {"--cycles", "0"}, {"--iters", "0"},
  };
  for (const auto& extra : refused) {
    const auto run = runVelmora(r.args(extra));
    EXPECT_EQ(run.status, 1) << extra[0];
    // Looks only for the common start of the refusals, since the cases fail different checks; the
    // tests further down compare whole messages.
    EXPECT_NE(run.err.find("Unsupported --"), std::string::npos) << extra[0] << ": " << run.err;
  }
  // Values on or just inside the limits. With --primal the finest depth is one more than --depth,
  // so -1 gives 0 and is accepted, while 14 gives 15 and is refused above. 2147483520 is the
  // largest float below 2^31, whereas 2147483647 rounds up to 2^31 as a float. A value weight of
  // 1e-30 passes because a gradient weight of 0 leaves no ratio to keep.
  for (const auto& extra : std::vector<std::vector<std::string>>{
           {"--depth", "0"}, {"--depth", "14"}, {"--primal", "--depth", "-1"}, {"--iMultiplier", "0"},
           {"--iters", "2147483520", "--iMultiplier", "1"}, {"--gWeight", "0"}, {"--vWeight", "1e12"},
           {"--gWeight", "1e12"}, {"--cutOff", "1e-12"}, {"--cutOff", "1"}, {"--vWeight", "1e-6"},
           {"--vWeight", "1", "--gWeight", "0"}, {"--vWeight", "1e-30", "--gWeight", "0"},
           {"--grazingFallOff", "0"}, {"--cycles", "1"}, {"--iters", "1"}, {"--subdivide", "0"},
           {"--monteCarlo", "0"}}) {
    const auto run = runVelmora(r.args(extra));
    // The status is not checked: these runs still fail later for want of a mesh, so acceptance
    // shows only in the absence of a refusal.
    EXPECT_EQ(run.err.find("Unsupported --"), std::string::npos) << extra[0] << ": " << run.err;
  }
}

TEST(RunSetup, LargestDepthAndSweepCountAreRefusedWithTheirValues) {
  Required r;
  const auto depth = runVelmora(r.args({"--primal", "--depth", "2147483647"}));
  EXPECT_EQ(depth.status, 1);
  // 2147483647 + 1 is printed as 2147483648, which a 32-bit int cannot hold; a sum that wrapped
  // round would show up here as a negative depth.
  EXPECT_EQ(depth.err, "Unsupported --depth 2147483647: the finest octree depth (2147483648) must lie in 0..14\n");
  const auto iters = runVelmora(r.args({"--iters", "2147483647", "--iMultiplier", "1"}));
  EXPECT_EQ(iters.status, 1);
  EXPECT_EQ(iters.err,
            "Unsupported --iters 2147483647 with --iMultiplier 1.000000: the sweep count of a depth must be a finite "
            "number from 0 to 2147483647\n");
}

TEST(RunSetup, NonFiniteWeightsAndLimitsAreRefusedByName) {
  Required r;
  struct Case {
    std::vector<std::string> extra;
    std::string err;
  };
  const Case cases[] = {
      {{"--vWeight", "nan"}, "Unsupported --vWeight nan: the value weight must be a finite number\n"},
      {{"--gWeight", "inf"}, "Unsupported --gWeight inf: the gradient weight must be a finite number\n"},
      {{"--cutOff", "-inf"}, "Unsupported --cutOff -inf: the cut-off must be a finite number\n"},
      {{"--grazingFallOff", "nan"}, "Unsupported --grazingFallOff nan: the fall-off exponent must be a finite number\n"},
  };
  for (const Case& c : cases) {
    const auto run = runVelmora(r.args(c.extra));
    EXPECT_EQ(run.status, 1) << c.extra[0];
    // Compares all of standard error, so a value that is not finite must get this message alone
    // and not a range message as well.
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(testsupport::fileExists(r.dir.file("o.ply")));
  }
}

TEST(RunSetup, UnknownOptionsAreNamedAndSkipped) {
  Required r;
  // The misspelt depth is skipped, so --depth 15 still holds and is refused.
  const auto run = runVelmora({"--depht", "5", "--noSolve", "--depth", "15", "--out", r.dir.file("o.ply"),
                               "--scans", r.scans, "--in", "m.ply", "--", "--Verbose"});
  EXPECT_EQ(run.status, 1);
  // Unknown names are reported in command-line order, ahead of the refused depth. The 5 after
  // --depht gets no line of its own, and a bare -- counts as an unknown option.
  EXPECT_EQ(run.err,
            "Unknown option skipped: --depht\nUnknown option skipped: --noSolve\nUnknown option skipped: --\n"
            "Unknown option skipped: --Verbose\n"
            "Unsupported --depth 15: the finest octree depth (15) must lie in 0..14\n");
  // Names are case-sensitive: had --Verbose been taken for --verbose, the banner would be here.
  EXPECT_EQ(run.out, "");
}

TEST(RunSetup, WeightsCutOffAndCountsOutsideWhatTheSolveCanUseAreRefused) {
  Required r;
  struct Case {
    std::vector<std::string> extra;
    std::string err;
  };
  // Bounds are tested from just outside. The two ratio cases reach the same 1e-7 from either side:
  // 1e-7 against the gradient weight of 1 that holds when none is given, and 1 against 1e7. Both
  // weights are within [0, 1e+12], so only the ratio check can refuse them.
  const Case cases[] = {
      {{"--vWeight", "-1"}, "Unsupported --vWeight -1: the value weight must lie in [0, 1e+12]\n"},
      {{"--vWeight", "2e12"}, "Unsupported --vWeight 2e+12: the value weight must lie in [0, 1e+12]\n"},
      {{"--gWeight", "-0.5"}, "Unsupported --gWeight -0.5: the gradient weight must lie in [0, 1e+12]\n"},
      {{"--cutOff", "0"}, "Unsupported --cutOff 0: the cut-off must lie in [1e-12, 1]\n"},
      {{"--cutOff", "1e-13"}, "Unsupported --cutOff 1e-13: the cut-off must lie in [1e-12, 1]\n"},
      {{"--cutOff", "2"}, "Unsupported --cutOff 2: the cut-off must lie in [1e-12, 1]\n"},
      {{"--vWeight", "1e-7"},
       "Unsupported --vWeight 1e-07 with --gWeight 1: with both terms the value weight must be at least 1e-06 "
       "times the gradient weight (or 0, for the gradient term alone)\n"},
      {{"--vWeight", "1", "--gWeight", "1e7"},
       "Unsupported --vWeight 1 with --gWeight 1e+07: with both terms the value weight must be at least 1e-06 "
       "times the gradient weight (or 0, for the gradient term alone)\n"},
      {{"--cycles", "0"}, "Unsupported --cycles 0: the number of solver cycles must be at least 1\n"},
      {{"--cycles", "-2"}, "Unsupported --cycles -2: the number of solver cycles must be at least 1\n"},
      {{"--iters", "0"}, "Unsupported --iters 0: the number of solver iterations must be at least 1\n"},
      {{"--iters", "-1"}, "Unsupported --iters -1: the number of solver iterations must be at least 1\n"},
      {{"--subdivide", "-1"}, "Unsupported --subdivide -1: the number of subdivision passes must be at least 0\n"},
      {{"--monteCarlo", "-5"},
       "Unsupported --monteCarlo -5: the number of integration samples must be at least 0\n"},
  };
  for (const Case& c : cases) {
    const auto run = runVelmora(r.args(c.extra));
    EXPECT_EQ(run.status, 1) << c.extra[0];
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// Values that cannot be taken are refused before the run starts, so nothing
// is read, printed or written, not even the usage text.
TEST(RunSetup, ValuesThatCannotBeTakenAreRefusedByOptionAndValue) {
  Required r;
  struct Case {
    std::vector<std::string> extra;
    std::string err;
  };
  // 1e3 is refused although it is a whole number, because --depth takes decimal digits only. The
  // case with two bad values expects both messages, so parsing must go on after the first. An
  // option name is not consumed as a value, which is why --depth followed by --verbose counts as
  // missing.
  const Case cases[] = {
      {{"--depth", "abc"}, "Bad value for --depth: \"abc\" is not a decimal integer\n"},
      {{"--depth", "1e3"}, "Bad value for --depth: \"1e3\" is not a decimal integer\n"},
      {{"--cycles", "abc"}, "Bad value for --cycles: \"abc\" is not a decimal integer\n"},
      {{"--iters", "abc", "--scale", "1,5"},
       "Bad value for --iters: \"abc\" is not a decimal integer\nBad value for --scale: \"1,5\" is not a number\n"},
      {{"--depth", "--verbose"}, "Missing value for --depth: the token after it, --verbose, is an option\n"},
      {{"--depth"}, "Missing value for --depth: it is the last token on the command line\n"},
      {{"--xForms"}, "Missing value for --xForms: it is the last token on the command line\n"},
  };
  for (const Case& c : cases) {
    const auto run = runVelmora(r.args(c.extra));
    EXPECT_EQ(run.status, 1) << c.extra[0];
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // The required options are missing too, but the bad value is reported first and keeps the usage
  // text from being printed.
  const auto noRequired = runVelmora({"--depth", "x"});
  EXPECT_EQ(noRequired.status, 1);
  EXPECT_EQ(noRequired.err, "Bad value for --depth: \"x\" is not a decimal integer\n");
  EXPECT_EQ(noRequired.out, "");
}

TEST(RunSetup, OptionsWithOneDashOrASlashAreNamed) {
  Required r;
  const auto run = runVelmora(r.args({"-depth", "15", "/depth", "15", "-verbose"}));
  // Matches only the start of standard error, as the missing mesh adds its own message afterwards.
  // The three lines must be adjacent, so the stray 15 tokens may not be reported between them.
  EXPECT_EQ(run.err.rfind("Unknown option skipped: -depth\nUnknown option skipped: /depth\n"
                          "Unknown option skipped: -verbose\n",
                          0),
            0u)
      << run.err;
  // None of them set anything: the run goes on at depth 8 and stops at the
  // missing mesh.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
}
