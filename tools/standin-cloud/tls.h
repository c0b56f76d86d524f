// A throw-away certificate for the HTTPS mode: made at every start, signed by
// its own key, trusted by nobody unless a test hands it over.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <variant>

namespace tools::standin {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

struct TlsCredentials {
  std::unique_ptr<X509, X509Free> certificate;
  std::unique_ptr<EVP_PKEY, PKeyFree> key;
  std::string certificatePem;  // public; the key never leaves memory
};

// A P-256 key and a certificate for 127.0.0.1 and localhost, valid from a
// minute ago for a week. Returns the credentials or an error text.
std::variant<TlsCredentials, std::string> MakeSelfSignedCredentials();

// Writes the certificate to path whole or not at all (a reader never sees
// half a file). Returns an error text, empty on success.
std::string WriteCertificate(const std::string& path, const std::string& pem);

}  // namespace tools::standin
