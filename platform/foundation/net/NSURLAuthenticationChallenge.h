/*
 * Carries a trust question from a connection to its delegate and the answer back. The challenge
 * owns the protection space, which refers to the server's trust, and a credential is built around
 * that same trust object. The delegate reads the space, then calls one of the sender's four
 * methods with the challenge, which tells the sender which question is being answered.
 */
#pragma once
// The server-trust question of a TLS connection: the protection space (host, port, method and
// the server's trust), the credential made for that trust, and the sender that takes the answer.
// Only servers that passed verification are ever asked about.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

// Stored in the protection space as a std::string, so comparing it there compares the text, not
// the array's address.
inline constexpr const char NSURLAuthenticationMethodServerTrust[] = "NSURLAuthenticationMethodServerTrust";
inline constexpr const char NSURLAuthenticationMethodDefault[] = "NSURLAuthenticationMethodDefault";

// The trust of a verified server (its host and port).
class SecTrust : public NSObject {
public:
    // Keeps just the host and port, with no certificate, so a holder can tell which server was
    // meant but has nothing to evaluate again.
    SecTrust(std::string host, int port) : host_(std::move(host)), port_(port) {}
    const std::string& host() const { return host_; }
    int port() const { return port_; }

private:
    std::string host_;
    int port_;
};
using SecTrustRef = std::shared_ptr<SecTrust>;

class NSURLProtectionSpace : public NSObject {
public:
    NSURLProtectionSpace(std::string host, int port, std::string protocol, std::string authenticationMethod,
                         SecTrustRef serverTrust);
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& protocol() const { return protocol_; }
    const std::string& authenticationMethod() const { return authenticationMethod_; }
    const SecTrustRef& serverTrust() const { return serverTrust_; }

private:
    std::string host_;
    int port_;
    std::string protocol_;
    std::string authenticationMethod_;
    SecTrustRef serverTrust_;
};

class NSURLCredential : public NSObject {
public:
    static std::shared_ptr<NSURLCredential> credentialForTrust(const SecTrustRef& trust);
    const SecTrustRef& trust() const { return trust_; }
    explicit NSURLCredential(SecTrustRef trust) : trust_(std::move(trust)) {}

private:
    SecTrustRef trust_;
};

// Declared ahead because the sender's methods take a challenge while the challenge in turn refers
// to a sender.
class NSURLAuthenticationChallenge;

class NSURLAuthenticationChallengeSender {
public:
    virtual ~NSURLAuthenticationChallengeSender() = default;
    virtual void useCredentialForAuthenticationChallenge(const std::shared_ptr<NSURLCredential>& credential,
                                                         const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) = 0;
    virtual void continueWithoutCredentialForAuthenticationChallenge(
        const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) = 0;
    virtual void cancelAuthenticationChallenge(const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) = 0;
    virtual void performDefaultHandlingForAuthenticationChallenge(
        const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) = 0;
};

class NSURLAuthenticationChallenge : public NSObject {
public:
    NSURLAuthenticationChallenge(std::shared_ptr<NSURLProtectionSpace> space,
                                 std::weak_ptr<NSURLAuthenticationChallengeSender> sender)
        : space_(std::move(space)), sender_(std::move(sender)) {}
    const std::shared_ptr<NSURLProtectionSpace>& protectionSpace() const { return space_; }
    // nullptr once the connection is gone.
    std::shared_ptr<NSURLAuthenticationChallengeSender> sender() const { return sender_.lock(); }
    // Constant 0: NSURLConnection asks at most once per connection, so there is no earlier attempt
    // to count.
    long previousFailureCount() const { return 0; }

private:
    std::shared_ptr<NSURLProtectionSpace> space_;
    // Weak because NSURLConnection, itself the sender, holds its open challenge; a strong
    // reference back would keep both alive forever.
    std::weak_ptr<NSURLAuthenticationChallengeSender> sender_;
};
