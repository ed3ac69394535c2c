#include "lindoveau/progress.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <utility>

namespace lindoveau::progress {

namespace {

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

thread_local const ThreadSink* current_sink = nullptr;

}  // namespace

ThreadSink::ThreadSink(std::function<void(std::string_view)> sink) : sink_(std::move(sink)), outer_(current_sink) {
  current_sink = this;
}

ThreadSink::~ThreadSink() { current_sink = outer_; }

bool write_line_to(int fd, std::string_view line) {
  std::string text(line);
  text += '\n';
  // A write to a pipe without reader raises SIGPIPE, whose default action
  // ends the process: hold it back for this thread while writing, and
  // discard the one our write caused.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  const bool already_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  const bool ok = write_all(fd, text);
  const int saved = errno;
  if (!ok && saved == EPIPE && !already_pending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

bool write_line(std::string_view line) {
  if (current_sink != nullptr && current_sink->sink_) current_sink->sink_(line);
  return write_line_to(STDERR_FILENO, line);
}

}  // namespace lindoveau::progress
