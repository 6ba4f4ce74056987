/*
 * Makes P-256 keys and X.509 certificates through OpenSSL for the three kinds of identity. The
 * factories generate a new key and pass it to makeCertificate, which fills in the fields, adds
 * extensions for a root or a server, and signs last. Self-signed kinds pass their own key as
 * issuer key and no issuer; signedBy passes the authority's certificate and key. Key or signing
 * failures throw.
 */
#include "tests/support/TlsIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>

namespace kelotest {
namespace {

// The shared pointer carries the OpenSSL free function, so copies of an identity share one key.
std::shared_ptr<EVP_PKEY> newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("EC key generation failed");
    return {key, EVP_PKEY_free};
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("bad certificate extension");
    // X509_add_ext stores a copy, appended at the end for -1, so the extension made here must
    // still be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `subjectKey`, signed by `issuerKey` (the issuer's name from `issuer`, or
// the subject's own when self-signed).
std::shared_ptr<X509> makeCertificate(const char* commonName, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey,
                                      bool authority) {
    // Gives certificates of one process distinct serial numbers, even across threads.
    static std::atomic<long> serial{1};
    X509* cert = X509_new();
    std::shared_ptr<X509> owned(cert, X509_free);
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Valid from an hour ago, which tolerates a slightly slow clock, until a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, subjectKey);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* issuerCert = issuer ? issuer : cert;
    if (authority) {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        // The hash is computed from the certificate's public key, so the key must be set before
        // this.
        addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        // Clients match the address they dialled against these names, so a peer reached by another
        // name fails the host check.
        addExtension(cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
    }
    // The signature covers the fields and extensions, so later changes would invalidate it.
    if (!X509_sign(cert, issuerKey, EVP_sha256())) throw std::runtime_error("certificate signing failed");
    return owned;
}

}  // namespace

TlsIdentity TlsIdentity::certificateAuthority() {
    TlsIdentity id;
    id.key_ = newKey();
    id.certificate_ = makeCertificate("Kelo Test Root", id.key_.get(), nullptr, id.key_.get(), true);
    return id;
}

TlsIdentity TlsIdentity::selfSigned() {
    TlsIdentity id;
    id.key_ = newKey();
    id.certificate_ = makeCertificate("127.0.0.1", id.key_.get(), nullptr, id.key_.get(), false);
    return id;
}

TlsIdentity TlsIdentity::signedBy(const TlsIdentity& authority) {
    TlsIdentity id;
    id.key_ = newKey();
    id.certificate_ =
        makeCertificate("127.0.0.1", id.key_.get(), authority.certificate(), authority.key(), false);
    return id;
}

std::string TlsIdentity::certificatePEM() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate_.get());
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    // The data pointer belongs to the BIO, so the text is copied out before the BIO is freed.
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

}  // namespace kelotest
