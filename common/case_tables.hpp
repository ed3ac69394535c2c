#pragma once
// Range tables behind common::to_lower (generated, see common/tools/).

#include <cstddef>
#include <cstdint>

namespace common::detail {

// Every `stride`-th code point from `first` to `last` lower-cases to itself + `delta`.
struct LowerRun {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t delta;
    std::int32_t stride;
};

struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};

extern const LowerRun lower_runs[];
extern const std::size_t lower_runs_count;
extern const CodeRange cased_ranges[];
extern const std::size_t cased_ranges_count;
extern const CodeRange case_ignorable_ranges[];
extern const std::size_t case_ignorable_ranges_count;

}  // namespace common::detail
