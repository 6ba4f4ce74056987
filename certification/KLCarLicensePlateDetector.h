#pragma once
// Car plate checks: a whole plate (one of the 36 province abbreviations, a letter, five letters
// or digits) and the five-character tail typed after a prefix chosen from the picker.

#include <string_view>
#include <vector>

class KLCarLicensePlateDetector {
public:
    // The 36 abbreviations a whole plate may begin with: the picker's 31 and 黔, 滇, 港, 澳, 台.
    static const std::vector<const char*>& provinces();

    static bool checkLicense(std::string_view plate);
    // Exactly five letters, digits or underscores.
    static bool checkLicenseWithoutProvinceCity(std::string_view tail);
};
