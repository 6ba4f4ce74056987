#pragma once
// Requests of the data-control layer: the channel messages the server keeps for the user
// (broadcasts, activity notices), which the messages tab reads, and the older home frame of a
// role, which nothing sends today.

inline constexpr const char* kMessageGetControlNotification = "channelMsgGet";
inline constexpr const char* kPassengerHomeFrameNotification = "passengerHome";
inline constexpr const char* kDriverHomeFrameNotification = "driverHome";

class MessageGetControl {
public:
    // With a current user, posts a server-only request of "V3/Channel/channelMsgGet" with the
    // common parameters, "cid" and "token" (nothing cached; the reply comes back under
    // kMessageGetControlNotification). Without one, nothing.
    static void channelMsgGetRequest();
    // With a current user: role 1 asks "V3/PassengerTrip/passengerHome" (reply PassengerHome,
    // notification "passengerHome"), role 2 "V3/DriverTrip/driverHome" (DriverHome,
    // "driverHome"), cache first with replies kept for 5 s under the GET form of the address
    // (the driver's with "cid" alone); any other role, or no user, sends nothing.
    static void HomeFrameInfoGetRequest(long role);
};
