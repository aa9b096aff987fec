#pragma once
// Certificates made for one test run, never stored in the tree: a test authority, a server
// certificate it signs for 127.0.0.1 and localhost, and certificates a client must refuse (one
// from an authority it does not trust, one for another host name). EC P-256 keys, so making them
// takes milliseconds.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace af::test {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

struct Identity {
    KeyPtr key;
    CertPtr cert;
};

// A self-signed authority named `name`.
Identity MakeAuthority(const std::string& name);
// A server certificate for the given host names (and 127.0.0.1), signed by `issuer`.
Identity MakeServer(const Identity& issuer, const std::string& dnsName, bool withLoopbackAddress);
// Writes the certificate as PEM (a CA bundle of one).
void WritePem(const Identity& identity, const std::filesystem::path& file);

} // namespace af::test
