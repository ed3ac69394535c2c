// The course generator's one HTTP client: every download goes through
// http::request, with an optional disk cache keyed by the request, three
// attempts with pauses of 2 s and 4 s, a body check per kind of answer and
// French error texts naming the resource.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lindoveau/error.hpp"

namespace lindoveau::http {

// Run-time settings of the client.
struct HttpOptions {
  // Contact address ending the user-agent text.
  std::string contact = "generateur@quorvane.invalid";
  std::chrono::seconds request_timeout{180};
  std::chrono::seconds connect_timeout{20};
  // Pause before a new attempt; empty = really sleep. Tests pass one that
  // records the pauses instead.
  std::function<void(std::chrono::milliseconds)> sleep;
};

struct HttpClient {
  std::optional<std::filesystem::path> cache_dir;  // none: no cache
  HttpOptions options;
  std::string user_agent;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct Get {};
struct PostForm {
  FormFields fields;
};
struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // inclusive
};
using RequestMode = std::variant<Get, PostForm, ByteRange>;

enum class BodyCheck : std::uint8_t { None, Json, Image };

// The body, or std::nullopt when the resource is absent.
using Outcome = std::optional<std::string>;

// "lindoveau/0.4.0 (open-source golf course generator; contact: <contact>)".
std::string user_agent_for(std::string_view contact);

// Configures the client; creates the cache folder with its parents.
Result<HttpClient> http_client(std::optional<std::filesystem::path> cache_dir,
                               HttpOptions options = {});

// Told before each new attempt, ahead of its pause: the attempt about to be
// made (1 or 2), the pause and what the player reads of the last attempt's
// failure (French, the server named without the address).
using RetryNotice = std::function<void(int attempt, std::chrono::milliseconds pause, std::string_view last_error)>;

// One request with cache, attempts and body check (see the wrappers for the
// usual combinations). `absent_allowed` only matters with BodyCheck::Image:
// a 404 is then final and gives an absent result, remembered in the cache.
// Only http and https addresses are fetched.
Result<Outcome> request(const HttpClient& client, std::string_view url, const RequestMode& mode,
                        BodyCheck check, bool absent_allowed, const RetryNotice& on_retry = {});

Result<std::string> get_bytes(const HttpClient& client, std::string_view url);
Result<std::string> get_json(const HttpClient& client, std::string_view url);
Result<std::string> get_image(const HttpClient& client, std::string_view url);
Result<std::string> post_json(const HttpClient& client, std::string_view url, const FormFields& fields,
                              const RetryNotice& on_retry = {});
// Bytes start..=end; copes with servers that ignore the range and send everything.
Result<std::string> get_range(const HttpClient& client, std::string_view url, std::uint64_t start,
                              std::uint64_t end);

// name=value pairs, both percent-encoded, joined by "&".
std::string query_string(const FormFields& pairs);
// Unreserved ASCII bytes (letters, digits, - . _ ~) kept, every other byte %XX.
std::string percent_encode(std::string_view text);
// application/x-www-form-urlencoded body of a form (space as "+").
std::string form_urlencode(const FormFields& fields);
// At most n characters (code points), else the first n followed by "…".
std::string shorten(std::string_view text, std::size_t n);
// The first 300 bytes, decoded lossily, white space runs collapsed.
std::string body_excerpt(std::string_view body);
// Reason phrase of an HTTP status, "<unknown status code>" when it has none.
std::string_view reason_phrase(long status);

Result<void> check_json_body(std::string_view body);
Result<void> check_image_body(std::string_view content_type, std::string_view body);

}  // namespace lindoveau::http
