/*
 * Stores downloaded bodies on disk under a name hashed from the request. cache_key spells out the
 * request, cache_file_name hashes that text, and read_entry and write_entry both find the file
 * through it, so they need the same key and folder. No state is held in memory. A damaged entry is
 * reported as a miss, which lets the caller fetch it again.
 */
#include "lindoveau/cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/fnv.hpp"
#include "common/format.hpp"
#include "common/utf8.hpp"
#include "json/parse.hpp"

namespace lindoveau::cache {

namespace {

// Characters written as \u{...} in a key: controls and invisible format or
// separator characters.
bool printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  if (c == 0xad || c == 0x61c || c == 0x180e) return false;
  if (c >= 0x200b && c <= 0x200f) return false;
  if (c >= 0x2028 && c <= 0x202e) return false;
  if (c >= 0x2060 && c <= 0x206f) return false;
  if (c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb)) return false;
  if (c >= 0xe000 && c <= 0xf8ff) return false;  // private use
  return true;
}

bool is_json_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A body whose own format shows that its end is missing.
bool cut_short(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size() && is_json_white(body[i])) ++i;
  if (i < body.size() && (body[i] == '{' || body[i] == '[')) {
    // A value from validate is taken as the error it found, so any malformed JSON counts as cut
    // short, whatever the cause.
    return json::validate(body.substr(i)).has_value();
  }
  constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
  constexpr std::string_view png_end = "IEND\xae\x42\x60\x82";
  // Other formats have no end that is checked here and are accepted as they are.
  if (body.starts_with(png_signature)) return !body.ends_with(png_end);
  return false;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const common::Utf8Step step = common::decode_utf8_at(text, pos);
    const char32_t c = step.code_point;
    pos += step.length;
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (printable(c)) {
          common::append_utf8(out, c);
        } else {
          common::format_to(out, "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
  }
  out += '"';
  return out;
}

// The text decides the file name, so changing its form in any way makes existing entries
// unreachable. Two fields give POST url [("a", "1"), ("b", "2")], and the quoting keeps a quote or
// comma inside a value from looking like a separator. A byte range gets a key of its own, apart
// from the whole resource.
std::string cache_key(std::string_view url, const http::RequestMode& mode) {
  if (const auto* form = std::get_if<http::PostForm>(&mode)) {
    std::string key = common::format("POST {} [", url);
    bool first = true;
    for (const auto& [name, value] : form->fields) {
      if (!first) key += ", ";
      first = false;
      key += '(';
      key += debug_quote(name);
      key += ", ";
      key += debug_quote(value);
      key += ')';
    }
    key += ']';
    return key;
  }
  if (const auto* range = std::get_if<http::ByteRange>(&mode)) {
    return common::format("GET {} bytes={}-{}", url, range->start, range->end);
  }
  return common::format("GET {}", url);
}

std::string cache_file_name(std::string_view key) {
  return common::format("{:016x}.bin", common::fnv1a64(key));
}

Entry read_entry(const std::filesystem::path& dir, std::string_view key, bool whole) {
  std::ifstream in(dir / cache_file_name(key), std::ios::binary);
  if (!in) return {};
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  // Tested before cut_short, because an empty file is a valid record and not a damaged one.
  if (body.empty()) return {EntryState::Absent, {}};
  if (whole && cut_short(body)) return {};
  return {EntryState::Body, std::move(body)};
}

bool write_entry(const std::filesystem::path& dir, std::string_view key, std::string_view body) {
  const std::filesystem::path target = dir / cache_file_name(key);
  // mkstemp overwrites the six X with a unique ending. The file lies in the same folder as its
  // target, since a rename is atomic only within one file system. The folder must exist already.
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < body.size()) {
    // write may accept fewer bytes than asked, so the loop carries on from `done`; an interrupted
    // call is simply repeated.
    const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // mkstemp creates the file readable by its owner only; cache files are
  // ordinary files of the user's data folder.
  if (ok) ok = ::fchmod(fd, 0644) == 0;
  // The data is forced to disk before the rename, so that after a crash the final name does not
  // stand for contents that were never written.
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace lindoveau::cache
