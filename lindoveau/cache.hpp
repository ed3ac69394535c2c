// The download cache: one file per request key in the cache folder, named
// by the FNV-1a 64-bit hash of the key (16 lower-case hex digits + ".bin"),
// holding the body exactly as received; an empty file records an absent
// resource. Entries never expire.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lindoveau/http.hpp"

namespace lindoveau::cache {

// "GET <url>", "POST <url> [(\"name\", \"value\"), ...]", "GET <url> bytes=<s>-<e>".
std::string cache_key(std::string_view url, const http::RequestMode& mode);
// Quoted text of a form name or value inside a POST key.
std::string debug_quote(std::string_view text);
std::string cache_file_name(std::string_view key);

enum class EntryState : std::uint8_t { Miss, Absent, Body };
struct Entry {
  EntryState state = EntryState::Miss;
  std::string body;
};

// Reads the entry of a key. Unreadable files are misses; so are entries of
// whole resources (`whole`: not a byte range) that were cut short: a JSON
// text or a PNG image that does not end where it should.
Entry read_entry(const std::filesystem::path& dir, std::string_view key, bool whole = true);
// Replaces the entry whole (unique temporary file, then rename), so that a
// reader never sees a partial file, even with concurrent writers of the same
// key. An empty body records an absent resource. False when it failed.
bool write_entry(const std::filesystem::path& dir, std::string_view key, std::string_view body);

}  // namespace lindoveau::cache
