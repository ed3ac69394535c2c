// The real quorvane-relay program in a child process, for tests that attack
// it as a stranger would: its log read line by line (or drained, so that a
// chatty relay never blocks on a full pipe), and its CPU time as the system
// counts it.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "relay/tests/clients.hpp"

namespace relay::test {

struct Program {
  pid_t pid = -1;
  FILE* out = nullptr;
  std::thread drain;
  std::mutex lines_lock;
  std::vector<std::string> lines;  // guarded by `lines_lock`

  // `soft_files`: a lower descriptor limit to start the program with (0: as is).
  explicit Program(std::vector<std::string> args, rlim_t soft_files = 0) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      rlimit files{};
      ::getrlimit(RLIMIT_NOFILE, &files);
      if (soft_files > 0 && soft_files < files.rlim_max) {
        files.rlim_cur = soft_files;
        ::setrlimit(RLIMIT_NOFILE, &files);
      }
      ::dup2(pipe_fds[1], STDOUT_FILENO);
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      std::vector<char*> argv;
      static char exe[] = QUORVANE_RELAY_EXE;
      argv.push_back(exe);
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe, argv.data());
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    out = ::fdopen(pipe_fds[0], "r");
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (drain.joinable()) drain.join();  // the pipe ended with the program
    if (out) std::fclose(out);
  }

  std::string next_line() {
    char buf[512];
    if (!std::fgets(buf, sizeof buf, out)) return "<fin>";
    return buf;
  }
  // The port of the first log line holding `marker` followed by "host:port".
  std::uint16_t port_after(std::string_view marker) {
    for (int i = 0; i < 10; ++i) {
      const std::string l = next_line();
      if (auto at = l.find(marker); at != std::string::npos) {
        return static_cast<std::uint16_t>(std::stoi(l.substr(l.rfind(':') + 1)));
      }
    }
    return 0;
  }
  // From now on the log is read on a thread of its own, and dropped unless
  // `collect` (then `collected` holds its lines).
  void keep_draining(bool collect = false) {
    drain = std::thread([this, collect] {
      char buf[4096];
      while (std::fgets(buf, sizeof buf, out)) {
        if (!collect) continue;
        std::lock_guard g(lines_lock);
        lines.emplace_back(buf);
      }
    });
  }
  std::vector<std::string> collected() {
    std::lock_guard g(lines_lock);
    return lines;
  }
  int terminate_and_wait(int signal) {
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }

  // User and system CPU time the program has used so far, in seconds.
  double cpu_seconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold blanks) in brackets:
    // state is the 3rd field, user and system time the 14th and 15th.
    const auto close = all.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(all.substr(close + 1));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;
    long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
};

// A relay program on ephemeral loopback ports, raw TCP and WebSocket, its
// log drained once the ports are known.
struct RunningRelay {
  Program program;
  Endpoint tcp;
  Endpoint ws;

  // `collect_log`: keep the log's lines (`program.collected()`).
  explicit RunningRelay(std::vector<std::string> extra = {}, bool collect_log = false)
      : program([&] {
          std::vector<std::string> args = {"--tcp", "127.0.0.1:0", "--ws", "127.0.0.1:0"};
          args.insert(args.end(), extra.begin(), extra.end());
          return args;
        }()) {
    const auto loopback = boost::asio::ip::make_address("127.0.0.1");
    tcp = Endpoint(loopback, program.port_after("écoute TCP sur "));
    ws = Endpoint(loopback, program.port_after("écoute WebSocket sur "));
    program.keep_draining(collect_log);
  }
  bool started() const { return tcp.port() != 0 && ws.port() != 0; }
};

}  // namespace relay::test
