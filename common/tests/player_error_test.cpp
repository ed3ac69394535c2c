/*
 * Checks the two steps that turn a technical failure into a French message: codes from the system,
 * the resolver or curl are first reduced to a FailureKind, then text functions combine that kind
 * with a server, port or file. Two helpers are tested beside them: url_host cuts a URL down to its
 * host and port, and json_error_text translates the English messages of a JSON reader. Texts are
 * compared whole, so changing one word of a message means changing it here too.
 */
#include "common/player_error.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <future>
#include <string>

namespace {

using common::FailureKind;

TEST(PlayerError, SystemCausesGiveKinds) {
  struct Case {
    int errnum;
    FailureKind kind;
  };
  // Several codes may share a kind: a full disk (ENOSPC) and an exhausted quota (EDQUOT) both give
  // DiskFull. EINVAL stands for the codes without a kind of their own, which fall back to Other.
  const Case cases[] = {
      {ENETUNREACH, FailureKind::Unreachable},   {EHOSTUNREACH, FailureKind::Unreachable},
      {ECONNREFUSED, FailureKind::Refused},      {ETIMEDOUT, FailureKind::TimedOut},
      {ECONNRESET, FailureKind::ConnectionLost}, {EADDRINUSE, FailureKind::AddressInUse},
      {EACCES, FailureKind::PermissionDenied},   {ENOSPC, FailureKind::DiskFull},
      {EDQUOT, FailureKind::DiskFull},           {EROFS, FailureKind::ReadOnly},
      {ENOENT, FailureKind::NotFound},           {EINVAL, FailureKind::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::failure_kind(c.errnum), c.kind) << c.errnum;
    // The same number wrapped in an error_code of the system category must give the same kind as
    // the plain errno.
    EXPECT_EQ(common::failure_kind(std::error_code(c.errnum, std::system_category())), c.kind) << c.errnum;
  }
  // A category other than the system's says nothing about the kind.
  EXPECT_EQ(common::failure_kind(std::make_error_code(std::future_errc::broken_promise)), FailureKind::Other);
}

TEST(PlayerError, ResolverAndCurlCausesGiveKinds) {
  EXPECT_EQ(common::resolver_failure_kind(EAI_NONAME, 0), FailureKind::Unreachable);
  EXPECT_EQ(common::resolver_failure_kind(EAI_AGAIN, 0), FailureKind::Unreachable);
  // EAI_SYSTEM means that the real cause is in errno, so here the second argument decides:
  // ECONNREFUSED gives Refused.
  EXPECT_EQ(common::resolver_failure_kind(EAI_SYSTEM, ECONNREFUSED), FailureKind::Refused);
  EXPECT_EQ(common::resolver_failure_kind(EAI_SERVICE, 0), FailureKind::Other);

  struct Case {
    CURLcode code;
    // A long, the type in which curl hands out CURLINFO_OS_ERRNO.
    long os_errno;
    FailureKind kind;
  };
  // The system errno refines a curl code that is too broad. CURLE_COULDNT_CONNECT becomes
  // Unreachable with ENETUNREACH, but Refused with ECONNREFUSED and also with 0, when no cause is
  // known. An empty reply counts as a lost connection, like a reset while receiving, and both TLS
  // failures give Insecure.
  const Case cases[] = {
      {CURLE_COULDNT_RESOLVE_HOST, 0, FailureKind::Unreachable},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, FailureKind::Refused},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, FailureKind::Unreachable},
      {CURLE_COULDNT_CONNECT, 0, FailureKind::Refused},
      {CURLE_OPERATION_TIMEDOUT, 0, FailureKind::TimedOut},
      {CURLE_RECV_ERROR, ECONNRESET, FailureKind::ConnectionLost},
      {CURLE_GOT_NOTHING, 0, FailureKind::ConnectionLost},
      {CURLE_SSL_CONNECT_ERROR, 0, FailureKind::Insecure},
      {CURLE_PEER_FAILED_VERIFICATION, 0, FailureKind::Insecure},
      {CURLE_TOO_MANY_REDIRECTS, 0, FailureKind::Other},
  };
  for (const Case& c : cases) {
    // Both values are printed on failure because the curl code alone doesn't identify a row:
    // CURLE_COULDNT_CONNECT appears three times.
    EXPECT_EQ(common::curl_failure_kind(c.code, c.os_errno), c.kind) << c.code << " " << c.os_errno;
  }
}

TEST(PlayerError, TextsNameTheServerPortOrFile) {
  struct Case {
    // Holds the text already produced, so functions with different parameters can share one table.
    std::string text;
    std::string expected;
  };
  // The server is named as it was passed, with its port if it has one. A kind without a sentence
  // of its own still gives a useful text: for files, Other falls back to the errno, so
  // ENAMETOOLONG yields "/d : nom de fichier trop long". Among HTTP codes, 503 advises trying
  // again later, while 101 is reported as an unexpected answer.
  const Case cases[] = {
      {common::server_failure_text(FailureKind::Unreachable, "nominatim.example.org"),
       "Pas de connexion Internet : le serveur nominatim.example.org est injoignable"},
      {common::server_failure_text(FailureKind::Refused, "relais.example.org:4000"),
       "Connexion refusée : le serveur relais.example.org:4000 n'accepte pas la connexion"},
      {common::server_failure_text(FailureKind::TimedOut, "a.org"), "Délai dépassé : le serveur a.org ne répond pas"},
      {common::server_failure_text(FailureKind::Other, "a.org"), "Échec de la connexion au serveur a.org"},
      {common::server_failure_text(FailureKind::Insecure, "a.org"),
       "Connexion sécurisée impossible : l'identité du serveur a.org n'a pas pu être vérifiée"},
      {common::http_status_text(503, "a.org"), "Le service a.org ne répond pas (erreur 503) : réessayez plus tard"},
      {common::http_status_text(101, "a.org"), "Le service a.org a donné une réponse inattendue (erreur 101)"},
      {common::port_failure_text(FailureKind::AddressInUse, 921),
       "Adresse déjà utilisée : le port 921 est pris par un autre programme"},
      {common::port_failure_text(FailureKind::PermissionDenied, 80),
       "Permission refusée : le port 80 est réservé au système"},
      {common::file_failure_text(FailureKind::DiskFull, "/d/config.json", ENOSPC),
       "Disque plein : plus de place pour écrire /d/config.json"},
      {common::file_failure_text(FailureKind::PermissionDenied, "/d/config.json", EACCES),
       "Permission refusée : /d/config.json n'est pas accessible en écriture ou en lecture"},
      {common::file_failure_text(FailureKind::NotFound, "/d/x.json", ENOENT), "Fichier introuvable : /d/x.json"},
      {common::file_failure_text(FailureKind::Other, "/d", ENAMETOOLONG), "/d : nom de fichier trop long"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(PlayerError, UrlHostKeepsHostAndPortOnly) {
  // Scheme, user name, password, path, query and fragment are all dropped. The brackets of an IPv6
  // address stay, since they separate its colons from the one before the port. A text without a
  // scheme comes back unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"https://nominatim.example.org/search?q=golf", "nominatim.example.org"},
      {"http://user:pw@127.0.0.1:8080/x#y", "127.0.0.1:8080"},
      {"ws://[::1]:9000", "[::1]:9000"},
      {"relais.example.org:4000", "relais.example.org:4000"},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(common::url_host(url), host) << url;
}

TEST(PlayerError, JsonReaderTextsBecomeFrenchWithLineAndColumn) {
  // The position moves from the end of the message to the front, and is left out when the reader
  // gives none. Malformed text is headed "Erreur de syntaxe JSON"; well-formed JSON with the wrong
  // content, such as a missing field, is headed "Contenu JSON invalide". A message that isn't
  // recognised keeps its own words after that second heading.
  const std::pair<std::string, std::string> cases[] = {
      {"EOF while parsing a value at line 1 column 0", "Erreur de syntaxe JSON ligne 1, colonne 0 : fin du texte inattendue"},
      {"EOF while parsing an object at line 12 column 3",
       "Erreur de syntaxe JSON ligne 12, colonne 3 : fin du texte inattendue"},
      {"expected `,` or `}` at line 2 column 9", "Erreur de syntaxe JSON ligne 2, colonne 9 : « , » ou « } » attendu"},
      {"trailing characters at line 4 column 1", "Erreur de syntaxe JSON ligne 4, colonne 1 : caractères en trop après la fin"},
      {"control character (\\u0000-\\u001F) found while parsing a string at line 1 column 5",
       "Erreur de syntaxe JSON ligne 1, colonne 5 : caractère de contrôle dans une chaîne"},
      {"missing field `holes` at line 3 column 1", "Contenu JSON invalide ligne 3, colonne 1 : champ manquant : `holes`"},
      {"invalid type: null, expected f64", "Contenu JSON invalide : type inattendu : null, attendu f64"},
      {"recursion limit exceeded", "Erreur de syntaxe JSON : imbrication trop profonde"},
      // A message that itself holds " at line " without numbers is not cut.
      {"something at line x", "Contenu JSON invalide : something at line x"},
  };
  for (const auto& [reader, french] : cases) EXPECT_EQ(common::json_error_text(reader), french) << reader;
}

}  // namespace
