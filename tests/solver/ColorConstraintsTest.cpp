/*
 * Checks the right-hand sides that the colour octree builds for its value, gradient and combined
 * terms, for each tree build in Builds. Scenes are point samples or clipped triangles; a scene's
 * tree goes through the builders, and the results are compared with double-precision reference
 * sums, with plain scalar sums bit for bit, or with properties of the basis functions. Two
 * settings shape the random scenes: the cut-off, which decides which functions survive, and the
 * seed, which keeps runs repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/solver/CellSumsReference.h"
#include "tests/solver/ColorSystemTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using octreetest::Builds;

template <class B>
class ColorConstraints : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Node = typename B::Node;
  using Rhs = std::vector<Point3<Real>>;
  static constexpr int degree = B::degree;
  static constexpr bool isFloat = std::is_same<Real, float>::value;
  // D is the depth of the finest nodes and indexes functionCount and the reference sums, while the
  // builders take depth, the option that depthOption derives from it. The two are not
  // interchangeable.
  static constexpr int D = degree == 1 ? 5 : 3;
  static constexpr int depth = systemtest::depthOption<degree>(D);

  using Scene = systemtest::RandomScene<degree, Real>;
  static Scene scene(bool sampleMode, double low, double high, double cutOff, int seed) {
    return Scene(sampleMode, D, low, high, cutOff, seed);
  }

  // The allowed error is relative to the largest reference entry, not to each entry, since sums
  // that cancel to nearly zero keep the rounding error of their larger terms. With a largest
  // magnitude of 4 and a tolerance of 2e-6, a component may be off by 8e-6. An ASSERT failure here
  // leaves only this helper; the calling test goes on.
  static void expectNear(const Rhs& b, const std::vector<Point3<double>>& reference, double tolerance,
                         const char* what) {
    ASSERT_EQ(b.size(), reference.size()) << what;
    const double scale = systemtest::largestMagnitude(reference);
    ASSERT_GT(scale, 0) << what;
    for (std::size_t f = 0; f < b.size(); ++f)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(static_cast<double>(b[f][j]), reference[f][j], tolerance * scale) << what << " " << f << "/" << j;
  }

  // Compares bytes, so 0.0 and -0.0 count as different although == calls them equal. The sizes are
  // checked first to keep memcmp inside both buffers, and an empty vector skips it because data()
  // may then be null.
  static ::testing::AssertionResult sameBits(const Rhs& a, const Rhs& b) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " vs " << b.size() << " entries";
    if (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Point3<Real>)) != 0)
      return ::testing::AssertionFailure() << "entries differ";
    return ::testing::AssertionSuccess();
  }

  double tolerance() const { return isFloat ? 2e-6 : 1e-13; }
};
TYPED_TEST_SUITE(ColorConstraints, Builds);

TYPED_TEST(ColorConstraints, SumsMatchTheReferenceAndCutCellsAddNothing) {
  using Real = typename TestFixture::Real;
  for (bool sampleMode : {true, false}) {
    SCOPED_TRACE(sampleMode ? "samples" : "triangles");
    auto s = TestFixture::scene(sampleMode, 0.0, 1.0, -1.0, 21);
    const auto ref = systemtest::referenceSystem(*s.tree, TestFixture::D, s.fields);
    typename TestFixture::Rhs value, gradient, both;
    s.tree->setValueConstraints(s.fields, TestFixture::depth, value, false);
    s.tree->setGradientConstraints(systemtest::gradientsOf(s.fields), TestFixture::depth, gradient, false);
    const Real vWeight = 3.5f, gWeight = 0.125f;
    s.tree->setValueGradientConstraints(s.fields, vWeight, gWeight, TestFixture::depth, both, false);
    TestFixture::expectNear(value, ref.valueRhs, this->tolerance(), "value");
    TestFixture::expectNear(gradient, ref.gradientRhs, this->tolerance(), "gradient");
    // The combined builder must be linear in its weights: an entry with value sum 2 and gradient
    // sum 8 has to come out as 3.5 * 2 + 0.125 * 8 = 8.
    std::vector<Point3<double>> combined;
    for (std::size_t f = 0; f < ref.valueRhs.size(); ++f)
      combined.push_back(ref.valueRhs[f] * static_cast<double>(vWeight) +
                         ref.gradientRhs[f] * static_cast<double>(gWeight));
    TestFixture::expectNear(both, combined, this->tolerance(), "both");
  }
}

// The builders against the plain scalar sums, bit for bit, in both forms of
// the kernels: long and odd point runs (dense samples), clipped triangles,
// and cut-offs that leave cells with partial sets of functions.
TYPED_TEST(ColorConstraints, BuildersGiveTheBitsOfThePlainScalarSums) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  constexpr int D = TestFixture::D;
  const Real vWeight = static_cast<Real>(std::pow(4.0, TestFixture::depth) * 1.5), gWeight = 0.75f;
  auto check = [&](Tree& tree, const std::vector<LinearColorField<Real>>& fields) {
    using cellreference::Terms;
    // The reference sums are computed once, outside the kernel switch, so both kernel forms are
    // held to the same bits and therefore to each other. The unused term gets weight 0.
    const auto value = cellreference::constraints<Terms::value>(tree, D, fields, 1, 0);
    const auto gradient = cellreference::constraints<Terms::gradient>(tree, D, fields, 0, 1);
    const auto both = cellreference::constraints<Terms::both>(tree, D, fields, vWeight, gWeight);
    cellreference::inBothKernelForms([&] {
      // One vector serves the three builders in turn, so each must replace what the one before
      // left there; adding to it would break the next comparison.
      typename TestFixture::Rhs b;
      tree.setValueConstraints(fields, TestFixture::depth, b, false);
      EXPECT_TRUE(TestFixture::sameBits(b, value));
      tree.setGradientConstraints(systemtest::gradientsOf(fields), TestFixture::depth, b, false);
      EXPECT_TRUE(TestFixture::sameBits(b, gradient));
      tree.setValueGradientConstraints(fields, vWeight, gWeight, TestFixture::depth, b, false);
      EXPECT_TRUE(TestFixture::sameBits(b, both));
    });
  };
  {
    SCOPED_TRACE("dense samples");
    cellreference::DenseSampleScene<TestFixture::degree, Real> dense(D, 33);
    check(*dense.tree, dense.fields);
  }
  for (bool sampleMode : {true, false})
    for (double cutOff : {0.0, -1.0}) {
      SCOPED_TRACE(std::string(sampleMode ? "samples" : "triangles") + " cutOff " + std::to_string(cutOff));
      auto s = TestFixture::scene(sampleMode, 0.0, 1.0, cutOff, 34);
      check(*s.tree, s.fields);
    }
}

TYPED_TEST(ColorConstraints, CutOffCellAddsNothingToTheSurvivingFunctions) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  constexpr int degree = TestFixture::degree;
  const int finest = systemtest::cutOffSceneDepth(degree);
  const int depth = systemtest::depthOption<degree>(finest);
  const double cutOff = systemtest::cutOffSceneCutOff(degree);
  platform::srand(22);
  const auto fields = systemtest::randomFields<Real>(1);
  const auto gradients = systemtest::gradientsOf(fields);
  struct Result {
    std::vector<std::int32_t> counts;
    typename TestFixture::Rhs value, gradient, both;
  };
  // Builds a tree, keeps copies of what the comparison needs and lets the tree go on return, so
  // the three calls below never hold two trees at once.
  auto run = [&](bool withLight, double c) {
    const auto samples = systemtest::cutOffScene<degree, Real>(withLight);
    auto tree = systemtest::sampleTree<Tree>(samples, std::vector<std::int32_t>(samples.size(), 0), finest, c);
    Result r;
    r.counts = tree->functionCount;
    tree->setValueConstraints(fields, depth, r.value, false);
    tree->setGradientConstraints(gradients, depth, r.gradient, false);
    tree->setValueGradientConstraints(fields, 2, 3, depth, r.both, false);
    return r;
  };
  // cut and plain share the cut-off and differ only in the light sample; uncut keeps that sample's
  // cell by using cut-off 0.
  const Result cut = run(true, cutOff), plain = run(false, cutOff), uncut = run(true, 0.0);
  // Equal counts come first: comparing entries by index means something only when both trees have
  // the same functions.
  ASSERT_EQ(cut.counts, plain.counts);
  EXPECT_TRUE(TestFixture::sameBits(cut.value, plain.value));
  EXPECT_TRUE(TestFixture::sameBits(cut.gradient, plain.gradient));
  EXPECT_TRUE(TestFixture::sameBits(cut.both, plain.both));
  // Kept, the light sample would add to the functions it shares.
  ASSERT_NE(uncut.counts, cut.counts);
}

// The basis is a partition of unity wherever every function of a data cell
// exists: with cutOff 0, everywhere for corner functions, and for centre
// functions when the data keeps a cell away from the cube's faces.
TYPED_TEST(ColorConstraints, ValueTermSumsToTheColourIntegral) {
  // For degree 2 the finest cells are 1/8 wide, so 0.3 falls in cell 2 and 0.7 in cell 5 of 0 to
  // 7. Two cells stay free on either side, enough for the neighbours whose centre functions reach
  // into a data cell.
  const double low = TestFixture::degree == 1 ? 0.0 : 0.3, high = TestFixture::degree == 1 ? 1.0 : 0.7;
  for (bool sampleMode : {true, false}) {
    SCOPED_TRACE(sampleMode ? "samples" : "triangles");
    auto s = TestFixture::scene(sampleMode, low, high, 0.0, 23);
    typename TestFixture::Rhs b;
    s.tree->setValueConstraints(s.fields, TestFixture::depth, b, false);
    Point3<double> sum;
    // At each data point the functions add up to one, so adding all entries removes the basis and
    // leaves the integral of the colour itself.
    for (const auto& entry : b) sum += entry.template as<double>();
    const double scale = std::fmax(std::fabs(s.colourIntegral.x), std::fmax(std::fabs(s.colourIntegral.y), std::fabs(s.colourIntegral.z)));
    ASSERT_GT(scale, 0);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(sum[j], s.colourIntegral[j], (TestFixture::isFloat ? 1e-5 : 1e-12) * scale) << j;
  }
}

TYPED_TEST(ColorConstraints, ValueAndGradientBuildersApplyNoWeight) {
  using Real = typename TestFixture::Real;
  for (bool sampleMode : {true, false}) {
    SCOPED_TRACE(sampleMode ? "samples" : "triangles");
    auto s = TestFixture::scene(sampleMode, 0.0, 1.0, 0.0, 24);
    const int depth = TestFixture::depth;
    const auto gradients = systemtest::gradientsOf(s.fields);
    typename TestFixture::Rhs value, gradient, valueOnly, gradientOnly, both;
    s.tree->setValueConstraints(s.fields, depth, value, false);
    s.tree->setGradientConstraints(gradients, depth, gradient, false);
    // A weight of 1 and a zero term must leave the single builder's numbers unchanged, so these
    // are compared with ==, while the sum of both terms is rounded differently and gets a
    // tolerance.
    s.tree->setValueGradientConstraints(s.fields, 1, 0, depth, valueOnly, false);
    s.tree->setValueGradientConstraints(s.fields, 0, 1, depth, gradientOnly, false);
    s.tree->setValueGradientConstraints(s.fields, 1, 1, depth, both, false);
    ASSERT_EQ(value.size(), static_cast<std::size_t>(s.tree->functionCount[TestFixture::D]));
    double scale = 0;
    for (std::size_t f = 0; f < value.size(); ++f)
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(value[f][j], valueOnly[f][j]);
        EXPECT_EQ(gradient[f][j], gradientOnly[f][j]);
        scale = std::fmax(scale, std::fabs(static_cast<double>(both[f][j])));
      }
    for (std::size_t f = 0; f < value.size(); ++f)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(static_cast<double>(both[f][j]),
                    static_cast<double>(value[f][j]) + static_cast<double>(gradient[f][j]),
                    (TestFixture::isFloat ? 1e-6 : 1e-14) * scale);

    // Constant colours have no gradient term.
    std::vector<ColorGradient<Real>> flat(gradients.size());
    s.tree->setGradientConstraints(flat, depth, gradient, false);
    for (const auto& entry : gradient) EXPECT_EQ(entry, Point3<Real>());
  }
}

TYPED_TEST(ColorConstraints, ResultIsResizedAndTheProgressBarCountsFunctionNodes) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  auto s = TestFixture::scene(true, 0.0, 1.0, -1.0, 25);
  // b starts with three unrelated entries, which would show up in the comparison with fresh if the
  // builder kept the old size or added to old values.
  typename TestFixture::Rhs b(3, Point3<Real>(1, 2, 3)), fresh;
  s.tree->setValueConstraints(s.fields, TestFixture::depth, fresh, false);
  testsupport::CaptureStdout capture;
  s.tree->setValueConstraints(s.fields, TestFixture::depth, b, true);
  const std::string out = capture.take();
  EXPECT_TRUE(TestFixture::sameBits(b, fresh));
  EXPECT_NE(out.find("[....................] Setting Constraints: "), std::string::npos) << out;

  // No function at all: an empty right-hand side.
  s.tree.reset();
  auto empty = systemtest::sampleTree<Tree, Real>({}, {}, TestFixture::D, 0.0);
  // b still holds the previous result, so an empty vector here proves that the builder shrinks it.
  empty->setGradientConstraints({}, TestFixture::depth, b, false);
  EXPECT_TRUE(b.empty());
}

}  // namespace
