/*
 * Builds self-signed X.509 certificates in memory with OpenSSL. make_cert generates a key, fills
 * in the certificate, signs it with that same key and then takes the DER bytes and fingerprint
 * from the signed result. with_other_key pairs an existing certificate with an unrelated key, for
 * tests of a server that can't prove its certificate.
 */
#include "support/test_certs.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "pairing/tls_trust.h"

namespace vendaro::test {

namespace {

std::shared_ptr<EVP_PKEY> make_key(CertOptions::KeyType type) {
  EVP_PKEY* key = type == CertOptions::KeyType::rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
  if (key == nullptr) throw std::runtime_error("key generation failed");
  return {key, EVP_PKEY_free};
}

void add_extension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Subject and issuer are the same certificate because it is self-signed.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (ext == nullptr) throw std::runtime_error("bad extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

TestCert make_cert(const CertOptions& options) {
  TestCert out;
  out.key = make_key(options.key);
  std::shared_ptr<X509> cert(X509_new(), X509_free);
  X509* x = cert.get();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), options.serial);
  // The offset is in seconds from now: the default of -1 hour becomes -3600.
  X509_gmtime_adj(X509_getm_notBefore(x), std::chrono::duration_cast<std::chrono::seconds>(options.not_before).count());
  X509_gmtime_adj(X509_getm_notAfter(x), std::chrono::duration_cast<std::chrono::seconds>(options.not_after).count());
  X509_set_pubkey(x, out.key.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(options.common_name.c_str()), -1, -1, 0);
  X509_set_issuer_name(x, name);
  if (!options.subject_alt_names.empty()) add_extension(x, NID_subject_alt_name, options.subject_alt_names);
  // Signing comes after every other field is set, since the signature covers them all.
  if (X509_sign(x, out.key.get(), EVP_sha256()) == 0) throw std::runtime_error("signing failed");
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer itself, hence the OPENSSL_free below.
  const int length = i2d_X509(x, &der);
  out.der.assign(reinterpret_cast<char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  out.fingerprint = pairing::sha256_hex(out.der);
  out.cert = std::move(cert);
  return out;
}

TestCert with_other_key(const TestCert& cert, CertOptions::KeyType type) {
  TestCert out = cert;
  out.key = make_key(type);
  return out;
}

std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace vendaro::test
