/*
 * Turns errno values, resolver and libcurl results, HTTP statuses and JSON reader messages into
 * French sentences. Numeric failures take two steps: a classifier reduces the code to a
 * FailureKind, then the text function for the context (server, port or file) words that kind. One
 * kind can therefore read differently depending on which function receives it. HTTP statuses and
 * JSON messages skip the kind: the first go through ordered range tests, the second lose their
 * trailing position, are looked up in two tables and are put together again. Nothing is kept
 * between calls.
 */
#include "common/player_error.hpp"

#include <curl/curl.h>
#include <netdb.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <utility>

#include "common/format.hpp"
#include "common/os_error.hpp"

namespace common {

FailureKind failure_kind(int errnum) {
  switch (errnum) {
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    // EADDRNOTAVAIL shares the kind of a missing route. For a server that reads as no connection,
    // while port_failure_text words the same kind as an address this machine cannot open.
    case EADDRNOTAVAIL: return FailureKind::Unreachable;
    case ECONNREFUSED: return FailureKind::Refused;
    case ETIMEDOUT: return FailureKind::TimedOut;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE: return FailureKind::ConnectionLost;
    case EADDRINUSE: return FailureKind::AddressInUse;
    case EACCES:
    case EPERM: return FailureKind::PermissionDenied;
    case ENOSPC:
    case EDQUOT: return FailureKind::DiskFull;
    case EROFS: return FailureKind::ReadOnly;
    case ENOENT: return FailureKind::NotFound;
    default: return FailureKind::Other;
  }
}

// A value is comparable with errno constants only in these two categories. Another category may
// use the same number for something unrelated, so its codes become Other without being looked at.
FailureKind failure_kind(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return failure_kind(ec.value());
  }
  return FailureKind::Other;
}

FailureKind resolver_failure_kind(int gai_code, int saved_errno) {
  switch (gai_code) {
    case EAI_NONAME:
    case EAI_AGAIN:
    case EAI_FAIL:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return FailureKind::Unreachable;
    // EAI_SYSTEM says that the real cause is in errno. The caller has to save errno right after
    // getaddrinfo, since a later call may overwrite it.
    case EAI_SYSTEM: return failure_kind(saved_errno);
    default: return FailureKind::Other;
  }
}

FailureKind curl_failure_kind(int curl_code, long os_errno) {
  switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return FailureKind::Unreachable;
    case CURLE_COULDNT_CONNECT:
      // curl says the same for a refused connection and a missing route.
      if (os_errno != 0 && failure_kind(static_cast<int>(os_errno)) == FailureKind::Unreachable) {
        return FailureKind::Unreachable;
      }
      // Reached for an errno of 0 and for any errno outside the Unreachable group: ENETUNREACH
      // gives Unreachable above, ECONNREFUSED or an unknown cause gives Refused.
      return FailureKind::Refused;
    case CURLE_OPERATION_TIMEDOUT: return FailureKind::TimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return FailureKind::ConnectionLost;
    // curl reports this when received data could not be written locally, so the connection is not
    // to blame. Only ENOSPC identifies the full disk.
    case CURLE_WRITE_ERROR: return os_errno == ENOSPC ? FailureKind::DiskFull : FailureKind::Other;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED: return FailureKind::Insecure;
    default: return FailureKind::Other;
  }
}

// Kinds that make no sense for a server, such as DiskFull or AddressInUse, share the general
// sentence of the default branch with Other.
std::string server_failure_text(FailureKind kind, std::string_view server) {
  switch (kind) {
    case FailureKind::Unreachable:
      return format("Pas de connexion Internet : le serveur {} est injoignable", server);
    case FailureKind::Refused:
      return format("Connexion refusée : le serveur {} n'accepte pas la connexion", server);
    case FailureKind::TimedOut: return format("Délai dépassé : le serveur {} ne répond pas", server);
    case FailureKind::ConnectionLost:
      return format("Connexion interrompue : le serveur {} a coupé la liaison", server);
    case FailureKind::PermissionDenied:
      return format("Permission refusée : le système bloque la connexion au serveur {}", server);
    case FailureKind::Insecure:
      return format("Connexion sécurisée impossible : l'identité du serveur {} n'a pas pu être vérifiée", server);
    default: return format("Échec de la connexion au serveur {}", server);
  }
}

// The order of the tests matters: particular codes are picked out before the general 4xx range.
// 408 is worded like a 5xx because trying later may help, 403 is an access refusal, and 418 falls
// through to the plain refusal. A value outside 300 to 599, such as 0, reaches the last line.
std::string http_status_text(long status, std::string_view server) {
  if (status == 429) {
    return format("Le service {} reçoit trop de demandes (erreur 429) : réessayez dans quelques minutes", server);
  }
  if ((status >= 500 && status <= 599) || status == 408) {
    return format("Le service {} ne répond pas (erreur {}) : réessayez plus tard", server, status);
  }
  if (status == 401 || status == 403 || status == 407 || status == 451) {
    return format("Le service {} refuse l'accès (erreur {})", server, status);
  }
  if (status == 404 || status == 410) {
    return format("Le service {} n'a pas la donnée demandée (erreur {})", server, status);
  }
  if (status >= 400 && status <= 499) return format("Le service {} refuse la demande (erreur {})", server, status);
  if (status >= 300 && status <= 399) {
    return format("Le service {} renvoie ailleurs sans adresse utilisable (erreur {})", server, status);
  }
  return format("Le service {} a donné une réponse inattendue (erreur {})", server, status);
}

std::string port_failure_text(FailureKind kind, unsigned port) {
  switch (kind) {
    case FailureKind::AddressInUse:
      return format("Adresse déjà utilisée : le port {} est pris par un autre programme", port);
    case FailureKind::PermissionDenied:
      return format("Permission refusée : le port {} est réservé au système", port);
    case FailureKind::Unreachable:
      return format("Adresse indisponible : le port {} ne peut pas être ouvert sur cette machine", port);
    default: return format("Ouverture du port {} impossible", port);
  }
}

// `errnum` is read only in the default branch, so it must come from the same failure as `kind`.
// EISDIR, for example, is classed as Other and shows the path followed by the system's own cause.
std::string file_failure_text(FailureKind kind, std::string_view path, int errnum) {
  switch (kind) {
    case FailureKind::PermissionDenied:
      return format("Permission refusée : {} n'est pas accessible en écriture ou en lecture", path);
    case FailureKind::DiskFull: return format("Disque plein : plus de place pour écrire {}", path);
    case FailureKind::ReadOnly:
      return format("Disque en lecture seule : {} ne peut pas être modifié", path);
    case FailureKind::NotFound: return format("Fichier introuvable : {}", path);
    default: return format("{} : {}", path, os_error_text(errnum));
  }
}

std::string url_host(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Drops a "user:password@" prefix, which keeps credentials out of the displayed text. The last
  // '@' counts, as the host follows it.
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  return std::string(rest);
}

namespace {

struct Translation {
  std::string_view english;  // the reader's description, or its start
  std::string_view french;
  bool syntax;               // a fault of the text rather than of its content
};

// Whole descriptions first, then those that start with a fixed part and
// carry a name or a value after it.
constexpr std::array<Translation, 19> whole_texts{{
    {"EOF while parsing a value", "fin du texte inattendue", true},
    {"EOF while parsing a list", "fin du texte inattendue", true},
    {"EOF while parsing an object", "fin du texte inattendue", true},
    {"EOF while parsing a string", "fin du texte inattendue", true},
    {"expected `,` or `]`", "« , » ou « ] » attendu", true},
    {"expected `,` or `}`", "« , » ou « } » attendu", true},
    {"expected `:`", "« : » attendu", true},
    {"expected value", "valeur attendue", true},
    {"expected ident", "mot inconnu (true, false ou null attendu)", true},
    {"trailing characters", "caractères en trop après la fin", true},
    {"trailing comma", "virgule en trop", true},
    {"key must be a string", "clé attendue entre guillemets", true},
    {"invalid number", "nombre invalide", true},
    {"number out of range", "nombre hors limites", true},
    {"invalid escape", "séquence d'échappement invalide", true},
    {"invalid unicode code point", "caractère Unicode invalide", true},
    {"lone leading surrogate in hex escape", "caractère Unicode invalide", true},
    {"unexpected end of hex escape", "caractère Unicode invalide", true},
    {"recursion limit exceeded", "imbrication trop profonde", true},
}};

// Compared as prefixes. The entries that carry a detail end with a space in both languages, so the
// remainder can be appended directly.
constexpr std::array<Translation, 6> leading_texts{{
    {"control character", "caractère de contrôle dans une chaîne", true},
    {"missing field ", "champ manquant : ", false},
    {"duplicate field ", "champ en double : ", false},
    {"unknown variant ", "valeur inconnue : ", false},
    {"invalid type: ", "type inattendu : ", false},
    {"invalid value: ", "valeur invalide : ", false},
}};

struct Reading {
  std::string french;
  bool syntax = false;
};

// Exact matches are tried before prefixes, and the first match wins. A message found in neither
// table comes back untranslated with `syntax` false, so json_error_text presents it as a content
// error.
Reading read_message(std::string_view message) {
  for (const Translation& t : whole_texts) {
    if (message == t.english) return {std::string(t.french), t.syntax};
  }
  for (const Translation& t : leading_texts) {
    if (!message.starts_with(t.english)) continue;
    // The control-character text carries no name worth showing.
    if (t.syntax) return {std::string(t.french), true};
    std::string rest(message.substr(t.english.size()));
    // 11 is the length of ", expected ". With it, "invalid type: string, expected u32" becomes
    // "type inattendu : string, attendu u32". Only the first occurrence is replaced.
    if (const auto e = rest.find(", expected "); e != std::string::npos) rest.replace(e, 11, ", attendu ");
    return {std::string(t.french) + rest, false};
  }
  return {std::string(message), false};
}

// `message` is a view into the text given to split_position and must not outlive it.
struct Located {
  std::string_view message;
  std::optional<std::pair<std::size_t, std::size_t>> at;  // line, column
};

std::optional<std::size_t> whole_number(std::string_view text) {
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "7" is accepted, while "7x", an empty text and a number too
  // large for size_t all give nullopt.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Splits "<message> at line L column C".
Located split_position(std::string_view text) {
  const auto at = text.rfind(" at line ");
  if (at == std::string_view::npos) return {text, std::nullopt};
  const std::string_view tail = text.substr(at + 9);
  const auto col = tail.find(" column ");
  if (col == std::string_view::npos) return {text, std::nullopt};
  const auto line = whole_number(tail.substr(0, col));
  const auto column = whole_number(tail.substr(col + 8));
  // A suffix that does not parse completely is treated as part of the message, so no text is lost.
  if (!line || !column) return {text, std::nullopt};
  return {text.substr(0, at), std::pair{*line, *column}};
}

}  // namespace

std::string json_message_text(std::string_view message) { return read_message(message).french; }

std::string json_error_text(std::string_view reader_text) {
  const Located located = split_position(reader_text);
  const Reading r = read_message(located.message);
  // The heading depends on the matched table entry: "trailing comma" is a fault of syntax,
  // "missing field " one of content.
  const std::string_view head = r.syntax ? "Erreur de syntaxe JSON" : "Contenu JSON invalide";
  if (!located.at) return format("{} : {}", head, r.french);
  return format("{} ligne {}, colonne {} : {}", head, located.at->first, located.at->second, r.french);
}

}  // namespace common
