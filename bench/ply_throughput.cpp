// Write and read throughput of the PLY library on a mesh of 1,000,000
// coloured vertices and 2,000,000 triangles, in each storage format. The
// MB/s counter is megabytes (10^6 bytes) of file per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/MeshTypes.h"
#include "io/PlyFile/PlyFile.h"
#include "platform/Platform.h"

namespace {

constexpr int vertexCount = 1000000;
constexpr int triangleCount = 2000000;

// The offsets in faceRow describe this layout: count at byte 0 and the indices pointer at byte 8,
// where 64-bit alignment puts it. Reordering or adding fields means changing faceRow too.
struct FaceRecord {
  std::uint8_t count;
  std::int32_t* indices;
};

// Offsets step by 4 through the floats of a MeshVertex. Colours are one byte in the file but
// floats in memory, so a binary vertex takes 3 * 4 + 3 = 15 bytes.
const PropertyDescription vertexRows[] = {
    {"x", PLY_FLOAT, PLY_FLOAT, 0, 0, 0, 0, 0},     {"y", PLY_FLOAT, PLY_FLOAT, 4, 0, 0, 0, 0},
    {"z", PLY_FLOAT, PLY_FLOAT, 8, 0, 0, 0, 0},     {"red", PLY_UCHAR, PLY_FLOAT, 12, 0, 0, 0, 0},
    {"green", PLY_UCHAR, PLY_FLOAT, 16, 0, 0, 0, 0}, {"blue", PLY_UCHAR, PLY_FLOAT, 20, 0, 0, 0, 0}};
const PropertyDescription faceRow = {"vertex_indices", PLY_INT,   PLY_INT, 8, 1,
                                     PLY_UCHAR,        PLY_UCHAR, 0};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

const Mesh& benchMesh() {
  static const Mesh mesh = [] {
    Mesh m;
    // The fixed seed repeats the same mesh in every run, so file sizes and rates stay comparable.
    platform::srand(0);
    m.vertices.resize(vertexCount);
    for (MeshVertex& v : m.vertices) {
      for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(platform::rand()) / platform::RAND_MAX_15;
      // Whole numbers from 0 to 255 survive the trip through the one-byte file type unchanged.
      for (int k = 3; k < 6; ++k) v[k] = static_cast<float>(platform::rand() % 256);
    }
    m.triangles.resize(triangleCount);
    // One 15-bit draw would reach only vertex 32767, so two are joined: 3 and 5 give 3 * 32768 + 5
    // = 98309. The largest value, 2^30 - 1, still fits an int before the remainder brings it into
    // range.
    for (Triangle& t : m.triangles)
      for (int k = 0; k < 3; ++k) t[k] = (platform::rand() * 32768 + platform::rand()) % vertexCount;
    return m;
  }();
  return mesh;
}

// A scratch folder for the files, removed with them when the program ends.
const std::string& scratchFolder() {
  static const std::string folder = [] {
    // mkdtemp overwrites the X's in place, so this must be a writable array; the name is copied
    // into a string before the array goes away.
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

// The format number keeps the three files apart and lets main rebuild the same names to remove
// them.
std::string scratchPath(PlyFormat format) {
  return scratchFolder() + "/mesh" + std::to_string(format) + ".ply";
}

long long writeMesh(const Mesh& mesh, const std::string& path, PlyFormat format) {
  const char* names[] = {"vertex", "face"};
  PlyFile* out = ply_open_output(path.c_str(), 2, names, format, nullptr);
  if (!out) std::abort();
  // Counts and properties must be declared before the header is completed, and the records then
  // follow in the declared order, vertices before faces.
  ply_element_count(out, "vertex", static_cast<int>(mesh.vertices.size()));
  for (const PropertyDescription& row : vertexRows) ply_describe_property(out, "vertex", &row);
  ply_element_count(out, "face", static_cast<int>(mesh.triangles.size()));
  ply_describe_property(out, "face", &faceRow);
  ply_header_complete(out);
  ply_elements_setup(out, "vertex");
  for (const MeshVertex& v : mesh.vertices) ply_write_record(out, &v);
  ply_elements_setup(out, "face");
  for (const Triangle& t : mesh.triangles) {
    FaceRecord face{3, const_cast<std::int32_t*>(t.idx)};
    ply_write_record(out, &face);
  }
  // After purely sequential writing the position equals the file size; it has to be read while the
  // file is still open.
  const long long bytes = std::ftell(out->file);
  ply_dispose_file(out);
  return bytes;
}

// Reads the mesh as the mesh readers do: vertices into MeshVertex records,
// faces into index lists that are copied out and released.
void readMesh(const std::string& path, Mesh& mesh) {
  int elementCount = 0;
  char** names = nullptr;
  PlyFile* in = ply_open_input(path.c_str(), &elementCount, &names);
  if (!in) std::abort();
  for (int e = 0; e < elementCount; ++e) {
    int count = 0, properties = 0;
    PropertyDescription** declared = ply_query_element(in, names[e], &count, &properties);
    // Only the count is needed from the query, since the properties to read come from the fixed
    // tables above.
    ply_release_properties(declared, properties);
    if (std::string(names[e]) == "vertex") {
      for (const PropertyDescription& row : vertexRows) ply_request_property(in, "vertex", &row);
      mesh.vertices.assign(count, MeshVertex());
      for (MeshVertex& v : mesh.vertices) ply_get_element(in, &v);
    } else if (std::string(names[e]) == "face") {
      ply_request_property(in, "face", &faceRow);
      mesh.triangles.resize(count);
      for (Triangle& t : mesh.triangles) {
        // Starting with a null pointer keeps the free below harmless if no list gets stored.
        FaceRecord face{};
        ply_get_element(in, &face);
        // At most three corners are copied: a list of four would lose its last index, and a
        // shorter one leaves the remaining corners untouched.
        for (int k = 0; k < 3 && k < face.count; ++k) t[k] = face.indices[k];
        std::free(face.indices);
      }
    } else {
      // Unknown elements still have to be read past, or the next element would start at the wrong
      // place in the file.
      ply_get_other_element(in, names[e], count);
    }
  }
  ply_release_names(names, elementCount);
  ply_dispose_file(in);
}

void reportRate(benchmark::State& state, long long bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
  // The total over all iterations is divided by the elapsed time: 10 passes over a 41 MB file in 2
  // seconds give 205 MB/s.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) * state.iterations() / 1e6,
                                              benchmark::Counter::kIsRate);
  state.counters["fileMB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Write(benchmark::State& state) {
  const PlyFormat format = static_cast<PlyFormat>(state.range(0));
  const Mesh& mesh = benchMesh();
  long long bytes = 0;
  for (auto _ : state) bytes = writeMesh(mesh, scratchPath(format), format);
  reportRate(state, bytes);
}

void BM_Read(benchmark::State& state) {
  const PlyFormat format = static_cast<PlyFormat>(state.range(0));
  const std::string path = scratchPath(format);
  // Writing the file here, outside the timed loop, lets this benchmark run without BM_Write having
  // gone first.
  const long long bytes = writeMesh(benchMesh(), path, format);
  // Declared outside the loop, so later iterations reuse the arrays' capacity.
  Mesh mesh;
  for (auto _ : state) {
    readMesh(path, mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  // The size is compared first, which keeps back() from being called on an empty array.
  if (mesh.triangles.size() != static_cast<std::size_t>(triangleCount) ||
      mesh.triangles.back()[2] != benchMesh().triangles.back()[2])
    state.SkipWithError("the mesh read back differs");
  reportRate(state, bytes);
}

// Formats: 1 ASCII, 2 binary big-endian, 3 binary little-endian.
BENCHMARK(BM_Write)->ArgName("format")->Arg(3)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time also counts waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_Read)->ArgName("format")->Arg(3)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A hand-written main is needed because the scratch files must outlive the benchmarks and be
// removed afterwards.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const PlyFormat format : {PLY_ASCII, PLY_BINARY_BE, PLY_BINARY_LE})
    std::remove(scratchPath(format).c_str());
  // rmdir removes only an empty folder, so the files go first; removing one that was never written
  // simply fails.
  rmdir(scratchFolder().c_str());
  return 0;
}
