/*
 * Sets up OpenSSL contexts that accept a server by the SHA-256 of its leaf certificate instead of
 * by its chain. During a handshake the message callback keeps the leaf's bytes on the connection;
 * the verify callback then hashes them, records the hash and compares it with the expected one
 * held on the context. The config class wraps such a context with shared ownership, and
 * refused_by_pin tells afterwards whether the comparison was what failed. An expected fingerprint
 * must be in lower-case hex, as sha256_hex writes it.
 */
#include "pairing/tls_trust.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdint>
#include <stdexcept>

#include "text/hex.h"
#include "text/letter_case.h"

namespace vendaro::pairing {

namespace {

constexpr const char* TLS13_SUITES =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* TLS12_SUITES =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* GROUPS = "X25519:P-256:P-384";
constexpr const char* SIGNATURE_SCHEMES =
    "ecdsa_secp384r1_sha384:ecdsa_secp256r1_sha256:ed25519:"
    "rsa_pss_rsae_sha512:rsa_pss_rsae_sha384:rsa_pss_rsae_sha256:"
    "rsa_pkcs1_sha512:rsa_pkcs1_sha384:rsa_pkcs1_sha256";

// The verifier a context uses lives in its ex_data (not in app_data, which
// boost::asio::ssl::context claims for itself).
void free_pinned(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<std::shared_ptr<const Pinned>*>(ptr);
}

// Registered once per process, on first use, so that setting and reading the verifier use the same
// index. OpenSSL calls free_pinned when a context is freed.
int pinned_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, free_pinned);
  return index;
}

void free_leaf(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<std::string*>(ptr); }

int leaf_index() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, free_leaf);
  return index;
}

// Big-endian, as TLS writes its lengths: 00 04 D2 gives 1234.
std::uint32_t read24(const unsigned char* p) { return (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]; }

// Keeps the first certificate of the server's Certificate message exactly as
// it arrived; OpenSSL hands the verifier a parsed certificate only.
void note_leaf(int write_p, int version, int content_type, const void* buffer, size_t length, SSL* ssl, void*) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  if (write_p != 0 || content_type != SSL3_RT_HANDSHAKE || length < 4 || p[0] != SSL3_MT_CERTIFICATE) return;
  const unsigned char* end = p + length;
  // Skips the type byte and the three-byte message length. Counted from 0, the leaf then begins at
  // byte 10 of a TLS 1.2 message, and at byte 11 in TLS 1.3 when the request context is empty.
  p += 4;
  if (SSL_version(ssl) == TLS1_3_VERSION) {
    if (p >= end || end - p < 1 + *p) return;
    p += 1 + *p;  // certificate request context
  }
  if (end - p < 6) return;
  p += 3;  // length of the whole list
  const std::uint32_t size = read24(p);
  p += 3;
  // A size that runs past the message stores nothing; with no bytes held, verify_leaf hashes the
  // re-encoded certificate instead.
  if (size == 0 || static_cast<size_t>(end - p) < size) return;
  auto* held = static_cast<std::string*>(SSL_get_ex_data(ssl, leaf_index()));
  if (held == nullptr) {
    held = new std::string();
    SSL_set_ex_data(ssl, leaf_index(), held);
  }
  held->assign(reinterpret_cast<const char*>(p), size);
}

// Replaces OpenSSL's whole chain check: only the leaf's bytes count. Runs once
// per full handshake.
int verify_leaf(X509_STORE_CTX* store, void* arg) {
  auto* ssl = static_cast<SSL*>(
      X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  const Pinned* pinned = nullptr;
  if (ssl != nullptr) {
    auto* holder = static_cast<std::shared_ptr<const Pinned>*>(
        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), pinned_index()));
    if (holder != nullptr) pinned = holder->get();
  }
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  // With no verifier or no certificate the handshake fails, under an error code that
  // refused_by_pin does not take for a mismatch.
  if (pinned == nullptr || leaf == nullptr) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  std::string fingerprint;
  const auto* received = ssl ? static_cast<const std::string*>(SSL_get_ex_data(ssl, leaf_index())) : nullptr;
  if (received != nullptr && !received->empty()) {
    fingerprint = sha256_hex(*received);
  } else {
    // The leaf as OpenSSL re-encodes it: the same bytes for any DER certificate.
    unsigned char* der = nullptr;
    const int length = i2d_X509(leaf, &der);
    if (length <= 0) {
      X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
      return 0;
    }
    fingerprint = sha256_hex(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(length)));
    OPENSSL_free(der);
  }

  // Recorded before the comparison, so the fingerprint of a refused certificate can be read too.
  if (pinned->seen) pinned->seen->record(fingerprint);
  if (!pinned->expected || *pinned->expected == fingerprint) {
    // libcurl re-reads the verify result after the handshake.
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

}  // namespace

void SeenSlot::record(std::string fingerprint) {
  std::lock_guard lock(mutex_);
  value_ = std::move(fingerprint);
}

std::optional<std::string> SeenSlot::get() const {
  std::lock_guard lock(mutex_);
  return value_;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return text::lower_hex(digest, size);
}

// Must run before a connection is made from the context: SSL_new copies settings such as the
// options and the message callback, and later changes would not reach that connection.
void apply_pinned_tls(SSL_CTX* ctx, std::shared_ptr<const Pinned> pinned) {
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
  // OpenSSL keeps the TLS 1.3 suites apart from the older ones, so each list needs its own call.
  SSL_CTX_set_ciphersuites(ctx, TLS13_SUITES);
  SSL_CTX_set_cipher_list(ctx, TLS12_SUITES);
  SSL_CTX_set1_groups_list(ctx, GROUPS);
  SSL_CTX_set1_sigalgs_list(ctx, SIGNATURE_SCHEMES);
  // A renegotiation would show a second certificate after the check.
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_alpn_protos(ctx, nullptr, 0);
  SSL_CTX_set_client_cert_cb(ctx, nullptr);
  // The context owns this heap-allocated shared_ptr and free_pinned deletes it, so the verifier
  // lives as long as the context does, even after the config that made it is gone.
  SSL_CTX_set_ex_data(ctx, pinned_index(), new std::shared_ptr<const Pinned>(std::move(pinned)));
  // A client's handshake stops on a failed check only with SSL_VERIFY_PEER; with SSL_VERIFY_NONE
  // it would carry on after verify_leaf returned 0.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, verify_leaf, nullptr);
  SSL_CTX_set_msg_callback(ctx, note_leaf);
}

TlsClientConfig::TlsClientConfig(std::shared_ptr<const Pinned> pinned)
    : pinned_(std::move(pinned)), ctx_(SSL_CTX_new(TLS_client_method())) {
  if (ctx_ == nullptr) throw std::bad_alloc();
  apply_pinned_tls(ctx_, pinned_);
}

// The class declares no move operations, so moving a config copies it as well, and the source
// keeps a valid context.
TlsClientConfig::TlsClientConfig(const TlsClientConfig& other)
    : pinned_(other.pinned_), ctx_(other.ctx_) {
  SSL_CTX_up_ref(ctx_);
}

TlsClientConfig& TlsClientConfig::operator=(const TlsClientConfig& other) {
  if (this != &other) {
    // The new reference is taken before the old one is dropped, so the count cannot reach zero in
    // between when both configs share one context.
    SSL_CTX_up_ref(other.ctx_);
    SSL_CTX_free(ctx_);
    ctx_ = other.ctx_;
    pinned_ = other.pinned_;
  }
  return *this;
}

TlsClientConfig::~TlsClientConfig() { SSL_CTX_free(ctx_); }

SSL_CTX* TlsClientConfig::new_ctx_reference() const {
  SSL_CTX_up_ref(ctx_);
  return ctx_;
}

TlsClientConfig build_client_config(std::optional<std::string> expected,
                                    std::shared_ptr<SeenSlot> seen) {
  return TlsClientConfig(std::make_shared<const Pinned>(Pinned{std::move(expected), std::move(seen)}));
}

// verify_leaf compares the strings exactly and sha256_hex gives lower-case digits, so a
// fingerprint with upper-case letters would never match without the conversion.
TlsClientConfig make_pinned_config(std::string_view fingerprint) {
  return build_client_config(text::ascii_lower(fingerprint), std::make_shared<SeenSlot>());
}

// Only the mismatch branch of verify_leaf sets this code here, so its other failures, and a null
// connection, give false.
bool refused_by_pin(const SSL* ssl) {
  return ssl != nullptr && SSL_get_verify_result(ssl) == X509_V_ERR_APPLICATION_VERIFICATION;
}

}  // namespace vendaro::pairing
