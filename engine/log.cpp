/*
 * Turns log calls into records for a sink or lines on standard error. The header's helpers check
 * the level, derive a target from the caller's source location and call write, which checks again
 * and delivers under a lock. Level, mutex and sink sit in one block that the copies of a handle
 * own jointly.
 */
#include "engine/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/app.hpp"

namespace engine {

struct Log::Shared {
  // Atomic, so checking the level takes no lock; the mutex guards the sink and delivery.
  std::atomic<LogLevel> level{LogLevel::Info};
  std::mutex mutex;
  std::function<void(const LogRecord&)> sink;
};

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Off: return "OFF";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  return "?";
}

std::string log_target(const std::source_location& where) {
  // The compiler's text looks like "void ns::sub::fn(args)" or
  // "ns::fn(args)::<lambda(...)>": keep the path before the first function.
  std::string_view s = where.function_name();
  int depth = 0;
  std::size_t begin = 0, end = s.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Spaces and parentheses inside template arguments are passed over: in "std::map<int, int>
    // ns::fn()" the space after '>' sets begin, which leaves "ns::fn".
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (c == ' ' && depth == 0) begin = i + 1;
    else if (c == '(' && depth == 0) {
      end = i;
      break;
    }
  }
  std::string_view name = s.substr(begin, end - begin);
  // Drop template arguments of the function itself, then its own name.
  if (auto lt = name.find('<'); lt != std::string_view::npos) name = name.substr(0, lt);
  auto sep = name.rfind("::");
  std::string out = sep == std::string_view::npos ? std::string() : std::string(name.substr(0, sep));
  // Unnamed namespaces say nothing about the module.
  for (auto at = out.find("{anonymous}"); at != std::string::npos; at = out.find("{anonymous}")) {
    auto len = std::string_view("{anonymous}").size();
    // Takes one neighbouring "::" along: "a::{anonymous}::b" becomes "a::b", and "a::{anonymous}"
    // becomes "a".
    if (at + len + 2 <= out.size() && out.compare(at + len, 2, "::") == 0) len += 2;
    else if (at >= 2 && out.compare(at - 2, 2, "::") == 0) at -= 2, len += 2;
    out.erase(at, len);
  }
  return out;
}

Log::Log() : shared_(std::make_shared<Shared>()) {}

void Log::set_level(LogLevel level) { shared_->level = level; }
LogLevel Log::level() const { return shared_->level; }
bool Log::enabled(LogLevel level) const {
  // Relies on the enumerator order: at Warn, Error and Warn pass but Info does not; at Off nothing
  // passes.
  return level != LogLevel::Off && level <= shared_->level.load();
}

void Log::set_sink(std::function<void(const LogRecord&)> sink) {
  std::lock_guard lock(shared_->mutex);
  shared_->sink = std::move(sink);
}

void Log::write(LogLevel level, std::string_view target, std::string_view message) const {
  if (!enabled(level)) return;
  std::lock_guard lock(shared_->mutex);
  if (shared_->sink) {
    // Runs with the mutex held, and std::mutex is not recursive, so a sink must not log through
    // this handle or its copies.
    shared_->sink(LogRecord{level, std::string(target), std::string(message)});
    return;
  }
  auto name = level_name(level);
  std::fprintf(stderr, "%.*s %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(target.size()), target.data(), static_cast<int>(message.size()),
               message.data());
}

void LogPlugin::build(App& app) {
  // A Log inserted earlier keeps its sink; only its level is overwritten.
  if (!app.world().has_resource<Log>()) app.insert_resource(Log());
  app.world().resource_mut<Log>().set_level(level);
}

}  // namespace engine
