/*
 * Builds error texts: a description in the user info wins, then the installed provider's answer,
 * then a fixed sentence made from domain and code. The provider sits in one process-wide slot,
 * written and read under one mutex.
 */
#include "platform/foundation/base/NSError.h"

#include <mutex>

namespace {

std::mutex& providerMutex() {
    static std::mutex m;
    return m;
}

NSError::DescriptionProvider& provider() {
    static NSError::DescriptionProvider p;
    return p;
}

}  // namespace

std::shared_ptr<NSError> NSError::errorWithDomain(std::string domain, long code, const std::string& description) {
    return errorWithDomain(std::move(domain), code, ValueDictionary{{NSLocalizedDescriptionKey, Value(description)}});
}

void NSError::setDescriptionProvider(DescriptionProvider p) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

std::string NSError::localizedDescription() const {
    if (auto text = userInfo_[NSLocalizedDescriptionKey].stringValue()) return *text;
    DescriptionProvider p;
    {
        // Copies the provider under the lock but calls it after release, so a provider that calls
        // setDescriptionProvider itself does not deadlock.
        std::lock_guard lock(providerMutex());
        p = provider();
    }
    if (p) {
        if (auto text = p(*this)) return *text;
    }
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string NSError::description() const {
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() + "\"";
}
