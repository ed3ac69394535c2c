// Tee colours read from OpenStreetMap tags, and the completion of a course's
// stroke indexes by hole difficulty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lindoveau/infer_types.hpp"
#include "lindoveau/osm_doc.hpp"

namespace lindoveau::infer {

// The canonical colour name ("white", "yellow", ...) of a colour word or
// hexadecimal notation, else the trimmed, folded text itself.
std::string tee_colour(std::string_view text);

// The colour named by "golf:tee", "tee", "colour" or "color", the first key
// whose value is neither empty, "no" nor "yes".
std::optional<std::string> tee_tag_colour(const osm::Tags& tags);

// First tee length over the reference length of the par, plus 0.04 per
// hazard. The hole has at least one tee.
double hole_difficulty(const InferredHole& hole);

// The positions sorted stably by difficulty, hardest first.
std::vector<std::size_t> difficulty_order(std::span<const InferredHole> holes, std::vector<std::size_t> positions);

// The positions in [first, last) whose hole has no stroke index, in order.
std::vector<std::size_t> holes_without_index(std::span<const InferredHole> holes, std::size_t first,
                                             std::size_t last);

// Completes the stroke indexes of a course of 1 to 18 holes in place.
void fill_stroke_indexes(std::vector<InferredHole>& holes);

}  // namespace lindoveau::infer
