#pragma once
// Levelled log. Each event carries a target, by default the namespace path
// of the function that logs ("quorvane::scene"); one level switch decides
// what passes. `Log` is a cheap handle: copies share the switch and the
// output, and may be used from any thread.

#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

namespace engine {

class App;

enum class LogLevel { Off, Error, Warn, Info, Debug, Trace };

struct LogRecord {
  LogLevel level;
  std::string target;
  std::string message;
};

std::string_view level_name(LogLevel level);
// Namespace path of the function named in `where` ("" at global scope).
std::string log_target(const std::source_location& where);

class Log {
 public:
  // Info level, lines written to the standard error stream.
  Log();

  void set_level(LogLevel level);
  LogLevel level() const;
  bool enabled(LogLevel level) const;
  // Replaces where the records go (tests collect them).
  void set_sink(std::function<void(const LogRecord&)> sink);

  void write(LogLevel level, std::string_view target, std::string_view message) const;

  void error(std::string_view message, std::source_location where = std::source_location::current()) const {
    log_at(LogLevel::Error, message, where);
  }
  void warn(std::string_view message, std::source_location where = std::source_location::current()) const {
    log_at(LogLevel::Warn, message, where);
  }
  void info(std::string_view message, std::source_location where = std::source_location::current()) const {
    log_at(LogLevel::Info, message, where);
  }
  void debug(std::string_view message, std::source_location where = std::source_location::current()) const {
    log_at(LogLevel::Debug, message, where);
  }
  void trace(std::string_view message, std::source_location where = std::source_location::current()) const {
    log_at(LogLevel::Trace, message, where);
  }

 private:
  void log_at(LogLevel level, std::string_view message, const std::source_location& where) const {
    if (enabled(level)) write(level, log_target(where), message);
  }
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// Inserts the `Log` resource at the given level.
struct LogPlugin {
  LogLevel level = LogLevel::Info;
  void build(App& app);
};

}  // namespace engine
