#pragma once
// Trust in the main PC: exactly one certificate, named by the SHA-256 of its
// DER bytes, is accepted. One OpenSSL set-up serves libcurl (through its
// SSL context hook) and Asio streams alike.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace vendaro::pairing {

// A refused pin as every caller shows it: the verifier's message as the TLS
// layer renders a general error.
inline constexpr std::string_view CERTIFICATE_CHANGED =
    "unexpected error: this is not the paired main PC (certificate changed)";

// Receives the fingerprint of the last certificate a connection was shown.
class SeenSlot {
 public:
  void record(std::string fingerprint);
  std::optional<std::string> get() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> value_;
};

// The certificate verifier: no `expected` accepts anything and only records.
struct Pinned {
  std::optional<std::string> expected;
  std::shared_ptr<SeenSlot> seen;
};

// 64 lower-case hex digits of SHA-256 over the given bytes.
std::string sha256_hex(std::string_view bytes);

// Installs the pinned verifier and the fixed protocol set-up (versions,
// suites, groups, signature schemes, no renegotiation) on a context. The
// context keeps its own reference on `pinned`.
void apply_pinned_tls(SSL_CTX* ctx, std::shared_ptr<const Pinned> pinned);

// A ready client context with a `Pinned` verifier; copies share one context.
class TlsClientConfig {
 public:
  explicit TlsClientConfig(std::shared_ptr<const Pinned> pinned);
  TlsClientConfig(const TlsClientConfig& other);
  TlsClientConfig& operator=(const TlsClientConfig& other);
  ~TlsClientConfig();

  // A new reference on the context (the caller frees it, or hands it to an
  // owner such as boost::asio::ssl::context).
  SSL_CTX* new_ctx_reference() const;
  const Pinned& pinned() const { return *pinned_; }

 private:
  std::shared_ptr<const Pinned> pinned_;
  SSL_CTX* ctx_ = nullptr;
};

TlsClientConfig build_client_config(std::optional<std::string> expected,
                                    std::shared_ptr<SeenSlot> seen);
// Lower-cases ASCII letters of the fingerprint; a fresh `seen` slot.
TlsClientConfig make_pinned_config(std::string_view fingerprint);

// Whether the last handshake on `ssl` was refused by the pin check.
bool refused_by_pin(const SSL* ssl);

}  // namespace vendaro::pairing
