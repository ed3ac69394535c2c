/*
 * Derives the texts that name and date a saved round.
 */
#include "quorvane/history/records.hpp"

#include "common/format.hpp"
#include "common/utf8.hpp"
#include "quorvane/files/utc_time.hpp"

namespace quorvane::inline history {

// "Les Trois Chênes" gives "les-trois-ch-nes": the two bytes of "ê" are one decoding step and so
// one "-". Invalid bytes also become "-".
std::string course_slug(std::string_view course_name) {
  std::string slug;
  slug.reserve(course_name.size());
  std::size_t pos = 0;
  while (pos < course_name.size()) {
    const common::Utf8Step step = common::decode_utf8_at(course_name, pos);
    const char32_t c = step.valid ? step.code_point : common::replacement_char;
    if (c >= U'A' && c <= U'Z') slug += static_cast<char>(c - U'A' + U'a');
    else if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) slug += static_cast<char>(c);
    else slug += '-';
    pos += step.length;
  }
  const std::size_t first = slug.find_first_not_of('-');
  // Reached for an empty name or one with no ASCII letter or digit; `last` below can then rely on
  // a match.
  if (first == std::string::npos) return {};
  const std::size_t last = slug.find_last_not_of('-');
  return slug.substr(first, last - first + 1);
}

std::string round_date_text(std::uint64_t unix_seconds) {
  const files::UtcTime t = files::utc_time(unix_seconds);
  return common::format("{:04}-{:02}-{:02} {:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute);
}

// An empty slug still gives a usable name, such as "1700000000_.json".
std::string round_file_name(std::uint64_t unix_seconds, std::string_view course_name) {
  return common::format("{}_{}.json", unix_seconds, course_slug(course_name));
}

}  // namespace quorvane::history
