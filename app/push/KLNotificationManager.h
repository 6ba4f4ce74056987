#pragma once
// The push router: custom messages received while the app runs (handleRemote, typed by
// "extras"."pushInfoType"), notifications the user tapped (opneRemote, typed by element 1 of
// "e" split at ";") and local notifications (handleLocale, to the post publisher). Each type
// has a list of handlers, run in registration order; the four handlers are registered when
// the router is made. Main thread only.
//
// A payload is checked before any handler sees it:
//   - its texts are cleaned (ReceivedTexts), and the handlers get the cleaned payload;
//   - the ids it carries must have the forms the URL router takes: "pushId", "i" and "r" of
//     "extras" (received) and element 0 of "e", "i" and "r" (tapped) ids of digits
//     (KLURLHandler::isIdText), "sender" a user's id; an empty one is no id. A payload with
//     another form is dropped, with a log line;
//   - a custom message whose action counts or announces something, and that repeats one
//     received less than kRepeatWindow seconds before, is dropped: a push delivered twice acts
//     once. Repeats are the same type with the same ids:
//       109, 114, 321, 322, 323, 324, 325  a new order told to a driver   "pushId", "i", "r"
//       701, 702                           a friend's request or answer   "sender"
//     A message of these types without its "pushId" ("sender") is never taken for a repeat.
//     Other types mostly reload what they name, which a repeat does no harm; a chat message
//     (703) names no message, so two alike may be two messages.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NotificationHandler;
class UILocalNotification;

class KLNotificationManager : public NSObject {
public:
    using HandlerList = std::vector<std::shared_ptr<NotificationHandler>>;

    // The one router, its table filled when it is made.
    static std::shared_ptr<KLNotificationManager> defaultManager();

    void autoRegister();
    // Appends (a handler registered twice runs twice).
    void registerHandler(const std::shared_ptr<NotificationHandler>& handler, const std::string& type);
    // Removes every entry of the handler from the type's list.
    void unregisterHandler(const std::shared_ptr<NotificationHandler>& handler, const std::string& type);

    void handleRemote(const ValueDictionary& payload);
    void opneRemote(const ValueDictionary& payload);
    void handleLocale(const std::shared_ptr<UILocalNotification>& notification);

    const std::map<std::string, HandlerList>& handlerDic() const { return handlerDic_; }

    // What the router was handed lately, oldest first ("receive", "open", "local"), for
    // diagnostics and tests; the newest kHandledKept are kept.
    static constexpr std::size_t kHandledKept = 64;
    struct Handled {
        std::string kind;
        ValueDictionary payload;
    };
    const std::vector<Handled>& handled() const { return handled_; }

    // The type of a custom message ("extras"."pushInfoType" as "%@" writes it) and of a tapped
    // notification (element 1 of "e", untrimmed); nullopt when the payload has none.
    static std::optional<std::string> receivedType(const ValueDictionary& payload);
    static std::optional<std::string> openedType(const ValueDictionary& payload);

    static constexpr double kRepeatWindow = 600;
    static constexpr std::size_t kRecentKept = 256;

    // The first id of the payload that has no well-formed value (its key), or nullopt.
    static std::optional<std::string> malformedReceivedId(const ValueDictionary& payload);
    static std::optional<std::string> malformedOpenedId(const ValueDictionary& payload);

private:
    void note(const char* kind, const ValueDictionary& payload);
    // True when the message repeats a recent one; else it is remembered.
    bool isRepeat(const ValueDictionary& payload, const std::string& type);

    struct Received {
        std::string identity;
        double time;
    };
    std::map<std::string, HandlerList> handlerDic_;
    std::vector<Handled> handled_;
    std::vector<Received> recent_;
    bool registered_ = false;
};
