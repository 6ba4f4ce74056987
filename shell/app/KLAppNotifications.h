#pragma once
// The notifications the app's delegate and its push handlers post for any screen to answer.

// The app became active again.
inline constexpr const char* kAppBackNotification = "notification_AppBack";
// A touch on the status bar (lists scroll to their top).
inline constexpr const char* kStatusBarTouchBeginNotification = "STATUSBAR_TOUCHBEGIN";
// A push said the channel messages changed ("sender" in its user info when the push named one).
inline constexpr const char* kChannelMessageFlagNotification = "CHANNEL_MESSAGE_FLAG";
// A chat message arrived for the chat on top.
inline constexpr const char* kDataMessageReceiveNotification = "DataMessageReceive";
