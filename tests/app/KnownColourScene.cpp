/*
 * Measures how far the vertex colours of an output mesh lie from the scene's own colour function,
 * and prepares the files and runs that give such outputs. Constructing a SceneFiles writes the
 * mesh and scans once; each call of output then runs the program on them and parses the result.
 * The tables go to regionMean, which weighs vertices equally, or to seenSurfaceMean, which weighs
 * triangles by area, and expectWithin checks the mean offset.
 */
#include "app/KnownColourScene.h"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

namespace knowncolour {

std::vector<Variant> builds() {
  return {{"dual-float", {}}, {"dual-double", {"--double"}}, {"primal-float", {"--primal"}},
          {"primal-double", {"--primal", "--double"}}};
}

// Crosses the three lists with the build outermost, 4 x 2 x 3 = 24 variants. For example,
// dual-double-montecarlo-value carries --double --monteCarlo 40000 --gWeight 0.
std::vector<Variant> allVariants() {
  const std::vector<Variant> paths = {{"exact", {}}, {"montecarlo", {"--monteCarlo", "40000"}}};
  const std::vector<Variant> fits = {{"gradient", {}}, {"value", {"--gWeight", "0"}}, {"both", {"--vWeight", "1"}}};
  std::vector<Variant> all;
  for (const Variant& b : builds())
    for (const Variant& p : paths)
      for (const Variant& f : fits) {
        Variant v{b.name + "-" + p.name + "-" + f.name, b.options};
        v.options.insert(v.options.end(), p.options.begin(), p.options.end());
        v.options.insert(v.options.end(), f.options.begin(), f.options.end());
        all.push_back(v);
      }
  return all;
}

fixture::Vec3 position(const fixture::PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "x"), vertices.value(k, "y"), vertices.value(k, "z")};
}

fixture::Vec3 color(const fixture::PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "red"), vertices.value(k, "green"), vertices.value(k, "blue")};
}

RegionMean regionMean(const fixture::Scene& scene, const fixture::PlyTable& output,
                      const std::function<bool(fixture::Vec3)>& inRegion) {
  const auto& vertices = output.element("vertex");
  std::vector<bool> in(static_cast<std::size_t>(vertices.count));
  for (long long k = 0; k < vertices.count; ++k) in[static_cast<std::size_t>(k)] = inRegion(position(vertices, k));
  return regionMean(scene, output, in);
}

// Both tables must number their vertices alike, since corner indices read from output's faces also
// look up colours in noSolverOutput. Here the count in vertices is of triangles, and rms stays 0.
RegionMean seenSurfaceMean(const fixture::Scene& scene, const fixture::PlyTable& output,
                           const fixture::PlyTable& noSolverOutput) {
  const auto& vertices = output.element("vertex");
  const auto& plain = noSolverOutput.element("vertex");
  const auto& faces = output.element("face");
  RegionMean mean;
  double area = 0;
  for (long long f = 0; f < faces.count; ++f) {
    const std::vector<double> corners = faces.list(f, "vertex_indices");
    bool seen = true;
    fixture::Vec3 p[3], offset, colour;
    for (int k = 0; k < 3; ++k) {
      const long long v = static_cast<long long>(corners[static_cast<std::size_t>(k)]);
      const fixture::Vec3 c = color(plain, v);
      // A corner is unseen when its channels sum to 0, and one such corner drops the whole
      // triangle.
      seen = seen && c.x + c.y + c.z > 0;
      p[k] = position(vertices, v);
      offset = offset + (color(vertices, v) - scene.color(p[k])) * (1.0 / 3);
      colour = colour + color(vertices, v) * (1.0 / 3);
    }
    if (!seen) continue;
    // The cross product's length is twice the area. The factor cancels in the division by the
    // summed weights, so a right triangle with legs of 1 can weigh 1 instead of 0.5.
    const double a = fixture::length(fixture::cross(p[1] - p[0], p[2] - p[0]));
    ++mean.vertices;
    area += a;
    mean.offset = mean.offset + offset * a;
    mean.colour = mean.colour + colour * a;
  }
  if (area > 0) {
    mean.offset = mean.offset * (1.0 / area);
    mean.colour = mean.colour * (1.0 / area);
  }
  return mean;
}

RegionMean regionMean(const fixture::Scene& scene, const fixture::PlyTable& output, const std::vector<bool>& inRegion) {
  RegionMean mean;
  const auto& vertices = output.element("vertex");
  double squares = 0;
  // Vertices beyond the end of a shorter mask are left out.
  for (long long k = 0; k < vertices.count && static_cast<std::size_t>(k) < inRegion.size(); ++k) {
    const fixture::Vec3 p = position(vertices, k);
    if (!inRegion[static_cast<std::size_t>(k)]) continue;
    ++mean.vertices;
    const fixture::Vec3 d = color(vertices, k) - scene.color(p);
    mean.offset = mean.offset + d;
    mean.colour = mean.colour + color(vertices, k);
    squares += fixture::dot(d, d);
  }
  if (mean.vertices > 0) {
    mean.offset = mean.offset * (1.0 / mean.vertices);
    mean.colour = mean.colour * (1.0 / mean.vertices);
    // The sum holds three channels per vertex, hence the 3. Errors of +2 and -2 in red at two
    // vertices cancel to offset 0 but give rms sqrt(8 / 6), about 1.15.
    mean.rms = std::sqrt(squares / (3.0 * mean.vertices));
  }
  return mean;
}

void expectWithin(const RegionMean& mean, double levels, const std::string& what) {
  // An empty region has offset 0 and would meet the bounds below, so it must fail first. ASSERT_GT
  // leaves only this function; the caller goes on.
  ASSERT_GT(mean.vertices, 0) << what;
  EXPECT_LE(std::fabs(mean.offset.x), levels) << what << " red";
  EXPECT_LE(std::fabs(mean.offset.y), levels) << what << " green";
  EXPECT_LE(std::fabs(mean.offset.z), levels) << what << " blue";
}

SceneFiles::SceneFiles(fixture::Scene s, const fixture::MeshResolution& resolution, fixture::ScanKind kind)
    : scene(std::move(s)) {
  // The gains must be set before writeScanSet is given the scene.
  for (fixture::Scanner& scanner : scene.scanners) scanner.gain = 1.0;
  fixture::writeInputMesh(mesh, fixture::surfaceMesh(scene, resolution), {fixture::PlyStorage::BinaryLittleEndian});
  fixture::ScanSetOptions options;
  options.kind = kind;
  options.ply.storage = fixture::PlyStorage::BinaryLittleEndian;
  scans = fixture::writeScanSet(dir.path(), scene, options);
}

testsupport::RunResult SceneFiles::run(const std::string& out, const std::vector<std::string>& extra,
                                       const std::string& depth) const {
  std::vector<std::string> args{"--in",     mesh, "--out", out, "--scans", scans.scanList, "--xForms",
                                scans.transformList, "--depth", depth};
  args.insert(args.end(), extra.begin(), extra.end());
  return testsupport::runVelmora(args);
}

fixture::PlyTable SceneFiles::output(const std::string& name, const std::vector<std::string>& extra) const {
  const std::string out = dir.file(name + ".ply");
  const testsupport::RunResult result = run(out, extra);
  // ASSERT_EQ needs a function returning void, so a failed run is only recorded here and reading
  // goes on.
  EXPECT_EQ(result.status, 0) << name << "\n" << result.err;
  return fixture::readPlyTable(out);
}

}  // namespace knowncolour
