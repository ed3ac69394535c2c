#pragma once
// What a failure of the system, the HTTP client or the JSON reader means for
// the player, in French. The causes these libraries give ("Could not resolve
// host", "Address already in use", "EOF while parsing a value") are for the
// log: callers keep them there, with the address, and show these texts.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace common {

// The kinds of failure a player can do something about.
enum class FailureKind {
  Unreachable,       // no route, name not resolved: no Internet or a wrong address
  Refused,           // nothing listens at that address
  TimedOut,          // no answer in time
  ConnectionLost,    // the link broke while talking
  AddressInUse,      // another program holds the port
  PermissionDenied,  // files, or ports below 1024
  DiskFull,
  ReadOnly,
  NotFound,
  Insecure,          // the secure link (TLS) could not be set up or checked
  Other,
};

// errno values (and std::error_code of the generic or system category).
FailureKind failure_kind(int errnum);
FailureKind failure_kind(const std::error_code& ec);
// getaddrinfo results (EAI_*); `saved_errno` is read for EAI_SYSTEM.
FailureKind resolver_failure_kind(int gai_code, int saved_errno);
// libcurl results (CURLcode values); `os_errno` is CURLINFO_OS_ERRNO (0 if unknown).
FailureKind curl_failure_kind(int curl_code, long os_errno);

// A failure reaching a server, e.g. "Pas de connexion Internet : le serveur
// example.org est injoignable". `server` names it as the player knows it
// (host, or host:port).
std::string server_failure_text(FailureKind kind, std::string_view server);
// A web service's answer of status `status` (not 2xx), e.g. "Le service
// example.org ne répond pas (erreur 503) : réessayez plus tard": what each
// class of status means for the player, without the reason phrase.
std::string http_status_text(long status, std::string_view server);
// A failure opening a listening port, e.g. "Adresse déjà utilisée : le port
// 921 est pris par un autre programme".
std::string port_failure_text(FailureKind kind, unsigned port);
// A failure reading or writing a file or folder; `errnum` gives the French
// cause of the kinds without a text of their own.
std::string file_failure_text(FailureKind kind, std::string_view path, int errnum);

// The host (and port, when given) of a web address: "https://a.org:8080/x?q"
// gives "a.org:8080". The address itself when it has no scheme.
std::string url_host(std::string_view url);

// The JSON reader's error text ("EOF while parsing a value at line 3 column
// 7") for the player: "Erreur de syntaxe JSON ligne 3, colonne 7 : fin du
// texte inattendue". Errors of content (missing field, wrong type) read
// "Contenu JSON invalide ligne L, colonne C : …"; without a position the
// line and column part is left out.
std::string json_error_text(std::string_view reader_text);
// The description alone in French ("EOF while parsing a list" gives "fin du
// texte inattendue"); a description without a French text is kept as is.
std::string json_message_text(std::string_view message);

}  // namespace common
