#pragma once
// Throwaway TLS keys and certificates for 127.0.0.1, made in memory with OpenSSL for one test
// (nothing is written to disk or committed).

#include <memory>
#include <string>

struct evp_pkey_st;
struct x509_st;

namespace kelotest {

class TlsIdentity {
public:
    // A root that can sign peer certificates.
    static TlsIdentity certificateAuthority();
    // A certificate for 127.0.0.1 and localhost signed by its own key (no one trusts it).
    static TlsIdentity selfSigned();
    // A certificate for 127.0.0.1 and localhost signed by `authority`.
    static TlsIdentity signedBy(const TlsIdentity& authority);

    evp_pkey_st* key() const { return key_.get(); }
    x509_st* certificate() const { return certificate_.get(); }
    std::string certificatePEM() const;

private:
    TlsIdentity() = default;
    std::shared_ptr<evp_pkey_st> key_;
    std::shared_ptr<x509_st> certificate_;
};

}  // namespace kelotest
