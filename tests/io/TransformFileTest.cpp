// Transform files on the range-grid and the scan-mesh path: row order, float
// precision, short and missing files, and refused bottom rows.
#include <gtest/gtest.h>

#include <string>

#include "io/TransformFile.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// Each typed test runs once with float and once with double matrices. The numbers in the file are
// read as float in both cases.
template <class Real>
class TransformFile : public testing::Test {};
using RealTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(TransformFile, RealTypes);

// Returns the reader's result and hands its stderr text back in err. GoogleTest allows one stderr
// capture at a time, so this must not be called while another is open.
template <class Real>
bool readRangeGridTransformQuietly(const std::string& path, XForm4x4<Real>& transform, std::string& err) {
  testing::internal::CaptureStderr();
  const bool ok = readRangeGridTransform(path.c_str(), transform);
  err = testing::internal::GetCapturedStderr();
  return ok;
}

}  // namespace

TYPED_TEST(TransformFile, BothPathsReadRowByRowInFloatPrecision) {
  using Real = TypeParam;
  TempDir dir;
  const std::string path = dir.file("a.xf");
  // The mix of spaces, a tab and indentation shows that any white space separates numbers, and the
  // text after the sixteenth number must be ignored.
  testsupport::writeFile(path, "1 2 3 0.1\n  5 6 7 8\n9\t10 12 12\n0 0 0 1 and anything after\n");
  XForm4x4<Real> grid;
  std::string err;
  ASSERT_TRUE(readRangeGridTransformQuietly(path, grid, err));
  EXPECT_EQ(err, "");
  const XForm4x4<Real> mesh = readScanMeshTransform<Real>(path.c_str());
  const XForm4x4<Real>* both[] = {&grid, &mesh};
  for (const XForm4x4<Real>* m : both) {
    // A reader that took the numbers column by column would swap this 2 with the 5 checked next.
    EXPECT_EQ((*m)(0, 1), 2);
    EXPECT_EQ((*m)(1, 0), 5);
    EXPECT_EQ((*m)(2, 3), 12);
    // Entry (0, 3) is element 12, so the elements are stored column by column. With double
    // matrices the check also tells 0.1f from 0.1, which a read in double would give.
    EXPECT_EQ(m->elements[12], static_cast<Real>(0.1f));  // translation x, held as read in float
    EXPECT_EQ((*m)(3, 3), 1);
  }
}

TYPED_TEST(TransformFile, ShortFileOnTheRangeGridPathKeepsWhatWasRead) {
  using Real = TypeParam;
  TempDir dir;
  struct Case {
    const char* contents;
    const char* message;
  };
  // The message names the column first and then the row: after twelve numbers the next is the
  // start of the bottom row, reported as (0, 3). A word that is not a number stops the read just
  // as the end of the file does.
  const Case cases[] = {
      {"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0.25 0", "Failed to read matrix coordinate: (3, 3) from "},
      {"1 0 0 0 0 1 0 0 0 0 1 0", "Failed to read matrix coordinate: (0, 3) from "},
      {"1 0 0 0 0 x", "Failed to read matrix coordinate: (1, 1) from "},
      {"", "Failed to read matrix coordinate: (0, 0) from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    const std::string path = dir.file("short.xf");
    testsupport::writeFile(path, c.contents);
    XForm4x4<Real> transform;
    // The last entry is not reached in any case, so the marker 7 must survive the failed read.
    transform(3, 3) = 7;
    std::string err;
    EXPECT_FALSE(readRangeGridTransformQuietly(path, transform, err));
    EXPECT_EQ(err, c.message + path + "\n");
    EXPECT_EQ(transform(3, 3), 7);
  }
  // The fifteen numbers that were read are in place.
  testsupport::writeFile(dir.file("15.xf"), cases[0].contents);
  XForm4x4<Real> transform;
  std::string err;
  readRangeGridTransformQuietly(dir.file("15.xf"), transform, err);
  EXPECT_EQ(transform(0, 0), 1);
  // The bottom row begins 0.5, 0.25 and is not affine, yet the call returns false and does not end
  // the process: a short read is reported before the bottom row is judged.
  EXPECT_EQ(transform(3, 0), static_cast<Real>(0.5));
  EXPECT_EQ(transform(3, 1), static_cast<Real>(0.25));
}

TYPED_TEST(TransformFile, ShortFileOnTheScanMeshPathEndsTheProcess) {
  using Real = TypeParam;
  TempDir dir;
  const std::string fifteen = dir.file("15.xf"), twelve = dir.file("12.xf");
  testsupport::writeFile(fifteen, "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0\n");
  testsupport::writeFile(twelve, "1 0 0 0\n0 1 0 0\n0 0 1 0\n");
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The
  // pattern is a regular expression, hence the escaped parentheses, and its anchors allow no other
  // output. The wording and spacing differ from the range-grid message.
  EXPECT_EXIT(readScanMeshTransform<Real>(fifteen.c_str()), testing::ExitedWithCode(1),
              "^Failed to read matrix coefficient \\( 3 , 3 \\) from " + fifteen + "\n$");
  EXPECT_EXIT(readScanMeshTransform<Real>(twelve.c_str()), testing::ExitedWithCode(1),
              "^Failed to read matrix coefficient \\( 0 , 3 \\) from " + twelve + "\n$");
}

TYPED_TEST(TransformFile, MissingFile) {
  using Real = TypeParam;
  TempDir dir;
  const std::string path = dir.file("none.xf");
  XForm4x4<Real> transform;
  std::string err;
  // The two paths part here: the range-grid reader reports failure, while the scan-mesh reader
  // prints a message and carries on with the identity. A missing file does not end the process as
  // a short one does.
  EXPECT_FALSE(readRangeGridTransformQuietly(path, transform, err));
  EXPECT_EQ(err, "Failed to open transform file: " + path + "\n");

  testing::internal::CaptureStderr();
  const XForm4x4<Real> mesh = readScanMeshTransform<Real>(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to read xForm from " + path + "\n");
  XForm4x4<Real> identity;
  identity.makeIdentity();
  for (int i = 0; i < 16; i++) EXPECT_EQ(mesh.elements[i], identity.elements[i]);
}

TYPED_TEST(TransformFile, BottomRowOtherThanAffineIsRefusedOnBothPaths) {
  using Real = TypeParam;
  TempDir dir;
  // A transposed rigid transform (translation in the bottom row) and a projective one.
  const std::string transposed = dir.file("transposed.xf"), projective = dir.file("projective.xf");
  testsupport::writeFile(transposed, "1 0 0 0\n0 1 0 0\n0 0 1 0\n4 5 6 1\n");
  testsupport::writeFile(projective, "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 2\n");
  for (const std::string& path : {transposed, projective}) {
    SCOPED_TRACE(path);
    // Only the start of the message is anchored, so whatever follows these words is left open.
    const std::string message = "^Transform in " + path + " is not rigid or affine";
    EXPECT_EXIT(readScanMeshTransform<Real>(path.c_str()), testing::ExitedWithCode(1), message);
    // Unlike a short or missing file, a bottom row that is not affine ends the process on the
    // range-grid path too.
    EXPECT_EXIT(
        {
          XForm4x4<Real> transform;
          readRangeGridTransform(path.c_str(), transform);
        },
        testing::ExitedWithCode(1), message);
  }
}

TYPED_TEST(TransformFile, MatricesThatCannotPlaceAScanAreRefusedNamingTheFile) {
  using Real = TypeParam;
  TempDir dir;
  // Among the cases, 1e39 is above the largest float, about 3.4e38, and becomes infinite when
  // read, while -1.5e9 is finite but over the limit. The case nan-bottom fixes the order of the
  // checks: finiteness must come before the bottom row, or the message would be the one for
  // transforms that are not affine. In dependent, the third row is twice the second minus the
  // first.
  const struct {
    const char* name;
    const char* contents;
    const char* reason;
  } cases[] = {
      {"nan", "1 0 0 0\n0 nan 0 0\n0 0 1 0\n0 0 0 1\n", "an entry is not a finite number"},
      {"infinite", "1 0 0 inf\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", "an entry is not a finite number"},
      {"nan-bottom", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 nan\n", "an entry is not a finite number"},
      {"overflow", "1 0 0 0\n0 1 0 0\n0 0 1e39 0\n0 0 0 1\n", "an entry is not a finite number"},
      {"huge", "1 0 0 0\n0 1 0 -1.5e9\n0 0 1 0\n0 0 0 1\n", "an entry is larger than 1e9 in magnitude"},
      {"zero-row", "1 0 0 0\n0 0 0 5\n0 0 1 0\n0 0 0 1\n", "its 3 x 3 part is singular"},
      {"zero", "0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 1\n", "its 3 x 3 part is singular"},
      // Rows that are dependent once read at float precision.
      {"dependent", "1 2 3 0\n4 5 6 0\n7 8 9 0\n0 0 0 1\n", "its 3 x 3 part is singular"},
      {"nearly-flat", "1 0 0 0\n0 1 0 0\n1 1 0.0000001 0\n0 0 0 1\n", "its 3 x 3 part is singular"},
      // Invertible in double, but not at the float precision of the builds.
      {"tiny", "1e-30 0 0 0\n0 1e-30 0 0\n0 0 1e-30 0\n0 0 0 1\n", "its 3 x 3 part is singular"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".xf");
    testsupport::writeFile(path, c.contents);
    // The same text is compared exactly for one path and used as a regular expression for the
    // other. A reason added to the table must therefore avoid characters with a special meaning
    // there, such as parentheses.
    const std::string message = "Transform in " + path + " is not usable: " + c.reason + "\n";
    XForm4x4<Real> transform;
    std::string err;
    // Here the range-grid path returns false, although it exits for a bottom row that is not
    // affine. The scan-mesh path exits with the same message.
    EXPECT_FALSE(readRangeGridTransformQuietly(path, transform, err));
    EXPECT_EQ(err, message);
    EXPECT_EXIT(readScanMeshTransform<Real>(path.c_str()), testing::ExitedWithCode(1), "^" + message + "$");
  }
}

TYPED_TEST(TransformFile, ABottomRowWithinRoundingNoiseIsTakenAsExactlyAffine) {
  using Real = TypeParam;
  TempDir dir;
  const std::string noisy = dir.file("noisy.xf");
  // The last entry reads as about 1 + 9.5e-7 in float, so deviations just under 1e-6 are accepted.
  // The rest is a quarter turn about z with a translation, which must come through unchanged.
  testsupport::writeFile(noisy, "0 -1 0 10\n1 0 0 20\n0 0 1 30\n1e-7 -9e-7 0 1.0000009\n");
  XForm4x4<Real> grid;
  std::string err;
  ASSERT_TRUE(readRangeGridTransformQuietly(noisy, grid, err));
  EXPECT_EQ(err, "");
  const XForm4x4<Real> mesh = readScanMeshTransform<Real>(noisy.c_str());
  const XForm4x4<Real>* both[] = {&grid, &mesh};
  for (const XForm4x4<Real>* m : both) {
    // Exact comparison shows that the bottom row is replaced by 0 0 0 1 and not merely tolerated.
    EXPECT_EQ((*m)(3, 0), 0);
    EXPECT_EQ((*m)(3, 1), 0);
    EXPECT_EQ((*m)(3, 2), 0);
    EXPECT_EQ((*m)(3, 3), 1);
    EXPECT_EQ((*m)(0, 1), -1);
    EXPECT_EQ((*m)(2, 3), 30);
  }
  // Further off is refused as before.
  const std::string off = dir.file("off.xf");
  // A single entry of 1e-5 is enough for refusal, so the tolerance lies between about 9.5e-7 and
  // this value.
  testsupport::writeFile(off, "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0.00001 0 1\n");
  EXPECT_EXIT(readScanMeshTransform<Real>(off.c_str()), testing::ExitedWithCode(1),
              "^Transform in " + off + " is not rigid or affine");
}

// Editors of some platforms start a text file with a UTF-8 byte-order mark:
// it is skipped on both paths. Without it, a first byte 0xEF starts no
// number.
TYPED_TEST(TransformFile, AByteOrderMarkBeforeTheFirstNumberIsSkipped) {
  using Real = TypeParam;
  TempDir dir;
  struct Case {
    std::string contents;
    int numbers;
  };
  // The mark and the first digit are separate literals because a hex escape takes every hex digit
  // that follows, so "\xBF1" would be read as one escape. The second case puts a line break after
  // the mark, and the two cut-off marks must give no numbers at all.
  const Case cases[] = {{"\xEF\xBB\xBF" "1 0 0 4\n0 1 0 5\n0 0 1 6\n0 0 0 1\n", 16},
                        {"\xEF\xBB\xBF\r\n1 0 0 4 0 1 0 5 0 0 1 6 0 0 0 1", 16},
                        {"1 0 0 4\n0 1 0 5\n0 0 1 6\n0 0 0 1\n", 16},
                        {"\xEF\xBB" "1 0 0 4\n", 0},
                        {"\xEF" "1 0 0 4\n", 0},
                        {"", 0}};
  for (const Case& c : cases) {
    const std::string path = dir.file("bom.xf");
    testsupport::writeFile(path, c.contents);
    // The element reader works on an open stream and leaves closing it to the caller. Calling it
    // directly gives the count of numbers read, which the two path readers do not return.
    std::FILE* stream = std::fopen(path.c_str(), "r");
    ASSERT_TRUE(stream);
    XForm4x4<Real> transform;
    EXPECT_EQ(readTransformElements(stream, transform), c.numbers) << c.contents;
    std::fclose(stream);
    // With fewer than sixteen numbers the scan-mesh reader would end the process, and the test run
    // with it.
    if (c.numbers < 16) continue;
    std::string err;
    XForm4x4<Real> grid;
    ASSERT_TRUE(readRangeGridTransformQuietly(path, grid, err)) << err;
    const XForm4x4<Real> mesh = readScanMeshTransform<Real>(path.c_str());
    const XForm4x4<Real>* both[] = {&grid, &mesh};
    for (const XForm4x4<Real>* m : both) {
      // The translation is checked because a mark counted as a number, or a first number lost with
      // it, would shift the entries after it.
      EXPECT_EQ((*m)(0, 3), Real(4));
      EXPECT_EQ((*m)(1, 3), Real(5));
      EXPECT_EQ((*m)(2, 3), Real(6));
      EXPECT_EQ((*m)(0, 0), Real(1));
    }
  }
}
