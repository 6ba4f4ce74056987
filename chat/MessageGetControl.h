#pragma once
// The request for the channel messages the server keeps for the user (broadcasts, activity
// notices), carried by the data-control layer; the messages tab reads the reply.

inline constexpr const char* kMessageGetControlNotification = "channelMsgGet";

class MessageGetControl {
public:
    // With a current user, posts a server-only request of "V3/Channel/channelMsgGet" with the
    // common parameters, "cid" and "token" (nothing cached; the reply comes back under
    // kMessageGetControlNotification). Without one, nothing.
    static void channelMsgGetRequest();
};
