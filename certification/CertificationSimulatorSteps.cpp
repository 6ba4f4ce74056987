// The simulation server's certification controls as `sim` steps of headless scripts (the
// control calls of tools/simserver/README.md, "Certification"):
//
//   sim certify PHONE approve|reject [PHOTO=REASON...]          decides the application under
//                                                                review (PHOTO: license,
//                                                                driverlicense, car)
//   sim certify PHONE replacement car|driverlicense approve|reject [REASON]
//   sim certify PHONE expire                                     asks for a new driver licence
//   sim documents PHONE KEY=VALUE...                             done once the stored documents
//                                                                match (state, license,
//                                                                driverlicense, car, invite,
//                                                                fast); asked again until then

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/text/PercentEncoding.h"
#include "shell/SimulatorSteps.h"

namespace {

using platform::DriverCommandResult;
using CertificationStepArguments = std::vector<std::string>;

// Kept without the leading "sim ", which the error texts and the registration add themselves.
constexpr const char* kCertifyUsage =
    "certify PHONE approve|reject [PHOTO=REASON...] | certify PHONE replacement car|driverlicense approve|reject [REASON] | "
    "certify PHONE expire";

// The stored key a `sim documents` name stands for.
const char* certificationDocumentKey(const std::string& name) {
    // A linear search is enough for six names. An unknown name gives null, which the caller turns
    // into a failure.
    static const std::pair<const char*, const char*> kKeys[] = {
        {"state", "allVerified"},       {"license", "havelicensephoto"}, {"driverlicense", "havedriverlicensephoto"},
        {"car", "havecarphoto"},        {"invite", "invite_code"},      {"fast", "driver_info_state"}};
    for (const auto& [shortName, key] : kKeys) {
        if (name == shortName) return key;
    }
    return nullptr;
}

// For calls whose reply body does not matter: success is a plain done, and a failed call passes on
// its error text.
DriverCommandResult certificationStepCall(const std::string& path, const Json& body) {
    std::string error;
    if (!SimulatorSteps::call(path, body, error)) return DriverCommandResult::failed(error);
    return DriverCommandResult::done();
}

// Checks only the shape of the command; the phone, the photo names and, for a replacement, the
// kind and decision are sent as typed.
DriverCommandResult certificationStepCertify(const CertificationStepArguments& a) {
    if (a.size() < 2) return DriverCommandResult::failed(std::string("usage: sim ") + kCertifyUsage);
    Json body = {{"phone", a[0]}};
    // With further arguments "expire" does not match here and ends in the usage message below, as
    // it is neither "approve" nor "reject".
    if (a[1] == "expire" && a.size() == 2) {
        body["expire"] = "driverlicense";
        return certificationStepCall("/__sim/certification", body);
    }
    if (a[1] == "replacement") {
        // Four arguments are phone, "replacement", kind and decision; a fifth is the reason. A
        // reason with spaces must therefore arrive as one argument.
        if (a.size() < 4 || a.size() > 5) return DriverCommandResult::failed(std::string("usage: sim ") + kCertifyUsage);
        body["replacement"] = a[2];
        body["decision"] = a[3];
        if (a.size() == 5) body["reason"] = a[4];
        return certificationStepCall("/__sim/certification", body);
    }
    if (a[1] != "approve" && a[1] != "reject") return DriverCommandResult::failed(std::string("usage: sim ") + kCertifyUsage);
    body["decision"] = a[1];
    Json reasons = Json::object();
    for (std::size_t i = 2; i < a.size(); ++i) {
        const auto eq = a[i].find('=');
        // An empty photo name is refused, but an empty reason is accepted.
        if (eq == std::string::npos || eq == 0) return DriverCommandResult::failed("sim certify expects PHOTO=REASON, not " + a[i]);
        // Splits at the first equals sign, so "car=a=b" gives the photo "car" the reason "a=b". A
        // photo named twice keeps the last reason.
        reasons[a[i].substr(0, eq)] = a[i].substr(eq + 1);
    }
    // Sent even when empty, as an object without entries.
    body["reasons"] = reasons;
    return certificationStepCall("/__sim/certification", body);
}

// Brings a stored value to the form a script would type: texts without quotes, 3 as "3", null as
// an empty text. Other values, such as true, come out as JSON.
std::string certificationStoredText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return value.is_null() ? std::string() : value.dump();
}

// A single call checks the pairs in order against one reply. A wrong value gives notYet, so the
// step is asked again, while a failed call or a malformed pair fails it at once.
DriverCommandResult certificationStepDocuments(const CertificationStepArguments& a) {
    if (a.size() < 2) return DriverCommandResult::failed("usage: sim documents PHONE KEY=VALUE...");
    std::string error;
    // The phone goes into the query and must be escaped, since a plus sign, for example, could
    // otherwise be read as a space.
    auto reply = SimulatorSteps::call("/__sim/certification?phone=" + platform::percentEscapedQueryValue(a[0]), std::nullopt, error);
    if (!reply) return DriverCommandResult::failed(error);
    const Json documents = reply->value("documents", Json::object());
    for (std::size_t i = 1; i < a.size(); ++i) {
        const auto eq = a[i].find('=');
        const char* key = eq == std::string::npos ? nullptr : certificationDocumentKey(a[i].substr(0, eq));
        if (!key) return DriverCommandResult::failed("sim documents expects state|license|driverlicense|car|invite|fast=VALUE, not " + a[i]);
        const std::string want = a[i].substr(eq + 1);
        // A key absent from the documents counts as "0", so "car=0" holds before anything is
        // stored. A key present with null is an empty text instead and matches "car=".
        const std::string stored = documents.contains(key) ? certificationStoredText(documents[key]) : std::string("0");
        if (stored != want) {
            return DriverCommandResult::notYet("the documents of " + a[0] + " have " + key + "=\"" + stored + "\", not \"" + want + "\"");
        }
    }
    // The whole document set becomes the result text of the step.
    return DriverCommandResult::done(documents.dump());
}

[[maybe_unused]] const bool kCertificationSimulatorStepsHooked = platform::registerBootHook("CertificationSimulatorSteps", 1, [] {
    // The command names carry a dot while scripts write "sim certify"; the functions receive the
    // arguments from PHONE on, so a[0] is the phone.
    platform::registerDriverCommand("sim.certify", std::string("sim ") + kCertifyUsage, certificationStepCertify);
    platform::registerDriverCommand("sim.documents", "sim documents PHONE KEY=VALUE...", certificationStepDocuments);
});

}  // namespace
