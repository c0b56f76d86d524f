/*
 * Builds a throw-away TLS identity in memory and publishes its certificate on disk.
 * MakeSelfSignedCredentials generates a P-256 key, wraps it in an X509 certificate with a random
 * serial, a validity window, a subject that is also the issuer and three extensions, signs it with
 * the same key, and PEM-encodes it through a memory BIO. Any failing OpenSSL step returns a text
 * built by OpenSslFailure instead of the credentials. WriteCertificate takes that PEM text, writes
 * it to a sibling file and renames that file over the target.
 */
#include "tools/standin-cloud/tls.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tools::standin {
namespace {

// Reads only the oldest queued error and then empties the queue, so a later failure's message does
// not pick up leftovers from this one; with nothing queued, the text is just the step name plus
// "failed".
std::string OpenSslFailure(const std::string& step) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return step + " failed";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return step + " failed: " + text;
}

// The context names the certificate as both issuer and subject, so the "hash" subject key
// identifier is computed from this certificate's own public key. The local extension is freed
// whether or not adding it worked.
bool AddExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

bool RandomSerial(X509* certificate) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
  // 63 random bits keep the serial positive.
  if (!serial || BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) return false;
  return BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

}  // namespace

std::variant<TlsCredentials, std::string> MakeSelfSignedCredentials() {
  TlsCredentials out;
  out.key.reset(EVP_EC_gen("P-256"));
  if (!out.key) return OpenSslFailure("making the TLS key");

  out.certificate.reset(X509_new());
  X509* certificate = out.certificate.get();
  // Version value 2 is X.509 v3, which the extensions added below need. notBefore is set 60
  // seconds back and notAfter 604800 seconds (7*24*3600) ahead of the current time.
  if (certificate == nullptr || X509_set_version(certificate, 2) != 1 || !RandomSerial(certificate) ||
      X509_gmtime_adj(X509_getm_notBefore(certificate), -60) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(certificate), 7L * 24 * 3600) == nullptr ||
      X509_set_pubkey(certificate, out.key.get()) != 1) {
    return OpenSslFailure("making the TLS certificate");
  }
  // The subject name belongs to the certificate. After its CN is added, it is copied in as the
  // issuer, which makes the certificate self-issued. The extensions go in before X509_sign,
  // because the signature covers them.
  X509_NAME* name = X509_get_subject_name(certificate);
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("standin-cloud"), -1, -1, 0) != 1 ||
      X509_set_issuer_name(certificate, name) != 1 ||
      !AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExtension(certificate, NID_subject_key_identifier, "hash") ||
      !AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      X509_sign(certificate, out.key.get(), EVP_sha256()) <= 0) {
    return OpenSslFailure("signing the TLS certificate");
  }

  // BIO_get_mem_data points into the BIO's own buffer, which is not NUL-terminated, so the PEM is
  // copied by length before the BIO is freed on return.
  std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), BIO_free);
  if (!pem || PEM_write_bio_X509(pem.get(), certificate) != 1) {
    return OpenSslFailure("encoding the TLS certificate");
  }
  char* data = nullptr;
  long size = BIO_get_mem_data(pem.get(), &data);
  out.certificatePem.assign(data, static_cast<std::size_t>(size));
  return out;
}

// The target path changes only through the rename, so the target is never left half written.
std::string WriteCertificate(const std::string& path, const std::string& pem) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << pem;
    // close() flushes the stream before its state is checked, so a write error that only appears
    // on flush still reports failure.
    out.close();
    if (!out) return "cannot write " + partial;
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    // errno is saved before remove(), which may overwrite it, and the leftover partial file is
    // deleted.
    std::string why = std::strerror(errno);
    std::remove(partial.c_str());
    return "cannot write " + path + ": " + why;
  }
  return "";
}

}  // namespace tools::standin
