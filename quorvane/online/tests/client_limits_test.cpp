// Two limits of the relay connection: the longest TCP line the reader takes
// (16 MiB; one more byte ends the connection) and a secure WebSocket that
// is never redirected to a plain one.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "common/format.hpp"
#include "quorvane/course/tests/test_util.hpp"
#include "quorvane/online/client.hpp"
#include "quorvane/online/session.hpp"

namespace quorvane::online {
namespace {

using namespace std::chrono_literals;
using tcp = boost::asio::ip::tcp;

// Polls the session until `done` holds or 10 s have passed.
bool poll_until(Net& net, const std::function<bool()>& done) {
  Toasts toasts;
  const std::vector<PlayerSetup> players;
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    handle_incoming(net, players, toasts);
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// A loopback listener that hands its first connection to `serve`.
struct OneClientServer {
  boost::asio::io_context ioc;
  tcp::acceptor acceptor{ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}};
  std::uint16_t port = acceptor.local_endpoint().port();
  std::thread thread;

  explicit OneClientServer(std::function<void(tcp::socket&)> serve) {
    thread = std::thread([this, serve = std::move(serve)] {
      tcp::socket sock(ioc);
      boost::system::error_code ec;
      acceptor.accept(sock, ec);
      if (!ec) serve(sock);
    });
  }
  ~OneClientServer() { thread.join(); }
};

TEST(NetClientLimits, ATcpLineOf16MiBPassesOneByteMoreEndsTheConnection) {
  std::atomic<bool> second_sent{false};
  OneClientServer relay([&](tcp::socket& sock) {
    boost::system::error_code ec;
    // The longest line the reader takes (not a relay message: skipped),
    // then a message that must still arrive.
    std::string longest(max_tcp_line, 'x');
    longest += "\n{\"t\":\"welcome\",\"id\":7}\n";
    boost::asio::write(sock, boost::asio::buffer(longest), ec);
    while (!second_sent) std::this_thread::sleep_for(5ms);
    const std::string too_long(max_tcp_line + 1, 'y');
    boost::asio::write(sock, boost::asio::buffer(too_long), ec);
    char sink[512];  // the client's hello and list, until it hangs up
    while (!ec) sock.read_some(boost::asio::buffer(sink), ec);
  });
  Net net;
  connect(net, common::format("127.0.0.1:{}", relay.port));
  ASSERT_TRUE(poll_until(net, [&] { return net.my_id == 7; })) << net.status.value_or("");
  EXPECT_TRUE(net.link);
  second_sent = true;
  ASSERT_TRUE(poll_until(net, [&] { return !net.link; }));
  EXPECT_EQ(net.status, "connexion perdue : ligne trop longue");
}

// A self-signed certificate for 127.0.0.1 that the client trusts through
// SSL_CERT_FILE, so that the TLS handshake succeeds and the redirect itself
// is what the client judges.
struct TrustedCertificate {
  testing::ScratchDir dir;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();

  TrustedCertificate() {
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    const std::string pem = (dir.path / "ca.pem").string();
    FILE* f = std::fopen(pem.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    ::setenv("SSL_CERT_FILE", pem.c_str(), 1);
  }
  ~TrustedCertificate() {
    ::unsetenv("SSL_CERT_FILE");
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST(NetClientLimits, SecureWebSocketRefusesARedirectToPlainText) {
  namespace ssl = boost::asio::ssl;
  TrustedCertificate trusted;
  std::atomic<bool> plain_reached{false};
  OneClientServer plain([&](tcp::socket&) { plain_reached = true; });
  ssl::context server_tls(ssl::context::tls_server);
  SSL_CTX_use_certificate(server_tls.native_handle(), trusted.cert);
  SSL_CTX_use_PrivateKey(server_tls.native_handle(), trusted.key);
  std::atomic<bool> asked{false};
  OneClientServer secure([&](tcp::socket& sock) {
    ssl::stream<tcp::socket> stream(std::move(sock), server_tls);
    boost::system::error_code ec;
    stream.handshake(ssl::stream_base::server, ec);
    if (ec) return;
    boost::asio::streambuf request;
    boost::asio::read_until(stream, request, "\r\n\r\n", ec);
    if (ec) return;
    asked = true;
    const std::string answer = common::format(
        "HTTP/1.1 301 Moved Permanently\r\nLocation: ws://127.0.0.1:{}/relay\r\nContent-Length: 0\r\n\r\n", plain.port);
    boost::asio::write(stream, boost::asio::buffer(answer), ec);
    stream.shutdown(ec);
  });

  Net net;
  const std::string url = common::format("wss://127.0.0.1:{}/relay", secure.port);
  connect(net, url);
  ASSERT_TRUE(poll_until(net, [&] { return !net.link; }));
  EXPECT_TRUE(asked);  // the TLS handshake went through: the redirect was judged
  EXPECT_EQ(net.status,
            "connexion impossible à " + url + " : redirection refusée vers une adresse non chiffrée (ws://)");
  EXPECT_FALSE(plain_reached);
  // The plain listener still waits for its first client: let it go.
  tcp::socket nudge(plain.ioc);
  nudge.connect({boost::asio::ip::make_address("127.0.0.1"), plain.port});
}

}  // namespace
}  // namespace quorvane::online
