#pragma once
// The push router: custom messages received while the app runs (handleRemote, typed by
// "extras"."pushInfoType"), notifications the user tapped (opneRemote, typed by element 1 of
// "e" split at ";") and local notifications (handleLocale, to the post publisher). Each type
// has a list of handlers, run in registration order; the four handlers are registered when
// the router is made. Main thread only.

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

private:
    void note(const char* kind, const ValueDictionary& payload);

    std::map<std::string, HandlerList> handlerDic_;
    std::vector<Handled> handled_;
    bool registered_ = false;
};
