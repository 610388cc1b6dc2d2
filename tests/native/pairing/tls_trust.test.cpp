// The pinned trust and the per-address connect step, against real TLS
// servers on loopback with certificates made here.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_future.hpp>

#include "pairing/addresses.h"
#include "pairing/connect_pinned.h"
#include "pairing/main_pc_client.h"
#include "pairing/tls_trust.h"
#include "support/run_async.h"
#include "support/test_certs.h"
#include "support/tls_server.h"

namespace vendaro::pairing {
namespace {

using test::CertOptions;
using test::make_cert;
using test::run_async;
using test::TlsTestServer;

// A connected stream belongs to the io_context it was made on, so that one
// must outlive every test's stream.
ConnectResult connect(std::uint16_t port, TlsClientConfig config, ConnectLimits limits = {},
                      std::string host = "127.0.0.1") {
  static boost::asio::io_context io;
  // The config is moved into the coroutine, so a test that wants to read the fingerprint
  // afterwards has to keep its own reference to the SeenSlot. An exception thrown in
  // connect_pinned travels through the future and comes out of get().
  auto result = boost::asio::co_spawn(io, connect_pinned(host, port, std::move(config), limits),
                                      boost::asio::use_future);
  // The io_context is shared by successive calls, and run() leaves it stopped once it is out of
  // work. Without restart() the next run() would return at once, the coroutine would not progress,
  // and get() would block on a future nobody fulfils.
  io.restart();
  io.run();
  return result.get();
}

// Success is turned into a placeholder with stage connect, so that tests can compare fields
// without unpacking the variant. The stage alone therefore does not tell a success from a failed
// connect; the text "(connected)" does.
ConnectFailure failure_of(const ConnectResult& result) {
  const auto* failure = std::get_if<ConnectFailure>(&result);
  return failure ? *failure : ConnectFailure{ConnectFailure::Stage::connect, false, "(connected)"};
}

TEST(PinnedTrust, WithoutExpectedFingerprintAnyCertificateIsAcceptedAndRecorded) {
  for (auto type : {CertOptions::KeyType::rsa, CertOptions::KeyType::ecdsa}) {
    CertOptions options;
    options.key = type;
    const auto cert = make_cert(options);
    TlsTestServer server(cert);
    // The slot is shared between the config and the test: the handshake fills it, and the test
    // reads it after the config has been moved away.
    auto seen = std::make_shared<SeenSlot>();
    const auto result = connect(server.port(), build_client_config(std::nullopt, seen));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(result)) << failure_of(result).text;
    EXPECT_EQ(seen->get(), cert.fingerprint);
  }
}

TEST(PinnedTrust, OnlyTheLeafFingerprintIsCompared) {
  // Expired, issued for another name, self-signed: accepted when pinned.
  CertOptions expired;
  // The validity window closed a day ago: it runs from 48 to 24 hours before now. Each option set
  // departs from the defaults in its own way, so a failure message points at the property that was
  // wrongly checked.
  expired.not_before = std::chrono::hours(-48);
  expired.not_after = std::chrono::hours(-24);
  CertOptions other_name;
  other_name.common_name = "somewhere.example";
  other_name.subject_alt_names = "DNS:somewhere.example";
  CertOptions rsa;
  rsa.key = CertOptions::KeyType::rsa;
  for (const auto& options : {expired, other_name, rsa}) {
    const auto cert = make_cert(options);
    TlsTestServer server(cert);
    const auto result = connect(server.port(), make_pinned_config(cert.fingerprint));
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(result)) << failure_of(result).text;
  }
}

// The fingerprints that make_cert reports are lower-case hex, so an upper-case pin has to be
// folded somewhere on the way through make_pinned_config for this to connect.
TEST(PinnedTrust, UpperCaseFingerprintMatchesThroughMakePinnedConfig) {
  const auto cert = make_cert();
  TlsTestServer server(cert);
  const auto result = connect(server.port(), make_pinned_config(test::upper_case(cert.fingerprint)));
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(result)) << failure_of(result).text;
}

TEST(PinnedTrust, AnotherCertificateIsRefusedAndStillRecorded) {
  const auto cert = make_cert();
  const auto other = make_cert();
  TlsTestServer server(cert);
  const std::string spaced = " " + cert.fingerprint;
  // An empty string is not the same as std::nullopt: nullopt accepts whatever certificate is
  // shown, while an empty expected value refuses it. The cut, lengthened and spaced variants show
  // that build_client_config compares the whole string and neither trims it nor accepts a partial
  // match.
  for (const std::string& expected :
       {other.fingerprint, std::string(), cert.fingerprint.substr(1), cert.fingerprint + "0", spaced}) {
    // A new slot for each pass, so that a fingerprint recorded in an earlier pass cannot satisfy
    // the check at the end of this one.
    auto seen = std::make_shared<SeenSlot>();
    const auto result = connect(server.port(), build_client_config(expected, seen));
    const auto failure = failure_of(result);
    EXPECT_EQ(failure.stage, ConnectFailure::Stage::handshake) << expected;
    EXPECT_EQ(failure.text, "unexpected error: this is not the paired main PC (certificate changed)") << expected;
    EXPECT_FALSE(failure.timed_out);
    EXPECT_EQ(seen->get(), cert.fingerprint);
  }
}

TEST(PinnedTrust, ServerWithTheCertificateButAnotherKeyFailsTheHandshake) {
  // The pinned certificate is shown, but the server signs with the key of
  // another one: a TLS 1.2 server behind a relay that swaps the certificate
  // bytes (the two certificates are made alike, so their lengths match).
  test::CertOptions options{.key = test::CertOptions::KeyType::rsa};
  const auto pinned = make_cert(options);
  auto server_cert = make_cert(options);
  // Two certificates made with the same options can still differ in length, so new ones are made
  // until the lengths agree, at most 20 times. The assertion after the loop stops the test if no
  // match turned up.
  for (int i = 0; i < 20 && server_cert.der.size() != pinned.der.size(); ++i) server_cert = make_cert(options);
  ASSERT_EQ(server_cert.der.size(), pinned.der.size());
  // TLS 1.2 sends the certificate in the clear, which lets the relay find and replace its bytes.
  // TLS 1.3 encrypts that message, and there would be nothing to swap.
  TlsTestServer server(server_cert, {}, {.max_version = TLS1_2_VERSION});
  test::CertSwapProxy proxy(server.port(), server_cert.der, pinned.der);

  auto seen = std::make_shared<SeenSlot>();
  const auto result = connect(proxy.port(), build_client_config(pinned.fingerprint, seen));
  // If the relay had not replaced anything, the client would have seen the server's own
  // certificate, and the checks below would say nothing about the key.
  EXPECT_TRUE(proxy.swapped());
  EXPECT_EQ(seen->get(), pinned.fingerprint) << "the pin itself passed";
  const auto failure = failure_of(result);
  EXPECT_EQ(failure.stage, ConnectFailure::Stage::handshake);
  // The pin matched, so the failure has to come from the signature step and must not be reported
  // as a changed certificate. The exact wording is left open; just the two misleading texts are
  // ruled out.
  EXPECT_NE(failure.text, CERTIFICATE_CHANGED);
  EXPECT_NE(failure.text, "(connected)");
}

TEST(PinnedTrust, TheFingerprintIsOfTheBytesAsReceived) {
  // The same certificate with its outer length written in a longer form than
  // DER allows: the recorded fingerprint is of these bytes, not of OpenSSL's
  // re-encoding. (The handshake itself then fails: the server's transcript
  // holds other bytes.)
  const auto cert = make_cert({.key = CertOptions::KeyType::rsa});
  // In DER, 0x82 says that two length bytes follow. The edit below depends on that form, so a
  // certificate with another length form stops the test here.
  ASSERT_EQ(static_cast<unsigned char>(cert.der[1]), 0x82);
  std::string longer = cert.der;
  // The same length is now written with three bytes, the first of them zero: 30 82 03 0A becomes
  // 30 83 00 03 0A, both meaning 778. The explicit count of 2 is needed because the replacement
  // contains a zero byte, where a plain C string would end.
  longer.replace(1, 1, "\x83\x00", 2);
  TlsTestServer server(cert, {}, {.max_version = TLS1_2_VERSION});
  test::CertSwapProxy proxy(server.port(), cert.der, longer);
  auto seen = std::make_shared<SeenSlot>();
  (void)connect(proxy.port(), build_client_config(std::nullopt, seen));
  EXPECT_TRUE(proxy.swapped());
  EXPECT_EQ(seen->get(), sha256_hex(longer));
}

TEST(PinnedTrust, BothClientsOfferExactlyTheFixedSet) {
  // The lengths are passed explicitly because some of these strings contain zero bytes; groups
  // even begins with one and would otherwise be empty. Whole strings are compared below, so the
  // order of the entries counts as well as their presence.
  const std::string suites("\x13\x02\x13\x01\x13\x03\xc0\x2c\xc0\x2b\xcc\xa9\xc0\x30\xc0\x2f\xcc\xa8", 18);
  const std::string groups("\x00\x06\x00\x1d\x00\x17\x00\x18", 8);
  const std::string schemes("\x00\x12\x05\x03\x04\x03\x08\x07\x08\x06\x08\x05\x08\x04\x06\x01\x05\x01\x04\x01", 20);
  const auto cert = make_cert();
  TlsTestServer server(cert);
  // Reads the most recent hello the server received, so it has to run right after the connection
  // it is meant to judge. The argument just labels the failure messages.
  const auto check = [&](const char* client) {
    const auto hello = server.last_client_hello();
    // OpenSSL may add the renegotiation signalling value at the end.
    std::string offered = hello.ciphers;
    // The tail is cut off when it is exactly these two bytes: 20 bytes ending in 00 ff become 18.
    // Any other surplus stays in place and makes the comparison fail.
    if (offered.size() == suites.size() + 2 && offered.substr(suites.size()) == std::string("\x00\xff", 2))
      offered.resize(suites.size());
    EXPECT_EQ(offered, suites) << client;
    EXPECT_EQ(hello.supported_groups, groups) << client;
    EXPECT_EQ(hello.signature_algorithms, schemes) << client;
    EXPECT_FALSE(hello.alpn) << client;
    EXPECT_FALSE(hello.server_name) << client << ": no server name for an IP address";
  };
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(
      connect(server.port(), make_pinned_config(cert.fingerprint))));
  check("connect step");
  // The second client reaches the same server through the HTTPS path, which shows that both ways
  // of connecting share one TLS setup. If building it fails, std::get throws and the test fails.
  auto client = std::get<std::shared_ptr<MainPcClient>>(build_main_pc_client(cert.fingerprint));
  const auto result = run_async(client->send({.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/"}));
  ASSERT_TRUE(std::holds_alternative<MainPcAnswer>(result));
  check("HTTPS client");

  // A host name (found in /etc/hosts, no lookup leaves the machine) is named.
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PinnedTlsStream>>(
      connect(server.port(), make_pinned_config(cert.fingerprint), {}, "localhost")));
  EXPECT_TRUE(server.last_client_hello().server_name);
}

TEST(PinnedTrust, OldProtocolServerIsRefused) {
  const auto cert = make_cert({.key = CertOptions::KeyType::rsa});
  TlsTestServer server(cert, {}, {.min_version = TLS1_1_VERSION, .max_version = TLS1_1_VERSION, .legacy = true});
  const auto result = connect(server.port(), make_pinned_config(cert.fingerprint));
  const auto failure = failure_of(result);
  EXPECT_EQ(failure.stage, ConnectFailure::Stage::handshake);
  // A version mismatch is an answer from the peer, so it must not be reported as an expired limit.
  EXPECT_FALSE(failure.timed_out);
  EXPECT_EQ(server.handshakes(), 0);
}

TEST(PinnedTrust, TheOldProtocolServerReallySpeaksTls11) {
  // OpenSSL 3 still serves TLS 1.1 at security level 0: a client that allows
  // it gets through, so the refusal above is ours.
  const auto cert = make_cert({.key = CertOptions::KeyType::rsa});
  TlsTestServer server(cert, {}, {.min_version = TLS1_1_VERSION, .max_version = TLS1_1_VERSION, .legacy = true});
  boost::asio::io_context io;
  boost::asio::ssl::context legacy(boost::asio::ssl::context::tls_client);
  // OpenSSL 3 does not complete TLS 1.1 at its default security level, so the level has to be
  // lowered before the version range has any effect. Equal minimum and maximum versions leave TLS
  // 1.1 as the one possible outcome.
  SSL_CTX_set_security_level(legacy.native_handle(), 0);
  SSL_CTX_set_cipher_list(legacy.native_handle(), "ALL:@SECLEVEL=0");
  SSL_CTX_set_min_proto_version(legacy.native_handle(), TLS1_1_VERSION);
  SSL_CTX_set_max_proto_version(legacy.native_handle(), TLS1_1_VERSION);
  boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(io, legacy);
  stream.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
  boost::system::error_code ec;
  stream.handshake(boost::asio::ssl::stream_base::client, ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(SSL_version(stream.native_handle()), TLS1_1_VERSION);
}

TEST(ConnectPinned, FailuresTellTheStageAndTheTimeOut) {
  // A well-formed pin that is never compared: the refused port, the full backlog and the silent
  // server all end the attempt before a certificate arrives.
  const auto config = [] { return make_pinned_config(std::string(64, 'a')); };
  {
    const auto failure = failure_of(connect(test::refused_port(), config()));
    EXPECT_EQ(failure.stage, ConnectFailure::Stage::connect);
    EXPECT_FALSE(failure.timed_out);
    // 111 is ECONNREFUSED on Linux, so this expectation is tied to that platform.
    EXPECT_NE(failure.text.find("(os error 111)"), std::string::npos) << failure.text;
  }
  {
    test::FullBacklogListener full;
    const auto started = std::chrono::steady_clock::now();
    // The first limit covers connecting, the second the handshake. The bound of three seconds, ten
    // times the limit, leaves room for a slow machine yet stays far below the system's own connect
    // timeout.
    const auto failure = failure_of(connect(full.port(), config(), {std::chrono::milliseconds(300), {}}));
    EXPECT_EQ(failure.stage, ConnectFailure::Stage::connect);
    EXPECT_TRUE(failure.timed_out) << failure.text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  }
  {
    test::SilentServer silent;
    // failure_of returns by value; binding the result to a const reference extends its life to the
    // end of the block.
    const auto& failure =
        failure_of(connect(silent.port(), config(), {std::chrono::seconds(2), std::chrono::milliseconds(300)}));
    EXPECT_EQ(failure.stage, ConnectFailure::Stage::handshake);
    EXPECT_TRUE(failure.timed_out);
    EXPECT_EQ(failure.text, "no answer");
  }
}

TEST(Addresses, ServerNameFor) {
  struct Case {
    std::string host;
    std::optional<ServerName::Kind> kind;
  };
  const Case cases[] = {
      {"192.168.1.10", ServerName::Kind::ip}, {"mainpc", ServerName::Kind::dns},
      {"main-pc.local", ServerName::Kind::dns}, {"under_score", ServerName::Kind::dns},
      {"::1", ServerName::Kind::ip}, {"fe80::1", ServerName::Kind::ip},
      {"main pc", std::nullopt}, {"-mainpc", std::nullopt}, {"mainpc-", std::nullopt},
      {"1.2.3", std::nullopt}, {"999.1.1.1", std::nullopt}, {"a..b", std::nullopt},
      {"", std::nullopt}, {"192.168.1.10:7443", std::nullopt}, {std::string(64, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = server_name_for(c.host);
    if (c.kind) {
      ASSERT_TRUE(std::holds_alternative<ServerName>(result)) << c.host;
      EXPECT_EQ(std::get<ServerName>(result).kind, *c.kind) << c.host;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.host;
      EXPECT_EQ(std::get<std::string>(result), "\"" + c.host + "\" is not a valid address");
    }
  }
}

TEST(Addresses, NormalizeHost) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {" https://192.168.1.10/setup ", "192.168.1.10"},
      {"http://192.168.1.20", "192.168.1.20"},
      {"HTTPS://192.168.1.10", "HTTPS:"},
      {"https://https://x", "https:"},
      {"192.168.1.10:7443", "192.168.1.10:7443"},
      {"\u3000mainpc\u00a0", "mainpc"},
      {"https://", std::nullopt},
      {"/192.168.1.10", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {"192.168.1 .10", std::nullopt},
      {"192.168\u00a01.10", std::nullopt},
      {"192.168\u30001.10", std::nullopt},
  };
  for (const auto& [typed, expected] : cases) EXPECT_EQ(normalize_host(typed), expected) << typed;
}

TEST(Addresses, NormalizeFingerprint) {
  const std::string digits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  EXPECT_EQ(normalize_fingerprint(" " + test::upper_case(digits) + "\u00a0"), digits);
  std::string colons;
  // Builds "01:23:45:..." with 31 colons between 32 pairs. The form is refused, so separators are
  // not stripped from a typed fingerprint, unlike the white space around it.
  for (size_t i = 0; i < 64; i += 2) colons += (i ? ":" : "") + digits.substr(i, 2);
  for (const std::string& bad : {colons, digits.substr(1), digits + "0", std::string(),
                                 digits.substr(0, 63) + "g"})
    EXPECT_EQ(normalize_fingerprint(bad), std::nullopt) << bad;
}

TEST(Addresses, DeviceNameAndPlatform) {
  ::setenv("COMPUTERNAME", "TILL-2", 1);
  EXPECT_EQ(device_name(), "TILL-2");
  ::setenv("COMPUTERNAME", "", 1);
  // A variable that is set but empty is taken as it is; another source for the name is used when
  // the variable is unset. That name depends on the machine, so it is merely required not to be
  // empty.
  EXPECT_EQ(device_name(), "");
  ::unsetenv("COMPUTERNAME");
  EXPECT_FALSE(device_name().empty());
  EXPECT_EQ(pairing_platform(), "Linux \u00b7 Vendaro");
}

}  // namespace
}  // namespace vendaro::pairing
