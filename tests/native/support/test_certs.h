#pragma once
// Certificates made by the tests with the OpenSSL API.
#include <chrono>
#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace vendaro::test {

struct CertOptions {
  enum class KeyType { rsa, ecdsa } key = KeyType::ecdsa;
  std::string common_name = "localhost";
  std::string subject_alt_names = "DNS:localhost,IP:127.0.0.1";
  // Validity relative to now.
  std::chrono::hours not_before{-1};
  std::chrono::hours not_after{24 * 365};
  long serial = 1;
};

struct TestCert {
  std::shared_ptr<X509> cert;
  std::shared_ptr<EVP_PKEY> key;
  std::string der;
  std::string fingerprint;  // 64 lower-case hex digits of SHA-256(der)
};

TestCert make_cert(const CertOptions& options = {});
// The same certificate (same bytes, same fingerprint) with a fresh key of
// the same type that does not belong to it.
TestCert with_other_key(const TestCert& cert, CertOptions::KeyType type);

std::string upper_case(std::string text);

}  // namespace vendaro::test
