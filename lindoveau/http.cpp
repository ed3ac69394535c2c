/*
 * Sends web requests through libcurl, with an optional disk cache in front and up to three
 * attempts behind it. The get and post functions all go through request, which looks in the cache,
 * calls send_once for each attempt, checks the body and stores it only once accepted. Failures
 * carry two texts side by side: a detailed one for the log and a French one for the player that
 * names the server alone. The remaining functions encode addresses and forms, or cut bodies and
 * addresses down for messages.
 */
#include "lindoveau/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/format.hpp"
#include "common/os_error.hpp"
#include "common/player_error.hpp"
#include "common/unicode_space.hpp"
#include "common/utf8.hpp"
#include "lindoveau/cache.hpp"

namespace lindoveau::http {

namespace {

constexpr std::size_t url_shown = 160;

// libcurl's global setup must come before any handle is made. Both http_client and request call
// this, so a client that was not built by http_client also finds the library ready; call_once
// makes the repeated and concurrent calls harmless.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only the letters of `text` are lowered, so `prefix` must already be in lower case. The folding
// is done by hand and does not depend on the locale.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool web_address(std::string_view url) {
  return starts_with_ascii_ci(url, "http://") || starts_with_ascii_ci(url, "https://");
}

// libcurl's write callback, called once per piece of the body. Returning any other count than the
// one received would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What one exchange with the server gave.
struct Exchange {
  bool sent = false;          // a status line came back
  bool complete = false;      // the whole body was read
  bool refused = false;       // redirected to an address that is not http or https
  std::string failure;        // the facility's description when not complete
  common::FailureKind kind = common::FailureKind::Other;  // what the failure means for the player
  // Stays 0 when no status line was received.
  long status = 0;
  std::string content_type;
  // May hold a partial body when `complete` is false.
  std::string body;
};

// Gives an empty text for a missing header and also for one holding a single byte outside tab and
// printable ASCII. check_image_body then has only the body to judge by.
std::string visible_or_empty(const char* text) {
  if (text == nullptr) return {};
  std::string out(text);
  for (char c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (!(u == '\t' || (u >= 0x20 && u < 0x7f))) return {};
  }
  return out;
}

// One attempt, without cache or retry. An HTTP error status is not a failure here: a 404 whose
// body was read comes back complete, and request decides what it means.
Exchange send_once(const HttpClient& client, std::string_view url, const RequestMode& mode) {
  Exchange ex;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    ex.failure = "impossible de préparer la requête";
    return ex;
  }
  CURL* h = curl.get();
  // Has to outlive the transfer, since libcurl writes its description into it.
  char errbuf[CURL_ERROR_SIZE] = {};
  // A string_view need not end with a zero byte, which libcurl expects.
  const std::string url_text(url);
  curl_easy_setopt(h, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, client.user_agent.c_str());
  // libcurl takes both limits in whole seconds. This one bounds the entire transfer of one
  // attempt, redirects included; the next bounds the connection phase alone.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(client.options.request_timeout.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(client.options.connect_timeout.count()));
  // Redirects are followed, but only to web addresses; certificates are checked.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // The address itself is limited as well as the redirects; a redirect to another scheme ends with
  // CURLE_UNSUPPORTED_PROTOCOL, which is turned into `refused` below.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex.body);

  // A header name with nothing after the colon removes that header. Otherwise libcurl may announce
  // a larger POST with "Expect: 100-continue" and wait for the server's reply before sending the
  // body.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  // Declared outside the branch because CURLOPT_POSTFIELDS keeps the pointer without copying; the
  // text must live until the transfer is over.
  std::string form_body;
  if (const auto* form = std::get_if<PostForm>(&mode)) {
    form_body = form_urlencode(form->fields);
    headers = curl_slist_append(headers, "content-type: application/x-www-form-urlencoded");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, form_body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form_body.size()));
  } else if (const auto* range = std::get_if<ByteRange>(&mode)) {
    // Both ends are included: 0 to 99 asks for 100 bytes. The list copies the line, which may
    // therefore go out of scope.
    const std::string line = common::format("range: bytes={}-{}", range->start, range->end);
    headers = curl_slist_append(headers, line.c_str());
  }
  // Takes ownership only after the last append, as appending may return a new head; the list must
  // stay alive during the transfer.
  std::unique_ptr<curl_slist, SlistDeleter> header_list(headers);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  const CURLcode rc = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &ex.status);
  // A redirect loop fails while sending, although redirect statuses came back.
  ex.sent = ex.status != 0 && rc != CURLE_TOO_MANY_REDIRECTS;
  if (rc != CURLE_OK) {
    // The scheme was refused although a status had come back, so it was a redirect's target that
    // was at fault rather than the first address.
    ex.refused = rc == CURLE_UNSUPPORTED_PROTOCOL && ex.sent;
    // The buffer stays empty when libcurl has no detail to add; its general text for the code
    // serves instead.
    ex.failure = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    long os_errno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
    ex.kind = common::curl_failure_kind(rc, os_errno);
    return ex;
  }
  const char* type = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  // The pointer belongs to the handle, so the text is copied before the handle is released.
  ex.content_type = visible_or_empty(type);
  ex.complete = true;
  return ex;
}

// The client's own sleep function, when set, replaces the real wait.
void pause(const HttpClient& client, std::chrono::milliseconds d) {
  if (client.options.sleep) {
    client.options.sleep(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

// The request's failure: the address and the last error for the log, and
// what the player reads instead, which names the server only.
Error failed(std::string_view url, Error cause, std::string player) {
  Error e("échec de " + shorten(url, url_shown), std::move(cause));
  e.player = std::move(player);
  return e;
}

// Unwraps the two layers of an answer: an error passes through, and an absent resource becomes an
// error. The callers here do not allow absence, so that second case can only come from an absence
// remembered in the cache.
Result<std::string> present(Result<Outcome> r, std::string_view url) {
  if (!r) return std::unexpected(std::move(r.error()));
  if (!r->has_value()) {
    Error absent("ressource absente (404) : " + shorten(url, url_shown));
    absent.player = common::http_status_text(404, common::url_host(url));
    return std::unexpected(std::move(absent));
  }
  return std::move(**r);
}

// Characters that percent_encode leaves as they are; the form encoding has a slightly different
// set of its own.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

constexpr char hex_digits[] = "0123456789ABCDEF";

}  // namespace

std::string user_agent_for(std::string_view contact) {
  return common::format("lindoveau/0.4.0 (open-source golf course generator; contact: {})", contact);
}

// Without a cache directory each request goes to the server. When a directory is given but cannot
// be created, the result is an error rather than a client without a cache.
Result<HttpClient> http_client(std::optional<std::filesystem::path> cache_dir, HttpOptions options) {
  init_curl_once();
  if (cache_dir) {
    std::error_code ec;
    std::filesystem::create_directories(*cache_dir, ec);
    if (ec) {
      return fail("création du cache " + cache_dir->string(), Error(common::os_error_text(ec)));
    }
  }
  HttpClient client;
  client.cache_dir = std::move(cache_dir);
  // Reads the contact before the options are moved away on the next line.
  client.user_agent = user_agent_for(options.contact);
  client.options = std::move(options);
  return client;
}

// Answers from the cache when it can, otherwise tries up to three times. Transfer failures, empty
// or unreadable bodies, 429 and 5xx statuses are tried again; a refused redirect and other 4xx
// statuses end the loop at once. The error returned describes the last attempt only.
Result<Outcome> request(const HttpClient& client, std::string_view url, const RequestMode& mode,
                        BodyCheck check, bool absent_allowed, const RetryNotice& on_retry) {
  if (!web_address(url)) {
    return std::unexpected(failed(url, Error("adresse refusée : seuls http et https sont acceptés"),
                                  "Adresse refusée : seuls http et https sont acceptés"));
  }
  init_curl_once();
  const std::string key = cache::cache_key(url, mode);
  if (client.cache_dir) {
    cache::Entry entry =
        cache::read_entry(*client.cache_dir, key, !std::holds_alternative<ByteRange>(mode));
    // A remembered absence is returned as success with no body, without asking the server again.
    if (entry.state == cache::EntryState::Absent) return Outcome{};
    if (entry.state == cache::EntryState::Body) return Outcome{std::move(entry.body)};
  }
  std::string last_error;
  // What the player reads of the last attempt's failure in place of the
  // client's words and the status line (which stay in the full text, with
  // the URL): always French, naming the server alone.
  std::string last_told;
  const std::string server = common::url_host(url);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      // Doubles each time: 1000 << 1 is 2 s before the second attempt, 1000 << 2 is 4 s before the
      // third. The notice is given before the wait, so that a caller can show it meanwhile.
      const std::chrono::milliseconds wait(1000 << attempt);
      if (on_retry) on_retry(attempt, wait, last_told);
      pause(client, wait);
    }
    Exchange ex = send_once(client, url, mode);
    if (ex.refused) {
      last_error = "redirection refusée : seuls http et https sont acceptés";
      last_told = common::format("Le service {} renvoie vers une adresse refusée (seuls http et https sont acceptés)",
                                 server);
      break;
    }
    if (!ex.complete) {
      // The prefix tells an answer broken off midway from a request that got no answer.
      last_error = ex.sent ? "lecture de la réponse : " + ex.failure : ex.failure;
      last_told = common::server_failure_text(ex.kind, server);
      continue;
    }
    // Absence is a valid answer only for images whose caller allows it. It is cached, so the next
    // request for the same address can skip the server.
    if (check == BodyCheck::Image && absent_allowed && ex.status == 404) {
      if (client.cache_dir) cache::write_entry(*client.cache_dir, key, {});
      return Outcome{};
    }
    if (ex.status >= 200 && ex.status <= 299) {
      // An empty body counts as a failure even with a success status, 204 included, so it is not
      // stored as a body.
      if (ex.body.empty()) {
        last_error = "réponse vide";
        last_told = common::format("Le service {} a envoyé une réponse vide : réessayez plus tard", server);
        continue;
      }
      // Starts as success, which is what BodyCheck::None leaves it at.
      Result<void> ok;
      if (check == BodyCheck::Json) ok = check_json_body(ex.body);
      if (check == BodyCheck::Image) ok = check_image_body(ex.content_type, ex.body);
      if (!ok) {
        last_error = ok.error().message;
        last_told = common::format("Le service {} a envoyé une réponse illisible : réessayez plus tard", server);
        continue;
      }
      // Written after the checks, so a refused body is not kept, and before the move below, which
      // would leave nothing to store.
      if (client.cache_dir) cache::write_entry(*client.cache_dir, key, ex.body);
      return Outcome{std::move(ex.body)};
    }
    last_error = common::format("HTTP {} {} : {}", ex.status, reason_phrase(ex.status),
                                body_excerpt(ex.body));
    last_told = common::http_status_text(ex.status, server);
    // The server has refused the request itself, and repeating it unchanged would bring the same
    // answer. 429 only means too many requests, so waiting can help.
    if (ex.status >= 400 && ex.status <= 499 && ex.status != 429) break;
  }
  return std::unexpected(failed(url, Error(last_error), std::move(last_told)));
}

Result<std::string> get_bytes(const HttpClient& client, std::string_view url) {
  return present(request(client, url, Get{}, BodyCheck::None, false), url);
}

Result<std::string> get_json(const HttpClient& client, std::string_view url) {
  return present(request(client, url, Get{}, BodyCheck::Json, false), url);
}

// A 404 is an error here; a caller for which a missing image is normal has to use request with
// `absent_allowed`.
Result<std::string> get_image(const HttpClient& client, std::string_view url) {
  return present(request(client, url, Get{}, BodyCheck::Image, false), url);
}

Result<std::string> post_json(const HttpClient& client, std::string_view url, const FormFields& fields,
                              const RetryNotice& on_retry) {
  return present(request(client, url, PostForm{fields}, BodyCheck::Json, false, on_retry), url);
}

// Cuts the range out itself when the server sends more than was asked. For 10 to 19, 10 bytes are
// wanted: a body of 100 bytes gives bytes 10 to 19, and one of 15 bytes gives the 5 from 10 to 14.
// A body no longer than the range is returned unchanged, as when the range runs past the end of
// the resource.
Result<std::string> get_range(const HttpClient& client, std::string_view url, std::uint64_t start,
                              std::uint64_t end) {
  auto body = present(request(client, url, ByteRange{start, end}, BodyCheck::None, false), url);
  if (!body) return body;
  const std::uint64_t wanted = end >= start ? end - start + 1 : 0;
  if (body->size() > wanted) {
    // The server ignored the range and sent the whole resource.
    if (start >= body->size()) return std::string{};
    const std::uint64_t last = std::min<std::uint64_t>(end, body->size() - 1);
    return body->substr(start, last - start + 1);
  }
  return body;
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9" and a space becomes "%20".
std::string percent_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Without this, bytes from 0x80 up could be negative and index outside the hex digits.
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += hex_digits[c >> 4];
      out += hex_digits[c & 15];
    }
  }
  return out;
}

std::string query_string(const FormFields& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // The "=" is written even for an empty name and value, so `out` is empty only before the first
    // pair.
    if (!out.empty()) out += '&';
    out += percent_encode(name);
    out += '=';
    out += percent_encode(value);
  }
  return out;
}

// The encoding of form bodies, which differs from percent_encode: a space becomes "+", "*" is kept
// and "~" is escaped. "a b~" gives "a+b%7E" here and "a%20b~" there.
std::string form_urlencode(const FormFields& fields) {
  const auto encode = [](std::string& out, std::string_view text) {
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
          c == '-' || c == '.' || c == '_') {
        out += ch;
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += hex_digits[c >> 4];
        out += hex_digits[c & 15];
      }
    }
  };
  std::string out;
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) out += '&';
    first = false;
    encode(out, name);
    out += '=';
    encode(out, value);
  }
  return out;
}

// Counts characters rather than bytes, so a cut does not fall inside one: "héllo" with n = 2 gives
// "hé…". A text of exactly n characters is returned whole, without the ellipsis.
std::string shorten(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < text.size() && count < n) {
    pos += common::decode_utf8_at(text, pos).length;
    ++count;
  }
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "…";
}

// Puts the start of a body on one line for an error message: each run of white space becomes one
// space, and none is left at either end. "<html>\n  <body>" gives "<html> <body>".
std::string body_excerpt(std::string_view body) {
  // The limit is in bytes and may split a character; the lossy decoding makes the text valid UTF-8
  // again before it is walked through.
  const std::string text = common::decode_utf8_lossy(body.substr(0, std::min<std::size_t>(300, body.size())));
  std::string out;
  std::string word;
  std::size_t pos = 0;
  const auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
    word.clear();
  };
  while (pos < text.size()) {
    const common::Utf8Step step = common::decode_utf8_at(text, pos);
    if (common::is_white_space(step.code_point)) {
      flush();
    } else {
      word.append(text, pos, step.length);
    }
    pos += step.length;
  }
  // The last word has no white space after it to trigger this.
  flush();
  return out;
}

// Looks only at the first character after blanks and does not parse. That is enough to turn away
// an HTML or XML error page sent with a success status; a bare number or string, though valid
// JSON, is refused too.
Result<void> check_json_body(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size() &&
         (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\f' || body[i] == '\r')) {
    ++i;
  }
  if (i < body.size() && (body[i] == '{' || body[i] == '[')) return {};
  return fail("réponse non JSON : " + body_excerpt(body));
}

// Rejects what is recognisably text instead of recognising image formats, so an unknown or missing
// type passes if the body does not start like text. Any type containing "xml" is refused,
// "image/svg+xml" included.
Result<void> check_image_body(std::string_view content_type, std::string_view body) {
  const bool text_type = content_type.find("xml") != std::string_view::npos ||
                         content_type.find("html") != std::string_view::npos ||
                         content_type.find("json") != std::string_view::npos ||
                         (content_type.size() >= 5 && content_type.starts_with("text/"));
  // Catches an error message sent under an image type; the match is at the very first byte and is
  // case-sensitive.
  const bool text_body = body.starts_with("<?xml") || body.starts_with("<html") ||
                         body.starts_with("<HTML") || body.starts_with("<Service") ||
                         body.starts_with("<!DOCTYPE") || body.starts_with("{\"error");
  if (text_type || text_body) return fail("réponse texte au lieu d'une image : " + body_excerpt(body));
  return {};
}

// Used for the log text of a failed request. The views point to string literals, so they stay
// valid for the whole run, and an unlisted status such as 599 gets the default text.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

}  // namespace lindoveau::http
