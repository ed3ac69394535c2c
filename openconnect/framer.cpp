/*
 * Splits received bytes into parsed JSON objects and error texts, in stream order.
 * JsonFramer::push is a state machine with depth as its main switch: above 0 a byte belongs to the
 * object being collected, at 0 it is a separator, the start of an object or stray data. A
 * completed object goes to read_json_object, and a failure there becomes an item as well, so the
 * stream carries on after it.
 */
#include "openconnect/framer.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "openconnect/json_read.hpp"

namespace openconnect {

namespace {

// The bytes of the UTF-8 byte order mark are tested one by one, so a mark split between two calls
// is still skipped.
bool is_separator(unsigned char b) {
    return b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20 || b == 0xEF || b == 0xBB ||
           b == 0xBF;
}

std::string stray_error(const JsonFramer& f) {
    std::string text = "unexpected data outside a JSON object: ";
    text += common::decode_utf8_lossy(f.stray_excerpt);
    if (f.stray_count > f.stray_excerpt.size()) text += "...";
    return text;
}

// Grows the object buffer as a string would, but never past the cap and the
// one byte that shows an object to be too large: however a launch monitor
// sends, its buffer stays that big (doubling would reach twice the cap).
void make_room_for_one_more(std::string& object) {
    if (object.size() < object.capacity()) return;
    // A fresh string: `reserve` on a grown one would double past the request.
    std::string bigger;
    // Capacity goes 256, 512 and so on up to 1048576, then 1048577 at the last step.
    bigger.reserve(std::min(std::max<std::size_t>(2 * object.capacity(), 256), max_object_bytes + 1));
    bigger.append(object);
    object.swap(bigger);
}

}  // namespace

std::vector<FramedItem> JsonFramer::push(std::string_view bytes) {
    std::vector<FramedItem> items;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (depth > 0) {
            make_room_for_one_more(object);
            object.push_back(c);
            // Brackets inside a string must not change depth, and the byte after a backslash is
            // passed over so that \" does not end the string.
            if (in_string) {
                if (escape) {
                    escape = false;
                } else if (b == '"') {
                    in_string = false;
                } else if (b == '\\') {
                    escape = true;
                }
            } else if (b == '"') {
                in_string = true;
            } else if (b == '{' || b == '[') {
                // Both bracket kinds share one counter, so {] also ends an object here;
                // read_json_object then rejects it.
                ++depth;
            } else if (b == '}' || b == ']') {
                --depth;
                if (depth == 0) {
                    auto value = read_json_object(object);
                    if (value) {
                        items.emplace_back(std::move(*value));
                    } else {
                        items.emplace_back(std::unexpected("invalid JSON object: " + value.error()));
                    }
                    object.clear();
                    continue;
                }
            }
            if (object.size() > max_object_bytes) {
                items.emplace_back(
                    std::unexpected("JSON object larger than " + std::to_string(max_object_bytes) + " bytes, discarded"));
                object.clear();
                depth = 0;
                in_string = false;
                escape = false;
            }
            continue;
        }

        // Inside a stray run separators count as part of it, so "hello world" gives one error, not
        // two.
        if (is_separator(b) && !stray_open) continue;
        if (b == '{') {
            if (stray_open && !stray_reported) items.emplace_back(std::unexpected(stray_error(*this)));
            stray_open = false;
            stray_reported = false;
            object.assign(1, '{');
            depth = 1;
            in_string = false;
            escape = false;
            continue;
        }
        if (!stray_open) {
            stray_open = true;
            stray_reported = false;
            stray_excerpt.assign(1, c);
            stray_count = 1;
        } else {
            ++stray_count;
            if (stray_excerpt.size() < stray_excerpt_bytes) stray_excerpt.push_back(c);
        }
    }
    // Reports a run without waiting for its end, but leaves it open: "abc" in one call and "def{"
    // in the next give a single error, quoting "abc".
    if (stray_open && !stray_reported) {
        items.emplace_back(std::unexpected(stray_error(*this)));
        stray_reported = true;
    }
    return items;
}

}  // namespace openconnect
