#pragma once
// The private chat partner's details when the opener gave no phone or a link named the
// partner: the friend store's record when it has an avatar (a gender of 0 reads as 1, at
// once), else the server's "V3/User/getUserSimpleInfo" for the user, applied only on code 0
// (the gender as it comes). Any other outcome applies nothing. The answer goes to `apply`,
// which holds the screen weakly.
//
// One request per partner at a time: while one is out, no other is sent for that partner.
// After a failure (a transport error, any other code, a reply without the user) a list's
// showing asks again only once a pause has passed, longer after each failure in a row
// (pauseAfter); the chat screen, opened by the user, asks at once. The record of what is out
// and what failed belongs to the login session: a new session starts without one, and a reply
// to an earlier session applies nothing.

#include <functional>
#include <string>

namespace ChatPartnerLookup {

using Apply = std::function<void(const std::string& avatar, const std::string& gender, const std::string& name,
                                 const std::string& phone)>;

// For the chat screen: asks at once, unless a request for the partner is out, whose answer
// then goes to `apply` too.
void lookUp(const std::string& userCid, const std::string& otherCid, Apply apply);
// For a list's showing: asks unless a request for the partner is out (its own asker applies
// the answer) or the pause after the last failure has not passed.
void lookUpWhenDue(const std::string& userCid, const std::string& otherCid, Apply apply);

// Seconds a showing waits after the partner's `failures`-th failure in a row: 5, 20, then a
// minute from the third on.
double pauseAfter(int failures);

}  // namespace ChatPartnerLookup
