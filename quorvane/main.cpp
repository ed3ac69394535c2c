// The program's entry: the command line, then the application until its
// window closes, the player quits or an unattended run ends; the exit code
// tells whether it ended well.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/app/build.hpp"
#include "quorvane/app/cli.hpp"

namespace {

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto scan = quorvane::app::scan_command_line(args);
  for (const auto& line : scan.complaints) std::fputs(line.c_str(), stderr);
  if (scan.help) {
    std::fwrite(quorvane::app::usage_text.data(), 1, quorvane::app::usage_text.size(), stdout);
    return 0;
  }
  auto prepared = quorvane::app::prepare_startup(scan.options, quorvane::process_environment(), executable_path());
  if (auto* stop = std::get_if<quorvane::app::StartupExit>(&prepared)) {
    std::fputs(stop->message.c_str(), stderr);
    return stop->exit_code;
  }
  // The application's own exit code: 0 when it ended normally, else what
  // failed (no graphics device, an unattended run that could not finish).
  int code = 0;
  {
    engine::App app;
    quorvane::app::build_app(app, std::move(std::get<quorvane::app::Startup>(prepared)), quorvane::app::AppPlatform::Window);
    code = app.run().code;
  }
  return code;
}
