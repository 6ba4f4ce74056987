#pragma once
// The private chat partner's details when the opener gave no phone or a link named the
// partner: the friend store's record when it has an avatar (a gender of 0 reads as 1, at
// once), else the server's "V3/User/getUserSimpleInfo" for the user, applied only on code 0
// (the gender as it comes). Any other outcome applies nothing. The answer goes to `apply`,
// which holds the screen weakly.

#include <functional>
#include <string>

namespace ChatPartnerLookup {

using Apply = std::function<void(const std::string& avatar, const std::string& gender, const std::string& name,
                                 const std::string& phone)>;

void lookUp(const std::string& userCid, const std::string& otherCid, Apply apply);

}  // namespace ChatPartnerLookup
