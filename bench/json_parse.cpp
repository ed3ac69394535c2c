// Reading and writing a large JSON document: a vegetation-like file of 50 000
// tree records (about 5 MB), with our reader and writers next to nlohmann-json
// on the same input. Reports MB/s.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace {

// Advances the caller's state by a fixed step and scrambles it into 64 bits. The state is taken by
// reference, so each call moves the sequence on, and one seed gives the same numbers in every run.
std::uint64_t splitmix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, which a double holds exactly, and divides by 2^53, so the fraction stays
// below 1. A draw of 2^52 with bounds -1500 and 1500 gives -1500 + 3000 / 2 = 0.
double uniform(std::uint64_t& s, double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(splitmix(s) >> 11) / 9007199254740992.0;
}

// Builds the document on the first call and hands out the same string afterwards. The benchmarks
// call it before their loops, so making the text is not timed.
const std::string& vegetation_text() {
    static const std::string text = [] {
        constexpr std::string_view sources[] = {"osm", "lidar", "inferred", "procedural"};
        // Each value takes the next draw from this seed, so changing the order of the appends
        // below changes the document and makes earlier figures hard to compare.
        std::uint64_t seed = 7;
        std::string out = R"({"format":"vask-vegetation","format_version":"0.2.0","instances":[)";
        // Room for 110 bytes a record (5 500 000 / 50 000), to spare the string repeated regrowth.
        out.reserve(5'500'000);
        for (int i = 0; i < 50'000; ++i) {
            // The comma goes before each record but the first, since JSON allows none after the
            // last.
            if (i) out.push_back(',');
            out += R"({"position":[)";
            json::append_double(out, uniform(seed, -1500, 1500));
            out.push_back(',');
            json::append_double(out, uniform(seed, -1500, 1500));
            out.push_back(',');
            json::append_double(out, uniform(seed, 0, 300));
            out += R"(],"height":)";
            json::append_double(out, uniform(seed, 2, 35));
            out += R"(,"crown_radius":)";
            json::append_double(out, uniform(seed, 0.5, 9));
            out += R"(,"kind":"tree","source":)";
            json::append_string(out, sources[splitmix(seed) % 4]);
            out.push_back('}');
        }
        out += "]}";
        return out;
    }();
    return text;
}

// One record as read_tree fills it; source is kept as a number, not as the text found in the
// document.
struct Tree {
    std::array<double, 3> position{};
    double height = 0;
    double crown_radius = 0;
    std::string kind;
    std::size_t source = 0;
};

// Must contain the four names that vegetation_text writes, or reading the records fails.
constexpr std::string_view provenance[] = {"osm", "lidar", "inferred", "estimated", "procedural", "default", "manual"};

json::Result<Tree> read_tree(const json::Value& v) {
    json::RecordReader r(v, "TreeInstance", 5);
    Tree t;
    // The results of these calls are not checked one by one: a failure surfaces in finish(), so t
    // may be returned only after that.
    r.required("position", t.position, json::read_point3)
        .required("height", t.height)
        .required("crown_radius", t.crown_radius)
        .required("kind", t.kind)
        .required("source", t.source, [](const json::Value& s) { return json::read_unit_variant(s, provenance); });
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return t;
}

// Times parsing alone. The parsed value dies at the end of each pass, so freeing it is part of the
// time.
void BM_OurParse(benchmark::State& state) {
    const std::string& text = vegetation_text();
    for (auto _ : state) {
        auto v = json::parse(text);
        if (!v) state.SkipWithError(v.error().text().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Times parsing plus conversion to typed records, so the gap to BM_OurParse is roughly the cost of
// reading the fields.
void BM_OurParseAndReadRecords(benchmark::State& state) {
    const std::string& text = vegetation_text();
    for (auto _ : state) {
        auto trees = json::read_text(text, [](const json::Value& root) -> json::Result<std::vector<Tree>> {
            json::RecordReader r(root, "VegetationFile", 3);
            std::string format, version;
            std::vector<Tree> instances;
            // Runs read_tree on each of the 50 000 instances; format and version are read too but
            // then dropped.
            r.required("format", format).required("format_version", version).required("instances", instances,
                                                                                      json::list_of(read_tree));
            if (auto e = r.finish()) return std::unexpected(std::move(*e));
            return instances;
        });
        if (!trees) state.SkipWithError(trees.error().text().c_str());
        benchmark::DoNotOptimize(trees);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_OurWriteCompact(benchmark::State& state) {
    const std::string& text = vegetation_text();
    // Parsed once before the loop, so that only the writing is timed.
    json::Value v = *json::parse(text);
    for (auto _ : state) {
        std::string out = json::write_compact(v);
        benchmark::DoNotOptimize(out);
    }
    // Counts the input text's size, not the output's, so the MB/s figures of all five benchmarks
    // share one byte count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = vegetation_text();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannDump(benchmark::State& state) {
    const std::string& text = vegetation_text();
    auto j = nlohmann::json::parse(text);
    for (auto _ : state) {
        // Without an indent argument dump() writes compact JSON, which matches write_compact.
        std::string out = j.dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_OurParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurParseAndReadRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurWriteCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
