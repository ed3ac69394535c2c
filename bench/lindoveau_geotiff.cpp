// Decode throughput of a 4096 × 4096 float32 deflate GeoTIFF, next to
// gdal_translate writing the same raw output in the same run.
//
// The input is made at start-up with gdal_translate from a generated raw
// relief (nothing is committed); without the GDAL tools the benchmarks skip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lindoveau/geotiff.hpp"

namespace {

namespace fs = std::filesystem;
// Columns and rows of the test raster: 4096 × 4096 floats make 64 MiB. The ENVI header and the
// throughput figure use it too, so all of them follow a change here.
constexpr int side = 4096;

// What the benchmarks share: the scratch folder, the GeoTIFF in it, and that file's bytes already
// loaded for the in-memory decode.
struct Input {
  fs::path dir;
  fs::path tif;
  std::string bytes;
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Makes the input on the first call and keeps the outcome, a failure included: once it is empty,
// later calls return empty without trying again.
const std::optional<Input>& input() {
  static const std::optional<Input> made = []() -> std::optional<Input> {
    // Only the exit status matters here; it tells whether the tool can be run at all.
    if (std::system("gdal_translate --version > /dev/null 2>&1") != 0) return std::nullopt;
    Input in;
    // The process id keeps two runs at the same time out of each other's folder.
    in.dir = fs::temp_directory_path() / ("lindoveau-bench-" + std::to_string(::getpid()));
    fs::create_directories(in.dir);
    {
      // Lives only in this block, so the 64 MiB are released before gdal_translate starts.
      std::vector<float> values(std::size_t{side} * side);
      // A slow swell around 400, a slight slope along the columns and a fine ripple. At r = 0, c =
      // 0 the value is 400. The product c * r peaks at 4095 × 4095 = 16 769 025, well within an
      // int.
      for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
          values[static_cast<std::size_t>(r) * side + static_cast<std::size_t>(c)] = static_cast<float>(
              400.0 + 25.0 * std::sin(c * 0.013) * std::cos(r * 0.011) + 0.002 * c + 0.37 * std::sin(c * r * 1e-3));
      // The temporary stream closes at the end of the statement, so the file is complete before
      // gdal_translate reads it.
      std::ofstream(in.dir / "relief.bin", std::ios::binary)
          .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
      // Describes the headerless floats to GDAL, which finds this file by its shared base name.
      // Data type 4 is 32-bit float and byte order 0 is little-endian, so both must match what was
      // written above.
      std::ofstream(in.dir / "relief.hdr") << "ENVI\nsamples = " << side << "\nlines = " << side
                                           << "\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\n"
                                              "data type = 4\ninterleave = bsq\nbyte order = 0\n";
    }
    in.tif = in.dir / "relief.tif";
    // The corners span 2048 m over 4096 pixels, so a cell measures 0.5 m. The quotes keep paths
    // with spaces whole in the shell.
    const std::string make = "gdal_translate -q -of GTiff -a_srs EPSG:2056 -a_ullr 2600000 1202048 2602048 1200000 "
                             "-a_nodata -9999 -co COMPRESS=DEFLATE '" + (in.dir / "relief.bin").string() + "' '" +
                             in.tif.string() + "'";
    if (std::system(make.c_str()) != 0) return std::nullopt;
    in.bytes = read_all(in.tif);
    return in;
  }();
  return made;
}

// In-memory decode: bytes of the file to one band of f32 with no-data as NaN.
void BM_DecodeInMemory(benchmark::State& state) {
  const auto& in = input();
  if (!in) {
    state.SkipWithError("gdal_translate indisponible");
    return;
  }
  for (auto _ : state) {
    auto image = lindoveau::geotiff::read_geotiff(in->bytes);
    if (!image) {
      state.SkipWithError(image.error().full_text().c_str());
      return;
    }
    benchmark::DoNotOptimize(image->values.data());
  }
  // Counts decoded bytes, 4096 × 4096 × 4 = 67 108 864 a pass, not the compressed size. The cast
  // comes first so the product is computed in 64 bits.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_DecodeInMemory)->Unit(benchmark::kMillisecond);

// File to raw file, ours against gdal_translate -of ENVI, timed in turn.
// Counter "ratio" = our time / GDAL's time (below 1: faster than GDAL).
void BM_FileToRawAgainstGdal(benchmark::State& state) {
  const auto& in = input();
  if (!in) {
    state.SkipWithError("gdal_translate indisponible");
    return;
  }
  using clock = std::chrono::steady_clock;
  const std::string gdal = "gdal_translate -q -of ENVI '" + in->tif.string() + "' '" +
                           (in->dir / "gdal_out.bin").string() + "'";
  double ours = 0.0;
  double theirs = 0.0;
  for (auto _ : state) {
    const auto t0 = clock::now();
    auto image = lindoveau::geotiff::read_geotiff(read_all(in->tif));
    if (!image) {
      state.SkipWithError(image.error().full_text().c_str());
      return;
    }
    // Closing the temporary stream flushes it before t1 is taken, so our time covers reading,
    // decoding and writing.
    std::ofstream(in->dir / "ours_out.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image->values.data()),
               static_cast<std::streamsize>(image->values.size() * 4));
    const auto t1 = clock::now();
    // GDAL's time includes starting a shell and the tool's process, which ours does not have.
    if (std::system(gdal.c_str()) != 0) {
      state.SkipWithError("gdal_translate a échoué");
      return;
    }
    const auto t2 = clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    // Only our part becomes the benchmark's time; GDAL's shows in the counters alone.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  // Totals in seconds become a mean in milliseconds: 2 s over 5 passes gives 400.
  state.counters["ours_ms"] = ours / n * 1000.0;
  state.counters["gdal_ms"] = theirs / n * 1000.0;
  state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
}
BENCHMARK(BM_FileToRawAgainstGdal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the scratch folder can be deleted after the last
// benchmark.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (const auto& in = input()) {
    std::error_code ec;
    // The error_code overload does not throw on a filesystem error, so a failed clean-up leaves
    // the run's result alone.
    fs::remove_all(in->dir, ec);
  }
  return 0;
}
