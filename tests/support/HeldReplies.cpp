/*
 * Scripts the process-wide transport so that chosen POST replies wait for their release while
 * other requests go to the peer. Both constructor and destructor reset that shared transport,
 * which drops rules set elsewhere, so two of these objects should not overlap.
 */
#include "tests/support/HeldReplies.h"

#include "tests/support/VirtualClockTest.h"

namespace kelotest {

namespace {

// Whether a form body holds the field exactly ("page=2", not "page=20").
bool formHolds(const std::string& body, const std::string& field) {
    // Compares whole pieces between ampersands: in "a=1&page=20" the second piece has 7 characters
    // and cannot equal "page=2". The <= lets an empty last piece be looked at too.
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t end = body.find('&', start);
        if (body.compare(start, (end == std::string::npos ? body.size() : end) - start, field) == 0 &&
            (end == std::string::npos ? body.size() : end) - start == field.size()) {
            return true;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

HeldReplies::HeldReplies(const std::string& peerBaseURL) {
    auto& net = *platform::ScriptedTransport::shared();
    net.reset();
    net.install();
    net.setPassThroughBase(peerBaseURL);
}

HeldReplies::~HeldReplies() { platform::ScriptedTransport::shared()->reset(); }

platform::ScriptedRule& HeldReplies::hold(const std::string& path, const std::string& body, std::optional<long> page) {
    auto& rule = platform::ScriptedTransport::shared()->on("POST", "*" + path + "*");
    rule.reply(200, body).header("Content-Type", "text/html").hold().times(1);
    if (page) {
        const std::string field = "page=" + std::to_string(*page);
        // The field is captured by value because the predicate runs after this call has returned.
        rule.whenBody([field](const NSData& form) { return formHolds(form.string(), field); });
    }
    return rule;
}

bool HeldReplies::land() { return runUntilLoadsLanded(); }

}  // namespace kelotest
