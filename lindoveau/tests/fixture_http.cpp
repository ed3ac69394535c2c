/*
 * Serves canned HTTP answers to tests over plain POSIX sockets. The constructor binds a loopback
 * port and starts one accepting thread, which hands every connection to a worker thread of its
 * own. The worker reads and parses the request, records it, asks the handler for a response, cuts
 * it to the requested range and writes it out. The mutex guards the request log and the worker
 * list; the stop flag and the request counter are atomic. The destructor ends the accepting thread
 * first and then waits for the workers.
 */
#include "lindoveau/tests/fixture_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lindoveau::testing {

namespace {

// ASCII only and independent of the locale. Header names go through here both when stored and when
// looked up, which makes the lookup ignore case.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// send may take only part of the data, so the rest is offered again until none is left.
// MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would by default kill
// the whole test process.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The first match wins, and names are decoded before they are compared. In "q=a+b&n=2", "q" gives
// "a b". A missing name and a name without "=" both give an empty string.
std::string find_param(std::string_view text, std::string_view name) {
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (url_decode(pair.substr(0, eq)) == name) {
      return eq == std::string_view::npos ? std::string() : url_decode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return {};
}

// Applies "bytes=a-b", "bytes=a-" or "bytes=-n" to a 200 answer.
void apply_range(const std::string& range, FixtureResponse& r) {
  if (!range.starts_with("bytes=") || r.status != 200 || !r.honour_range) return;
  const std::string spec = range.substr(6);
  const std::size_t dash = spec.find('-');
  if (dash == std::string::npos) return;
  const std::string a = spec.substr(0, dash);
  const std::string b = spec.substr(dash + 1);
  const std::size_t size = r.body.size();
  std::size_t first = 0;
  std::size_t last = size == 0 ? 0 : size - 1;
  // The suffix form counts from the end: for a 10-byte body "-3" gives first = 7 and last = 9.
  // Asking for more than there is gives the whole body.
  if (a.empty()) {
    const std::size_t n = std::strtoull(b.c_str(), nullptr, 10);
    first = n >= size ? 0 : size - n;
  } else {
    first = std::strtoull(a.c_str(), nullptr, 10);
    // An end past the body is cut back: "4-99" on 10 bytes becomes 4-9.
    if (!b.empty()) last = std::min<std::size_t>(last, std::strtoull(b.c_str(), nullptr, 10));
  }
  // An empty body always ends up here, since even first = 0 is not below a size of 0.
  if (first >= size) {
    r.status = 416;
    r.headers.push_back({"content-range", "bytes */" + std::to_string(size)});
    r.body.clear();
    return;
  }
  r.headers.push_back({"content-range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                            "/" + std::to_string(size)});
  // Both ends are inclusive, hence the + 1: 4-9 is 6 bytes.
  r.body = r.body.substr(first, last - first + 1);
  r.status = 206;
}

}  // namespace

std::string url_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FixtureRequest::path() const { return target.substr(0, target.find('?')); }

std::string FixtureRequest::header(std::string_view name) const {
  const std::string key = lower(name);
  for (const auto& [k, v] : headers) {
    if (k == key) return v;
  }
  return {};
}

std::string FixtureRequest::form_field(std::string_view name) const { return find_param(body, name); }

std::string FixtureRequest::query_param(std::string_view name) const {
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return {};
  return find_param(std::string_view(target).substr(q + 1), name);
}

FixtureHttpServer::FixtureHttpServer(FixtureHandler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, so tests running side by side don't collide;
  // getsockname below reads back which it was.
  addr.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 64) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("bind/listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, once the socket listens and port_ is set. Clients can connect as soon as the
  // constructor returns, since the kernel queues them until they are accepted.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters: with the accepting thread joined, no new worker can appear and nobody polls
// the listening socket when it is closed.
FixtureHttpServer::~FixtureHttpServer() {
  stopping_ = true;
  acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // The threads are moved out so that they are joined without the lock. A worker still has to
    // take mutex_ to log its request, and joining it while holding the lock would deadlock.
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
}

std::string FixtureHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<FixtureRequest> FixtureHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FixtureHttpServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms timeout is what lets the loop notice stopping_ when nobody connects.
    const int ready = ::poll(&p, 1, 20);
    if (ready <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Finished threads stay in the list until the destructor joins them.
    workers_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void FixtureHttpServer::serve(int fd) {
  std::string data;
  char buf[8192];
  std::size_t header_end = std::string::npos;
  const auto read_more = [&] {
    pollfd p{fd, POLLIN, 0};
    // Waits up to 5 s for each piece, not for the whole request. On timeout, error or a closed
    // peer the connection is dropped with no answer, and the request is neither logged nor
    // counted.
    if (::poll(&p, 1, 5000) <= 0) return false;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  // The search restarts from the beginning after each read, because the blank line may be split
  // between two of them.
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (!read_more()) return;
  }
  FixtureRequest req;
  const std::string head = data.substr(0, header_end);
  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const std::size_t sp1 = request_line.find(' ');
  const std::size_t sp2 = request_line.find(' ', sp1 + 1);
  req.method = request_line.substr(0, sp1);
  req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    std::size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      req.headers.push_back({lower(line.substr(0, colon)), trim(line.substr(colon + 1))});
    }
    pos = end + 2;
  }
  // Without the header the text is empty and reads as 0, so the request has no body.
  const std::size_t length = std::strtoull(req.header("content-length").c_str(), nullptr, 10);
  // The 4 skips the blank line's "\r\n\r\n". Part of the body may already have arrived along with
  // the headers.
  while (data.size() < header_end + 4 + length) {
    if (!read_more()) return;
  }
  req.body = data.substr(header_end + 4, length);
  {
    std::lock_guard lock(mutex_);
    // Logged and counted before the answer goes out, so a test that has its response will find the
    // request in requests() and request_count().
    requests_.push_back(req);
  }
  count_.fetch_add(1);

  // Runs without the lock and on the connection's own thread. Handlers can therefore overlap and
  // must guard any state they share; an exception leaving one would end the process.
  FixtureResponse res = handler_(req);
  // Has to come before the content-length line, as it can shorten the body and change the status.
  apply_range(req.header("range"), res);
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + reason(res.status) + "\r\n";
  if (!res.content_type.empty()) out += "content-type: " + res.content_type + "\r\n";
  for (const auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
  out += "content-length: " + std::to_string(res.body.size()) + "\r\n";
  out += "connection: close\r\n\r\n";
  out += res.body;
  send_all(fd, out);
  ::shutdown(fd, SHUT_WR);
}

// Each request gets a copy of the stored response, so cutting it to a range leaves the table as it
// was.
FixtureHandler route_table(std::map<std::string, FixtureResponse> routes) {
  return [routes = std::move(routes)](const FixtureRequest& req) {
    const auto it = routes.find(req.path());
    if (it == routes.end()) return FixtureResponse{404, "text/plain", "not found", {}, true};
    return it->second;
  };
}

}  // namespace lindoveau::testing
