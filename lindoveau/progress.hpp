// Progress lines of the generator on the process's error stream. Writing
// them may fail (stream closed, pipe whose reader has gone): the line is
// then lost and the generation goes on.
#pragma once

#include <functional>
#include <string_view>

namespace lindoveau::progress {

// While it lives, the lines `write_line` writes on this thread are also
// handed to `sink` (a build run from a game shows them on its page). Sinks
// nest: the innermost one is called.
class ThreadSink {
 public:
  explicit ThreadSink(std::function<void(std::string_view)> sink);
  ~ThreadSink();
  ThreadSink(const ThreadSink&) = delete;
  ThreadSink& operator=(const ThreadSink&) = delete;

 private:
  std::function<void(std::string_view)> sink_;
  const ThreadSink* outer_;
  friend bool write_line(std::string_view line);
};

// Writes the line and a line feed to the error stream (and hands it to this
// thread's sink); false when it could not be written. Never raises a signal
// or an error.
bool write_line(std::string_view line);
// Same on any file descriptor.
bool write_line_to(int fd, std::string_view line);

}  // namespace lindoveau::progress
