// Reading a binary little-endian mesh of 1,000,000 vertices and 2,000,000
// triangles (a closed torus, faces in grid order) with readTriangleMesh,
// against the bare PLY record reads of the same file (vertices into
// MeshVertex records, each face's index list copied into a Triangle and
// released). The same torus as 1,000,000 quadrilaterals shows the cost of
// the triangulation. Besides the time each benchmark reports the file rate
// and the peak heap taken through operator new (the mesh arrays and the
// reader's working memory; the PLY library's short-lived item arrays come
// from malloc and are not counted).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/CountedHeap.h"
#include "geometry/MeshTypes.h"
#include "io/MeshReader.h"
#include "io/MeshVertexProperties.h"
#include "io/PlyFile/PlyFile.h"

namespace {

constexpr int rings = 1000;
constexpr int segments = 1000;

struct FaceRecord {
  std::uint8_t count;
  std::int32_t* indices;
};

const PropertyDescription faceRow = {"vertex_indices", PLY_INT, PLY_INT, 8, 1, PLY_UCHAR, PLY_UCHAR, 0};

std::string scratchFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/velmora-meshread-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// Writes the torus with triangles (corners per face 3) or quadrilaterals (4)
// once and returns the file's path; `bytes` gets its size.
std::string torusFile(int cornersPerFace, long long& bytes) {
  const std::string path = scratchFolder() + "/torus" + std::to_string(cornersPerFace) + ".ply";
  const char* names[] = {"vertex", "face"};
  PlyFile* out = ply_open_output(path.c_str(), 2, names, PLY_BINARY_LE, nullptr);
  if (!out) std::abort();
  const int faceCount = rings * segments * (cornersPerFace == 3 ? 2 : 1);
  ply_element_count(out, "vertex", rings * segments);
  for (int i = 0; i < inputMeshVertexPropertyCount; ++i)
    ply_describe_property(out, "vertex", &inputMeshVertexProperties[i]);
  ply_element_count(out, "face", faceCount);
  ply_describe_property(out, "face", &faceRow);
  ply_header_complete(out);
  ply_elements_setup(out, "vertex");
  const double pi = 3.14159265358979323846;
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const double u = 2 * pi * r / rings, v = 2 * pi * s / segments;
      MeshVertex vertex;
      vertex[0] = static_cast<float>((3 + std::cos(v)) * std::cos(u));
      vertex[1] = static_cast<float>((3 + std::cos(v)) * std::sin(u));
      vertex[2] = static_cast<float>(std::sin(v));
      ply_write_record(out, &vertex);
    }
  }
  ply_elements_setup(out, "face");
  auto at = [](int r, int s) { return (r % rings) * segments + s % segments; };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      if (cornersPerFace == 3) {
        std::int32_t a[3] = {at(r, s), at(r + 1, s), at(r + 1, s + 1)};
        std::int32_t b[3] = {at(r, s), at(r + 1, s + 1), at(r, s + 1)};
        FaceRecord fa{3, a}, fb{3, b};
        ply_write_record(out, &fa);
        ply_write_record(out, &fb);
      } else {
        std::int32_t q[4] = {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)};
        FaceRecord fq{4, q};
        ply_write_record(out, &fq);
      }
    }
  }
  bytes = std::ftell(out->file);
  ply_dispose_file(out);
  return path;
}

// The bare record reads of the same file.
void readRecords(const std::string& path, std::vector<MeshVertex>& vertices,
                 std::vector<Triangle>& triangles) {
  int elementCount = 0;
  char** names = nullptr;
  PlyFile* in = ply_open_input(path.c_str(), &elementCount, &names);
  if (!in) std::abort();
  for (int e = 0; e < elementCount; ++e) {
    int count = 0, properties = 0;
    ply_release_properties(ply_query_element(in, names[e], &count, &properties), properties);
    if (std::string(names[e]) == "vertex") {
      for (int i = 0; i < inputMeshVertexPropertyCount; ++i)
        ply_request_property(in, "vertex", &inputMeshVertexProperties[i]);
      vertices.assign(count, MeshVertex());
      for (MeshVertex& v : vertices) ply_get_element(in, &v);
    } else {
      ply_request_property(in, "face", &faceRow);
      triangles.resize(count);
      for (Triangle& t : triangles) {
        FaceRecord face{0, nullptr};
        ply_get_element(in, &face);
        for (int k = 0; k < 3 && k < face.count; ++k) t[k] = face.indices[k];
        std::free(face.indices);
      }
    }
  }
  ply_release_names(names, elementCount);
  ply_dispose_file(in);
}

template <class Read>
void runRead(benchmark::State& state, int cornersPerFace, Read read) {
  long long bytes = 0;
  const std::string path = torusFile(cornersPerFace, bytes);
  std::size_t peak = 0, triangleCount = 0;
  for (auto _ : state) {
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> triangles;
    state.PauseTiming();
    const std::size_t before = countedheap::startPeak();
    state.ResumeTiming();
    read(path, vertices, triangles);
    benchmark::DoNotOptimize(triangles.data());
    state.PauseTiming();
    peak = std::max(peak, countedheap::peakSince(before));
    triangleCount = triangles.size();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  if (triangleCount != 2u * rings * segments) state.SkipWithError("wrong triangle count");
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["fileMB"] = static_cast<double>(bytes) / 1e6;
  state.counters["triangles"] = static_cast<double>(triangleCount);
  state.counters["peakMB"] = static_cast<double>(peak) / 1048576.0;
}

void readMesh(const std::string& path, std::vector<MeshVertex>& vertices,
              std::vector<Triangle>& triangles) {
  PlyFormat format = 0;
  readTriangleMesh(path, vertices, triangles, inputMeshVertexProperties,
                   inputMeshVertexPropertyCount, format);
}

void readQuadRecords(const std::string& path, std::vector<MeshVertex>& vertices,
                     std::vector<Triangle>& triangles) {
  readRecords(path, vertices, triangles);
  triangles.resize(triangles.size() * 2);  // the count check; the reads are what is timed
}

void BM_RawRecordReads(benchmark::State& state) { runRead(state, 3, readRecords); }
void BM_ReadTriangleMesh(benchmark::State& state) { runRead(state, 3, readMesh); }
void BM_RawRecordReadsQuads(benchmark::State& state) { runRead(state, 4, readQuadRecords); }
void BM_ReadTriangleMeshQuads(benchmark::State& state) { runRead(state, 4, readMesh); }

}  // namespace

// The machine may be shared: with repetitions the fastest run is the one to
// compare.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

#define READ_RUNS \
  ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->ComputeStatistics("min", fastest)
BENCHMARK(BM_RawRecordReads) READ_RUNS;
BENCHMARK(BM_ReadTriangleMesh) READ_RUNS;
BENCHMARK(BM_RawRecordReadsQuads) READ_RUNS;
BENCHMARK(BM_ReadTriangleMeshQuads) READ_RUNS;

BENCHMARK_MAIN();
