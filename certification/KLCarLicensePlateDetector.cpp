/*
 * Decides whether a text has the shape of a car plate, by a pattern match and, for a whole plate,
 * a lookup of its first character among the province abbreviations.
 */
#include "certification/KLCarLicensePlateDetector.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "certification/KLCarNoPicker.h"
#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/foundation/text/NSString.h"

const std::vector<const char*>& KLCarLicensePlateDetector::provinces() {
    // Built once from a copy, so the five extra abbreviations do not turn up as rows in the
    // picker, which shows its own list.
    static const std::vector<const char*> all = [] {
        std::vector<const char*> list = KLCarNoPicker::provinces();
        for (const char* extra : {"黔", "滇", "港", "澳", "台"}) list.push_back(extra);
        return list;
    }();
    return all;
}

bool KLCarLicensePlateDetector::checkLicense(std::string_view plate) {
    if (!platform::textMatchesPattern(plate, "[一-鿿][a-zA-Z][0-9a-zA-Z]{5}")) return false;
    const std::string first = NSString::substringToIndex(plate, 1);
    const auto& all = provinces();
    // first is a std::string, so == compares the characters and not the addresses of the literals.
    return std::any_of(all.begin(), all.end(), [&](const char* p) { return first == p; });
}

bool KLCarLicensePlateDetector::checkLicenseWithoutProvinceCity(std::string_view tail) {
    return platform::textMatchesPattern(tail, "^[A-Za-z_0-9]{5}$");
}
