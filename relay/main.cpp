// quorvane-relay: runs a room relay as a service.
//
//   quorvane-relay [--tcp HÔTE:PORT] [--ws HÔTE:PORT] [--proxy-de-confiance IP]...
//                  [--delai-ouverture SECONDES]
//
// Raw TCP on 127.0.0.1:7921 by default; WebSocket only when --ws is given. TLS
// for a public wss address is left to a reverse proxy in front of the --ws
// listener; name that proxy with --proxy-de-confiance so that its
// x-forwarded-for header is believed. Stops on SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_parse.hpp"
#include "relay/server.hpp"

namespace {

constexpr std::string_view usage =
    "utilisation : quorvane-relay [--tcp HÔTE:PORT] [--ws HÔTE:PORT] [--proxy-de-confiance IP]...\n"
    "                             [--delai-ouverture SECONDES]\n"
    "  --tcp HÔTE:PORT             adresse d'écoute TCP (défaut 127.0.0.1:7921)\n"
    "  --ws HÔTE:PORT              adresse d'écoute WebSocket (désactivée par défaut)\n"
    "  --proxy-de-confiance IP     proxy inverse dont l'en-tête X-Forwarded-For est cru\n"
    "                              (répétable)\n"
    "  --delai-ouverture SECONDES  délai de la poignée de main WebSocket, au-delà duquel\n"
    "                              la connexion est fermée (défaut 10, de 0,1 à 600)\n"
    "  -h, --help                  affiche cette aide\n";

struct Options {
  std::string tcp = "127.0.0.1:7921";
  std::optional<std::string> ws;
  std::vector<relay::Address> trusted;
  std::optional<std::chrono::milliseconds> handshake_timeout;
};

// Seconds written with a point or a comma ("2", "0.5", "1,5"), within bounds.
std::optional<std::chrono::milliseconds> parse_seconds(std::string_view text, double min, double max) {
  std::string dotted(text);
  for (char& c : dotted) c = c == ',' ? '.' : c;
  const std::optional<double> s = common::parse_float(dotted);
  if (!s || !(*s >= min && *s <= max)) return std::nullopt;
  return std::chrono::milliseconds(static_cast<std::int64_t>(*s * 1000.0 + 0.5));
}

void log_line(std::mutex& m, std::string_view text) {
  std::lock_guard g(m);
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (::localtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::fprintf(stdout, "%s [relais] %.*s\n", stamp, static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "valeur manquante après %s\n%s", argv[i], usage.data());
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(usage.data(), stdout);
      return 0;
    } else if (arg == "--tcp") {
      auto v = value();
      if (!v) return 2;
      opt.tcp = *v;
    } else if (arg == "--ws") {
      auto v = value();
      if (!v) return 2;
      opt.ws = std::string(*v);
    } else if (arg == "--proxy-de-confiance") {
      auto v = value();
      if (!v) return 2;
      boost::system::error_code ec;
      const auto address = boost::asio::ip::make_address(std::string(*v), ec);
      if (ec) {
        std::fprintf(stderr, "adresse de proxy invalide : %s\n", argv[i]);
        return 2;
      }
      opt.trusted.push_back(relay::normalize_address(address));
    } else if (arg == "--delai-ouverture") {
      auto v = value();
      if (!v) return 2;
      opt.handshake_timeout = parse_seconds(*v, 0.1, 600.0);
      if (!opt.handshake_timeout) {
        std::fprintf(stderr, "délai invalide (secondes, de 0,1 à 600) : %s\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "argument inconnu : %s\n%s", argv[i], usage.data());
      return 2;
    }
  }

  // Signals are taken by this thread alone: block them before any relay
  // thread exists, so that every thread inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::mutex log_mutex;
  // Every peer costs descriptors; the usual soft limit of 1024 would refuse
  // players long before the relay's own limits do.
  const auto [files_before, files_after] = relay::raise_descriptor_limit();
  if (files_after != files_before) {
    log_line(log_mutex, "descripteurs de fichiers : limite relevée de " + std::to_string(files_before) + " à " +
                            std::to_string(files_after));
  } else {
    log_line(log_mutex, "descripteurs de fichiers : limite " + std::to_string(files_after));
  }
  relay::Settings settings;
  settings.trusted_proxies = opt.trusted;
  if (opt.handshake_timeout) settings.limits.ws_handshake_timeout = *opt.handshake_timeout;
  settings.log = [&log_mutex](std::string_view text) { log_line(log_mutex, text); };

  auto bound = relay::start(opt.tcp, opt.ws ? std::optional<std::string_view>(*opt.ws) : std::nullopt,
                            settings);
  if (!bound) {
    log_line(log_mutex, "démarrage impossible : " + bound.error().message());
    return 1;
  }
  log_line(log_mutex, "écoute TCP sur " + bound->tcp.address().to_string() + ":" +
                          std::to_string(bound->tcp.port()));
  if (bound->ws) {
    log_line(log_mutex, "écoute WebSocket sur " + bound->ws->address().to_string() + ":" +
                            std::to_string(bound->ws->port()));
  }
  for (const auto& proxy : opt.trusted) log_line(log_mutex, "proxy de confiance : " + proxy.to_string());

  int received = 0;
  while (sigwait(&stop_signals, &received) != 0) {
  }
  log_line(log_mutex, received == SIGINT ? "arrêt demandé (SIGINT)" : "arrêt demandé (SIGTERM)");
  // The relay has no stop of its own; its threads end with the process and the
  // system closes every connection.
  std::fflush(stdout);
  std::_Exit(0);
}
