#pragma once
// Accounts: check codes (SMS and upstream SMS), sign-up, login by password or check code,
// password reset and change, phone-number change.

namespace simserver {

struct ServerContext;

// Check-code purposes the client sends as "type".
enum CodeType : int {
    kCodeTypeBooking = 3,
    kCodeTypeLogin = 4,
    kCodeTypePassword = 5,
    kCodeTypePhoneChange = 6,
};

// The number the client's upstream SMS goes to.
inline constexpr const char* kUpstreamSmsNumber = "1069055512345";

void registerAccountRoutes(ServerContext& context);

}  // namespace simserver
