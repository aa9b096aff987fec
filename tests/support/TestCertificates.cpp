/*
 * Builds X.509 certificates in memory with OpenSSL, each with a fresh key. NewCert fills in the
 * unsigned fields; the two makers then set the issuer, add extensions and sign, the authority with
 * its own key and a server with its issuer's. Signing comes last because the signature covers
 * everything before it. Key, extension and signing failures throw.
 */
#include "TestCertificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace af::test {
namespace {

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("test key not made");
    return key;
}

// `issuer` and `cert` are the same for a self-signed authority. They give the context that "hash"
// and "keyid" are computed from, so the subject's public key must be set already.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("test certificate extension not made");
    // X509_add_ext stores a copy, so the original is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr NewCert(EVP_PKEY* subjectKey, const std::string& commonName, long serial) {
    CertPtr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago until 24 hours ahead, so a slightly slow clock still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return cert;
}

// Shared by authorities and servers, so an issuer does not repeat a serial within a run.
long nextSerial = 1;

} // namespace

Identity MakeAuthority(const std::string& commonName) {
    Identity id;
    id.key = NewKey();
    id.cert = NewCert(id.key.get(), commonName, nextSerial++);
    X509_set_issuer_name(id.cert.get(), X509_get_subject_name(id.cert.get()));
    AddExtension(id.cert.get(), id.cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(id.cert.get(), id.cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // MakeServer's "keyid" extension reads this identifier from the issuer's certificate.
    AddExtension(id.cert.get(), id.cert.get(), NID_subject_key_identifier, "hash");
    if (!X509_sign(id.cert.get(), id.key.get(), EVP_sha256())) throw std::runtime_error("test authority not signed");
    return id;
}

Identity MakeServer(const Identity& issuer, const std::string& dnsName, bool withLoopbackAddress) {
    Identity id;
    id.key = NewKey();
    id.cert = NewCert(id.key.get(), dnsName, nextSerial++);
    X509_set_issuer_name(id.cert.get(), X509_get_subject_name(issuer.cert.get()));
    AddExtension(id.cert.get(), issuer.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(id.cert.get(), issuer.cert.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(id.cert.get(), issuer.cert.get(), NID_authority_key_identifier, "keyid");
    std::string names = "DNS:" + dnsName + (withLoopbackAddress ? ",IP:127.0.0.1" : "");
    AddExtension(id.cert.get(), issuer.cert.get(), NID_subject_alt_name, names.c_str());
    if (!X509_sign(id.cert.get(), issuer.key.get(), EVP_sha256())) throw std::runtime_error("test server not signed");
    return id;
}

void WritePem(const Identity& identity, const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    PEM_write_X509(f, identity.cert.get());
    std::fclose(f);
}

} // namespace af::test
