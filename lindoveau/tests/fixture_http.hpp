// A tiny blocking HTTP/1.1 server for network tests: listens on 127.0.0.1
// on an ephemeral port, answers each request through a handler (one thread
// per connection, one request per connection), counts the requests and
// honours "range: bytes=a-b" on 200 answers unless told not to.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace lindoveau::testing {

struct FixtureRequest {
  std::string method;   // "GET", "POST"
  std::string target;   // path and query as sent ("/search?q=a")
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;

  std::string path() const;                           // target without the query
  std::string header(std::string_view name) const;    // empty when missing
  // Value of one field of an application/x-www-form-urlencoded body, decoded.
  std::string form_field(std::string_view name) const;
  // Value of one query parameter, decoded.
  std::string query_param(std::string_view name) const;
};

struct FixtureResponse {
  FixtureResponse() = default;
  FixtureResponse(int status_, std::string type, std::string body_,
                  std::vector<std::pair<std::string, std::string>> headers_ = {}, bool honour = true)
      : status(status_), content_type(std::move(type)), body(std::move(body_)),
        headers(std::move(headers_)), honour_range(honour) {}

  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra headers
  bool honour_range = true;  // false: ignore "range" and send everything
};

using FixtureHandler = std::function<FixtureResponse(const FixtureRequest&)>;

class FixtureHttpServer {
public:
  explicit FixtureHttpServer(FixtureHandler handler);
  ~FixtureHttpServer();
  FixtureHttpServer(const FixtureHttpServer&) = delete;
  FixtureHttpServer& operator=(const FixtureHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "") const;
  std::size_t request_count() const { return count_.load(); }
  std::vector<FixtureRequest> requests() const;

private:
  void accept_loop();
  void serve(int fd);

  FixtureHandler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> count_{0};
  mutable std::mutex mutex_;
  std::vector<FixtureRequest> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A handler answering fixed paths (target without query) with fixed
// responses, and 404 elsewhere.
FixtureHandler route_table(std::map<std::string, FixtureResponse> routes);

// Decodes %XX and "+" (as a space) in form and query text.
std::string url_decode(std::string_view text);

}  // namespace lindoveau::testing
