/*
 * Runs the HTTP client and its disk cache against loopback servers, and checks the text helpers
 * and body checks directly. A typical request test starts a fixture server with a handler, builds
 * a client through make_client, calls a wrapper such as get_json, then compares the result, the
 * number of requests the server saw and the pauses taken between attempts. Clients given a
 * temporary folder use the cache, while those given std::nullopt go to the network. The Pauses
 * object is shared by reference with the client, so it has to be declared first and outlive it.
 */
#include "lindoveau/http.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "lindoveau/cache.hpp"
#include "lindoveau/tests/fixture_http.hpp"
#include "lindoveau/tests/loopback_port.hpp"
#include "lindoveau/tests/temp_dir.hpp"

namespace lindoveau {
namespace {

using namespace std::chrono_literals;
using testing::FixtureHttpServer;
using testing::FixtureRequest;
using testing::FixtureResponse;
using testing::LoopbackPort;

// Records the waits the client asks for between attempts, so retry tests run at once and can check
// the delays. The mutex is there because one client may be used from several threads; tests read
// the list without it once their requests are over.
struct Pauses {
  std::mutex mutex;
  std::vector<std::chrono::milliseconds> list;
};

// Builds a client whose sleep hook stores the delay and returns immediately. The hook keeps a
// reference to pauses, and copies of the client may carry that hook along.
http::HttpClient make_client(const std::optional<std::filesystem::path>& cache, Pauses& pauses) {
  http::HttpOptions options;
  options.sleep = [&pauses](std::chrono::milliseconds d) {
    std::lock_guard lock(pauses.mutex);
    pauses.list.push_back(d);
  };
  auto client = http::http_client(cache, options);
  // ASSERT_TRUE cannot be used here: it returns without a value, which a function returning a
  // client does not allow.
  EXPECT_TRUE(client.has_value());
  return *client;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, exactly like an empty file, so the content alone does not tell the two apart.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Has the PNG signature at the start and the IEND trailer at the end, with filler between them.
// That is enough for checks on the two ends, but it is not an image that could be decoded.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "....IHDR...." + "IEND\xae\x42\x60\x82";

TEST(HttpCache, FileNamesAndKeys) {
  // File names must stay stable from one release to the next: if the same key gave another name,
  // bodies already in a cache folder would no longer be found.
  EXPECT_EQ(cache::cache_file_name("abc"), "e71fa2190541574b.bin");
  // Quotes, backslashes and control characters in form fields are escaped in the key, so a value
  // containing a quote cannot be confused with the end of the field.
  EXPECT_EQ(cache::cache_key("U", http::PostForm{{{"data", "a\"b"}}}), R"(POST U [("data", "a\"b")])");
  EXPECT_EQ(cache::cache_key("U", http::PostForm{{{"a", "1"}, {"b", "x\\\t\r\n"}}}),
            R"(POST U [("a", "1"), ("b", "x\\\t\r\n")])");
  // The length is given because the text starts with a NUL, which would otherwise end it: one byte
  // for NUL, one for 0x01 and two for é.
  EXPECT_EQ(cache::debug_quote(std::string("\0\x01é", 4)), R"("\0\u{1}é")");
  EXPECT_EQ(cache::cache_key("http://h/x", http::Get{}), "GET http://h/x");
  // The range is part of the key, so two slices of the same address get separate entries.
  EXPECT_EQ(cache::cache_key("http://h/x", http::ByteRange{5, 9}), "GET http://h/x bytes=5-9");
}

TEST(HttpText, PercentEncodingAndQueryStrings) {
  EXPECT_EQ(http::percent_encode("AZaz09-._~"), "AZaz09-._~");
  // Encoding works on UTF-8 bytes, hence two escapes for é. A space becomes %20 here and in query
  // strings, but + in form bodies, where * is also left alone.
  EXPECT_EQ(http::percent_encode("/&=+ é"), "%2F%26%3D%2B%20%C3%A9");
  EXPECT_EQ(http::query_string({{"q", "golf du lac"}, {"format", "jsonv2"}}), "q=golf%20du%20lac&format=jsonv2");
  EXPECT_EQ(http::form_urlencode({{"data", "a b&c=é*"}}), "data=a+b%26c%3D%C3%A9*");
}

TEST(HttpText, ShortenCountsCharacters) {
  // 160 characters but 161 bytes: a limit counted in bytes would shorten this text, or cut the é
  // in half.
  const std::string u160 = std::string(159, 'a') + "é";
  EXPECT_EQ(http::shorten(u160, 160), u160);
  // The ellipsis comes on top of the limit, so the shortened text has 161 characters.
  EXPECT_EQ(http::shorten(u160 + "b", 160), u160 + "…");
  EXPECT_EQ(http::shorten("", 160), "");
}

TEST(HttpText, BodyExcerpt) {
  // Runs of white space shrink to one space, including the em space U+2003 written here as three
  // bytes, and both ends are trimmed.
  EXPECT_EQ(http::body_excerpt("  <h1>Erreur</h1>\n\n\t serveur \xe2\x80\x83 occupé  "), "<h1>Erreur</h1> serveur occupé");
  // An invalid byte is replaced by U+FFFD, which keeps the excerpt valid UTF-8. The literal is
  // split because b would otherwise be read as part of the hex escape.
  EXPECT_EQ(http::body_excerpt("a\xff" "b"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(http::body_excerpt(std::string(400, 'x')), std::string(300, 'x'));
}

TEST(HttpChecks, JsonBody) {
  EXPECT_TRUE(http::check_json_body(" \n\r\t[1]"));
  EXPECT_TRUE(http::check_json_body("{}"));
  // The byte order mark is not skipped as white space, so the body does not appear to start with a
  // brace and is refused.
  const auto bom = http::check_json_body("\xef\xbb\xbf{}");
  ASSERT_FALSE(bom);
  EXPECT_TRUE(bom.error().message.starts_with("réponse non JSON : "));
  EXPECT_EQ(http::check_json_body("   ").error().message, "réponse non JSON : ");
  EXPECT_EQ(http::check_json_body("<html>  down</html>").error().message, "réponse non JSON : <html> down</html>");
}

TEST(HttpChecks, ImageBody) {
  struct Case {
    std::string type, body;
    bool ok;
  };
  // A text, SVG or JSON type is refused even with PNG bytes, while a missing type is accepted.
  // Under an image type the beginning of the body decides: XML, HTML and JSON openings are
  // refused, but "<Serv" is too short to match one of them and passes.
  const Case cases[] = {
      {"image/png", png_bytes, true},
      {"", png_bytes, true},
      {"text/plain", png_bytes, false},
      {"image/svg+xml", png_bytes, false},
      {"application/json", png_bytes, false},
      {"TEXT/", png_bytes, true},  // case-sensitive
      {"image/png", "<?xml version='1.0'?><ServiceExceptionReport/>", false},
      {"image/png", "<ServiceExceptionReport>", false},
      {"image/png", "<!DOCTYPE html>", false},
      {"image/png", "<HTML>", false},
      {"image/png", "{\"error\":1}", false},
      {"image/png", "<Serv", true},
  };
  for (const Case& c : cases) {
    const auto r = http::check_image_body(c.type, c.body);
    EXPECT_EQ(r.has_value(), c.ok) << c.type << " / " << c.body;
    if (!r) {
      EXPECT_TRUE(r.error().message.starts_with("réponse texte au lieu d'une image : "));
    }
  }
}

TEST(HttpClientSetup, UserAgentAndCacheFolder) {
  TempDir dir;
  Pauses pauses;
  // Neither a nor b exists yet, so building the client has to create the whole chain of folders.
  const auto client = make_client(dir.path() / "a" / "b" / "cache", pauses);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "cache"));
  EXPECT_EQ(client.user_agent,
            "lindoveau/0.4.0 (open-source golf course generator; contact: generateur@quorvane.invalid)");

  // A plain file stands where a parent folder is needed, which makes creating the cache fail. The
  // error must name the folder and keep the system's reason as its cause.
  std::ofstream(dir.path() / "file") << "x";
  const auto bad = http::http_client(dir.path() / "file" / "cache");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "création du cache " + (dir.path() / "file" / "cache").string());
  EXPECT_NE(bad.error().cause, nullptr);
}

TEST(HttpRequest, SendsHeadersAndFormBody) {
  // The reply suits both calls: it begins like JSON for post_json and is long enough to contain
  // bytes 3 to 7 for get_range.
  FixtureHttpServer server([](const FixtureRequest&) { return FixtureResponse{200, "application/json", "[1, 2, 3, 4, 5]"}; });
  Pauses pauses;
  const auto client = make_client(std::nullopt, pauses);
  ASSERT_TRUE(http::post_json(client, server.url("/api/interpreter"), {{"data", "[out:json];node(1);"}}));
  ASSERT_TRUE(http::get_range(client, server.url("/r"), 3, 7));
  const auto reqs = server.requests();
  // Stops the test here if a request is missing, since the lines below index the list.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[0].form_field("data"), "[out:json];node(1);");
  EXPECT_EQ(reqs[0].header("user-agent"), client.user_agent);
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_EQ(reqs[1].header("range"), "bytes=3-7");
}

TEST(HttpRequest, CacheIsReusedAndKeyedByRequest) {
  TempDir dir;
  // The reply names the method, so an entry stored under the wrong key would show up in the body.
  FixtureHttpServer server([](const FixtureRequest& r) {
    return FixtureResponse{200, "application/json", "{\"m\":\"" + r.method + "\"}"};
  });
  Pauses pauses;
  const auto client = make_client(dir.path(), pauses);
  const std::string url = server.url("/x");
  ASSERT_EQ(http::get_json(client, url).value(), "{\"m\":\"GET\"}");
  ASSERT_EQ(http::post_json(client, url, {{"data", "q"}}).value(), "{\"m\":\"POST\"}");
  ASSERT_TRUE(http::get_range(client, url, 0, 3));
  ASSERT_TRUE(http::get_range(client, url, 4, 7));
  // One address but four keys: GET, POST with its form, and two ranges. A cache keyed by address
  // alone would have answered some of these without asking the server.
  EXPECT_EQ(server.request_count(), 4u);
  EXPECT_EQ(read_file(dir.path() / cache::cache_file_name("GET " + url)), "{\"m\":\"GET\"}");

  // A second run with a fresh client on the same folder asks nothing.
  const auto again = make_client(dir.path(), pauses);
  EXPECT_EQ(http::get_json(again, url).value(), "{\"m\":\"GET\"}");
  EXPECT_EQ(http::post_json(again, url, {{"data", "q"}}).value(), "{\"m\":\"POST\"}");
  // Bytes 0 to 3 of {"m":"GET"} are {"m" and bytes 4 to 7 are :"GE, both ends included.
  EXPECT_EQ(http::get_range(again, url, 0, 3).value(), "{\"m\"");
  EXPECT_EQ(http::get_range(again, url, 4, 7).value(), ":\"GE");
  EXPECT_EQ(server.request_count(), 4u);
  // No temporary file is left behind.
  std::size_t files = 0;
  // A body left under another name would fail the extension check, and an extra or missing entry
  // would change the count.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().extension(), ".bin");
    ++files;
  }
  EXPECT_EQ(files, 4u);
}

TEST(HttpRequest, CachedBodySkipsTheOtherWrappersCheck) {
  TempDir dir;
  FixtureHttpServer server([](const FixtureRequest&) { return FixtureResponse{200, "text/plain", "pas du json"}; });
  Pauses pauses;
  const auto client = make_client(dir.path(), pauses);
  ASSERT_EQ(http::get_bytes(client, server.url("/t")).value(), "pas du json");
  // The JSON check belongs to the download, not to reading the cache. The text stored by get_bytes
  // therefore comes back from get_json, which would have refused it from the network.
  EXPECT_EQ(http::get_json(client, server.url("/t")).value(), "pas du json");
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(HttpRequest, EmptyCacheFileIsAbsentWithoutNetwork) {
  TempDir dir;
  FixtureHttpServer server([](const FixtureRequest&) { return FixtureResponse{200, "application/json", "{}"}; });
  Pauses pauses;
  const auto client = make_client(dir.path(), pauses);
  const std::string url = server.url("/gone");
  // Creates an empty file, the mark the cache uses to remember a 404. The request must then report
  // the resource as absent without contacting the server.
  std::ofstream(dir.path() / cache::cache_file_name("GET " + url)).flush();
  const auto r = http::get_json(client, url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full_text(), "ressource absente (404) : " + url);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpRequest, TruncatedCacheEntryIsAMiss) {
  TempDir dir;
  FixtureHttpServer server(
      [](const FixtureRequest&) { return FixtureResponse{200, "application/json", "{\"elements\":[]}"}; });
  Pauses pauses;
  const auto client = make_client(dir.path(), pauses);
  const std::string url = server.url("/osm");
  const auto file = dir.path() / cache::cache_file_name("GET " + url);
  // The body opens an object and a list but closes neither, as after an interrupted write. It must
  // count as a miss, be fetched again and be overwritten with the full answer.
  std::ofstream(file) << "{\"elements\":[";
  EXPECT_EQ(http::get_json(client, url).value(), "{\"elements\":[]}");
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(read_file(file), "{\"elements\":[]}");

  const std::string png_url = server.url("/tile.png");
  // The first 12 bytes hold the signature and some filler but not the IEND trailer, so the entry
  // is a miss although it starts like a PNG.
  std::ofstream(dir.path() / cache::cache_file_name("GET " + png_url)) << png_bytes.substr(0, 12);
  EXPECT_EQ(cache::read_entry(dir.path(), "GET " + png_url).state, cache::EntryState::Miss);
  std::ofstream(dir.path() / cache::cache_file_name("GET " + png_url)) << png_bytes;
  EXPECT_EQ(cache::read_entry(dir.path(), "GET " + png_url).state, cache::EntryState::Body);
}

TEST(HttpRequest, NotFoundImages) {
  TempDir dir;
  FixtureHttpServer server([](const FixtureRequest&) { return FixtureResponse{404, "text/html", "<p>no tile</p>"}; });
  Pauses pauses;
  const auto client = make_client(dir.path(), pauses);
  const std::string url = server.url("/tile/1/2/3.png");
  // The last argument makes a 404 an answer rather than an error: the outer result succeeds and
  // the optional inside it is empty.
  const auto absent = http::request(client, url, http::Get{}, http::BodyCheck::Image, true);
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->has_value());
  EXPECT_EQ(read_file(dir.path() / cache::cache_file_name("GET " + url)), "");
  // Here value() opens the outer result and the test looks at the optional inside. The unchanged
  // request count proves that the absence was remembered on disk.
  ASSERT_FALSE(http::request(client, url, http::Get{}, http::BodyCheck::Image, true).value());
  EXPECT_EQ(server.request_count(), 1u);

  const std::string other = server.url("/tile/9.png");
  // get_image does not accept absence, so the same 404 becomes an error with the status line as
  // its cause. It is final: one request is made and no pause is taken.
  const auto err = http::get_image(client, other);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().message, "échec de " + other);
  ASSERT_NE(err.error().cause, nullptr);
  EXPECT_EQ(err.error().cause->message, "HTTP 404 Not Found : <p>no tile</p>");
  EXPECT_EQ(server.request_count(), 2u);
  EXPECT_TRUE(pauses.list.empty());
}

TEST(HttpRequest, RetriesByStatus) {
  struct Case {
    int status;
    std::string body;
    std::size_t attempts;
    std::string cause;
  };
  // Status 429 and the 5xx cases are tried three times, 403 once. A success status with an empty
  // or non-JSON body is retried too, as the 200 and 299 rows show. Status 599 has no standard
  // reason phrase, hence the placeholder in its text.
  const Case cases[] = {
      {429, "slow down", 3, "HTTP 429 Too Many Requests : slow down"},
      {503, "  busy\n", 3, "HTTP 503 Service Unavailable : busy"},
      {500, "", 3, "HTTP 500 Internal Server Error : "},
      {403, "no", 1, "HTTP 403 Forbidden : no"},
      {200, "", 3, "réponse vide"},
      {299, "<html>", 3, "réponse non JSON : <html>"},
      {599, "x", 3, "HTTP 599 <unknown status code> : x"},
  };
  for (const Case& c : cases) {
    FixtureHttpServer server([&](const FixtureRequest&) { return FixtureResponse{c.status, "text/plain", c.body}; });
    Pauses pauses;
    const auto client = make_client(std::nullopt, pauses);
    const auto r = http::get_json(client, server.url("/s"));
    ASSERT_FALSE(r);
    EXPECT_EQ(server.request_count(), c.attempts) << c.status;
    EXPECT_EQ(r.error().full_text(), "échec de " + server.url("/s") + ": " + c.cause);
    if (c.attempts == 3) {
      // Three attempts leave two gaps, and the second wait is twice the first. No pause follows
      // the last attempt.
      EXPECT_EQ(pauses.list, (std::vector<std::chrono::milliseconds>{2000ms, 4000ms})) << c.status;
    } else {
      EXPECT_TRUE(pauses.list.empty());
    }
  }
}

TEST(HttpRequest, RecoversOnALaterAttempt) {
  std::atomic<int> calls{0};
  FixtureHttpServer server([&](const FixtureRequest&) {
    // Calls 1 and 2 get a 503 and call 3 gets the JSON. The counter is atomic because the handler
    // runs while the test thread is blocked in get_json.
    return ++calls < 3 ? FixtureResponse{503, "text/plain", "busy"} : FixtureResponse{200, "application/json", "[1]"};
  });
  Pauses pauses;
  const auto client = make_client(std::nullopt, pauses);
  EXPECT_EQ(http::get_json(client, server.url("/")).value(), "[1]");
  EXPECT_EQ(pauses.list.size(), 2u);
}

TEST(HttpRequest, ConnectionFailureIsRetriedAndReported) {
  std::string url;
  {
    // The server lives just long enough to give out an address; once the block ends, nothing
    // listens there and connecting fails.
    FixtureHttpServer closed([](const FixtureRequest&) { return FixtureResponse{}; });
    url = closed.url("/nobody");
  }
  Pauses pauses;
  const auto client = make_client(std::nullopt, pauses);
  const auto r = http::get_bytes(client, url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "échec de " + url);
  ASSERT_NE(r.error().cause, nullptr);
  // The wording comes from the library or the system, so the test asks for some text without
  // fixing which.
  EXPECT_FALSE(r.error().cause->message.empty());
  EXPECT_EQ(pauses.list.size(), 2u);
}

// What the libraries and the status line say, which the player must never
// read: the log has them, with the address.
void expect_no_library_words(const std::string& shown) {
  // The search is case-sensitive and looks for fragments, so the French "erreur" passes while
  // "error" does not. The "/x" entry catches the path of the addresses used by the test below.
  for (const char* english : {"HTTP", "http://", "https://", "Unavailable", "Not Found", "Forbidden", "Too Many",
                              "Request", "Error", "error", "Could", "Failed", "failed", "timed out", "Timeout",
                              "Connection", "SSL", "wrong", "unknown", "réponse non JSON", "/x"}) {
    EXPECT_EQ(shown.find(english), std::string::npos) << english << " dans « " << shown << " »";
  }
}

// A server that answers every connection with a plain-text line at once,
// before reading anything: a secure client gets no TLS greeting back.
struct PlainTalker {
  // The port and the flag must stay declared before the thread: members are initialised in order,
  // and the thread uses both as soon as it starts.
  LoopbackPort port{LoopbackPort::Mode::Silent};
  std::atomic<bool> stop{false};
  std::thread thread{[this] {
    while (!stop) {
      const int client = ::accept(port.fd, nullptr, nullptr);
      // A failed accept is how the loop ends once the destructor has shut the socket down.
      if (client < 0) break;
      const char line[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
      (void)::write(client, line, sizeof line - 1);
      ::close(client);
    }
  }};
  // The order matters: the flag is raised first, then the shutdown wakes a thread blocked in
  // accept, then join waits for it. The port member is destroyed after this body, so its
  // descriptor stays valid until the thread is done.
  ~PlainTalker() {
    stop = true;
    ::shutdown(port.fd, SHUT_RDWR);
    thread.join();
  }
};

TEST(HttpRequest, EveryFailureIsToldToThePlayerInFrenchWithoutTheAddress) {
  struct Case {
    int status;
    std::string body;
    std::string told;  // after "Le service <server> "
  };
  // For the error statuses the sentence depends on the number alone; several bodies hold English
  // words to prove that they do not reach the player. With status 200 the body decides between an
  // empty and an unreadable answer.
  const Case cases[] = {
      {503, "Service Unavailable", "ne répond pas (erreur 503) : réessayez plus tard"},
      {500, "", "ne répond pas (erreur 500) : réessayez plus tard"},
      {502, "Bad Gateway", "ne répond pas (erreur 502) : réessayez plus tard"},
      {504, "", "ne répond pas (erreur 504) : réessayez plus tard"},
      {599, "x", "ne répond pas (erreur 599) : réessayez plus tard"},
      {408, "", "ne répond pas (erreur 408) : réessayez plus tard"},
      {429, "slow down", "reçoit trop de demandes (erreur 429) : réessayez dans quelques minutes"},
      {401, "", "refuse l'accès (erreur 401)"},
      {403, "Forbidden", "refuse l'accès (erreur 403)"},
      {404, "Not Found", "n'a pas la donnée demandée (erreur 404)"},
      {410, "", "n'a pas la donnée demandée (erreur 410)"},
      {400, "Bad Request", "refuse la demande (erreur 400)"},
      {418, "", "refuse la demande (erreur 418)"},
      {300, "", "renvoie ailleurs sans adresse utilisable (erreur 300)"},
      {200, "", "a envoyé une réponse vide : réessayez plus tard"},
      {200, "<html>Error</html>", "a envoyé une réponse illisible : réessayez plus tard"},
  };
  for (const Case& c : cases) {
    FixtureHttpServer server([&](const FixtureRequest&) { return FixtureResponse{c.status, "text/html", c.body}; });
    Pauses pauses;
    const auto client = make_client(std::nullopt, pauses);
    const auto r = http::get_json(client, server.url("/x?q=1"));
    ASSERT_FALSE(r) << c.status;
    // The player sees the host and port but neither the scheme, the path nor the query.
    const std::string server_name = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(r.error().player_text(), "Le service " + server_name + " " + c.told) << c.status;
    expect_no_library_words(r.error().player_text());
    // The log's text keeps the address and the status line.
    EXPECT_TRUE(r.error().full_text().starts_with("échec de " + server.url("/x?q=1") + ": ")) << c.status;
  }

  // Failures to reach the server, whatever the library says.
  http::HttpOptions quick;
  quick.sleep = [](std::chrono::milliseconds) {};
  // Bounds the wait on the port that accepts connections but does not answer; with a long timeout
  // this case would hold up the whole test.
  quick.request_timeout = std::chrono::seconds(1);
  quick.connect_timeout = std::chrono::seconds(5);
  const auto client = http::http_client(std::nullopt, quick).value();
  const LoopbackPort refusing, silent(LoopbackPort::Mode::Silent);
  PlainTalker plain;
  const std::string plain_name = plain.port.address();
  // Four ways to fail before a usable answer arrives: a refused connection, silence, a plain-text
  // reply to a TLS handshake, and a scheme other than http or https. Each address is paired with
  // the full sentence expected.
  const std::pair<std::string, std::string> unreachable[] = {
      {"http://" + refusing.address() + "/x",
       "Connexion refusée : le serveur " + refusing.address() + " n'accepte pas la connexion"},
      {"http://" + silent.address() + "/x", "Délai dépassé : le serveur " + silent.address() + " ne répond pas"},
      {"https://" + plain_name + "/x",
       "Connexion sécurisée impossible : l'identité du serveur " + plain_name + " n'a pas pu être vérifiée"},
      {"ftp://" + plain_name + "/x", "Adresse refusée : seuls http et https sont acceptés"},
  };
  for (const auto& [url, told] : unreachable) {
    const auto r = http::get_bytes(client, url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().player_text(), told) << r.error().full_text();
    expect_no_library_words(r.error().player_text());
    // The log text must still contain the address that the player's sentence leaves out.
    EXPECT_NE(r.error().full_text().find(url), std::string::npos);
  }
}

TEST(HttpRequest, RangesFromServersThatIgnoreThem) {
  std::string hundred;
  // Byte i is the digit i % 10, so a slice shows where it was cut: bytes 96 to 99 read 6789.
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
  FixtureHttpServer ignoring([&](const FixtureRequest&) {
    // The final false makes this server send all 100 bytes whatever range is asked for, so the
    // client has to cut out the slice itself.
    return FixtureResponse{200, "application/octet-stream", hundred, {}, false};
  });
  FixtureHttpServer honouring([&](const FixtureRequest&) { return FixtureResponse{200, "application/octet-stream", hundred}; });
  Pauses pauses;
  const auto client = make_client(std::nullopt, pauses);
  EXPECT_EQ(http::get_range(client, ignoring.url("/f"), 0, 9).value(), hundred.substr(0, 10));
  EXPECT_EQ(http::get_range(client, ignoring.url("/f"), 96, 105).value(), "6789");
  // A range wholly past the end succeeds with an empty body, unlike an ordinary request, where an
  // empty 200 is an error.
  EXPECT_EQ(http::get_range(client, ignoring.url("/f"), 150, 160).value(), "");
  EXPECT_EQ(http::get_range(client, honouring.url("/f"), 10, 19).value(), hundred.substr(10, 10));
  EXPECT_EQ(http::get_range(client, honouring.url("/f"), 96, 105).value(), "6789");
}

TEST(HttpRequest, OnlyWebAddressesAreFollowed) {
  // Gives one redirect to a file address, one to a relative path that resolves to this server, and
  // one that points back to itself.
  FixtureHttpServer server([](const FixtureRequest& r) {
    if (r.path() == "/to-file") return FixtureResponse{302, "", "", {{"location", "file:///etc/passwd"}}};
    if (r.path() == "/to-web") return FixtureResponse{302, "", "", {{"location", "/data"}}};
    if (r.path() == "/loop") return FixtureResponse{302, "", "", {{"location", "/loop"}}};
    return FixtureResponse{200, "application/json", "{\"ok\":true}"};
  });
  Pauses pauses;
  const auto client = make_client(std::nullopt, pauses);
  EXPECT_EQ(http::get_json(client, server.url("/to-web")).value(), "{\"ok\":true}");

  const auto redirected = http::get_bytes(client, server.url("/to-file"));
  ASSERT_FALSE(redirected);
  EXPECT_EQ(redirected.error().full_text(),
            "échec de " + server.url("/to-file") + ": redirection refusée : seuls http et https sont acceptés");
  // A refused redirect is final: trying again would lead to the same target, so no pause is
  // recorded.
  EXPECT_TRUE(pauses.list.empty());

  // A redirect loop is a failure to send, not a body that could not be read.
  const auto loop = http::get_bytes(client, server.url("/loop"));
  ASSERT_FALSE(loop);
  ASSERT_NE(loop.error().cause, nullptr);
  EXPECT_FALSE(loop.error().cause->message.starts_with("lecture de la réponse")) << loop.error().full_text();
  // Unlike the refused scheme, the loop is treated as a passing failure and tried three times,
  // hence two pauses.
  EXPECT_EQ(pauses.list.size(), 2u);
  pauses.list.clear();

  // The starting address is checked as well as redirect targets, with its own wording. "/relative"
  // has no scheme and is refused in the same way.
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://h/", "/relative"}) {
    const auto r = http::get_bytes(client, url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().full_text(), "échec de " + url + ": adresse refusée : seuls http et https sont acceptés");
  }
  EXPECT_TRUE(http::get_json(client, "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/x"));
}

TEST(HttpRequest, ConcurrentRequestsShareOneClient) {
  TempDir dir;
  // About 200 kB, large enough for the threads' downloads and cache writes to overlap. White space
  // is valid padding inside a JSON list.
  const std::string big = "[" + std::string(200000, ' ') + "1]";
  FixtureHttpServer server([&](const FixtureRequest&) { return FixtureResponse{200, "application/json", big}; });
  Pauses pauses;
  const auto client = make_client(dir.path(), pauses);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      // value_or turns a failed request into an empty string that does not match. Calling value()
      // could throw inside the thread and end the whole test program.
      if (http::get_json(client, server.url("/same")).value_or("") == big) ++good;
    });
  }
  // The threads hold references to local variables, so they must finish before the results are
  // read and the scope ends.
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 6);
  // Six writers may store the same key at once; the file must end up as one complete body, not a
  // mixture. The request count is left unchecked because it depends on how the threads interleave.
  EXPECT_EQ(read_file(dir.path() / cache::cache_file_name("GET " + server.url("/same"))), big);
}

}  // namespace
}  // namespace lindoveau
