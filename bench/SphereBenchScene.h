// The scene of the colour system benchmarks: a sphere-like mesh of about a
// million triangles in the unit cube, a million Monte-Carlo surface samples
// of it, and a watcher of the process's peak committed memory.
#ifndef VELMORA_BENCH_SPHEREBENCHSCENE_H
#define VELMORA_BENCH_SPHEREBENCHSCENE_H

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/RandomSurfacePoints.h"
#include "platform/Platform.h"

namespace benchscene {

constexpr int kRings = 500;      // latitude bands
constexpr int kSegments = 1000;  // longitude segments: 2 * 1000 * 499 = 998,000 triangles
constexpr int kSamples = 1000000;
constexpr double kMB = 1.0 / 1048576.0;

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

// A sphere of radius about 0.4 around the cube's centre with a gentle bumpy
// relief, as latitude-longitude bands closed by a fan at each pole.
inline const Mesh& sphereMesh() {
  static const Mesh mesh = [] {
    Mesh m;
    const double pi = 3.14159265358979323846;
    auto add = [&](double theta, double phi) {
      const double r = 0.4 * (1.0 + 0.08 * std::sin(5 * theta) * std::sin(3 * phi));
      MeshVertex v;
      v[0] = static_cast<float>(0.5 + r * std::sin(theta) * std::cos(phi));
      v[1] = static_cast<float>(0.5 + r * std::sin(theta) * std::sin(phi));
      v[2] = static_cast<float>(0.5 + r * std::cos(theta));
      m.vertices.push_back(v);
    };
    add(0, 0);
    for (int i = 1; i < kRings; ++i)
      for (int j = 0; j < kSegments; ++j) add(pi * i / kRings, 2 * pi * j / kSegments);
    add(pi, 0);
    const std::int32_t south = static_cast<std::int32_t>(m.vertices.size() - 1);
    auto ring = [](int i, int j) { return static_cast<std::int32_t>(1 + (i - 1) * kSegments + j % kSegments); };
    auto triangle = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
      Triangle t;
      t[0] = a;
      t[1] = b;
      t[2] = c;
      m.triangles.push_back(t);
    };
    for (int j = 0; j < kSegments; ++j) triangle(0, ring(1, j), ring(1, j + 1));
    for (int i = 1; i + 1 < kRings; ++i)
      for (int j = 0; j < kSegments; ++j) {
        triangle(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
        triangle(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
      }
    for (int j = 0; j < kSegments; ++j) triangle(south, ring(kRings - 1, j + 1), ring(kRings - 1, j));
    return m;
  }();
  return mesh;
}

// Random points spread over the surface by area, each weighted by its share
// of the total doubled area, with their source triangles.
template <class Real>
struct SampleSet {
  std::vector<SurfaceSample<Real>> samples;
  std::vector<std::int32_t> sources;
};

template <class Real>
const SampleSet<Real>& surfaceSamples() {
  static const SampleSet<Real> set = [] {
    const Mesh& mesh = sphereMesh();
    std::vector<double> cumulative;
    double total = 0;
    for (const Triangle& t : mesh.triangles) {
      SurfaceSample<Real> probe;
      randomTriangleSample(mesh.vertices, t, probe);
      total += std::sqrt(static_cast<double>(squaredLength(probe.normal)));
      cumulative.push_back(total);
    }
    SampleSet<Real> s;
    platform::srand(0);
    for (int k = 0; k < kSamples; ++k) {
      const double u = (platform::rand() * 32768.0 + platform::rand()) / (32768.0 * 32768.0) * total;
      std::size_t lo = 0, hi = cumulative.size() - 1;
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (cumulative[mid] < u)
          lo = mid + 1;
        else
          hi = mid;
      }
      SurfaceSample<Real> sample;
      randomTriangleSample(mesh.vertices, mesh.triangles[lo], sample);
      const Real length = static_cast<Real>(std::sqrt(static_cast<double>(squaredLength(sample.normal))));
      if (length > 0) sample.normal = sample.normal * static_cast<Real>(total / kSamples / length);
      s.samples.push_back(sample);
      s.sources.push_back(static_cast<std::int32_t>(lo));
    }
    return s;
  }();
  return set;
}

// The largest committed private memory while it lives, read every
// millisecond on a thread of its own.
class PeakMemoryWatch {
 public:
  PeakMemoryWatch() : peak_(platform::committedPrivateBytes()) {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        const std::int64_t now = platform::committedPrivateBytes();
        if (now > peak_.load()) peak_.store(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~PeakMemoryWatch() { stopAndRead(); }
  std::int64_t stopAndRead() {
    if (thread_.joinable()) {
      stop_.store(true);
      thread_.join();
    }
    const std::int64_t now = platform::committedPrivateBytes();
    if (now > peak_.load()) peak_.store(now);
    return peak_.load();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> peak_;
  std::thread thread_;
};

}  // namespace benchscene

#endif
