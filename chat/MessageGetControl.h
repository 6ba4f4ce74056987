#pragma once
// The channel messages of the logged-in user ("V3/Channel/channelMsgGet"), fetched when a push
// says new ones wait. The messages tab completes what it does with them.

class MessageGetControl {
public:
    // Nothing while logged out, or while a fetch is under way.
    static void channelMsgGetRequest();
    static bool isFetching();
};
