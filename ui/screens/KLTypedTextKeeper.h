#pragma once
// What a user typed into a form outlives the app's end: the text is kept in the current
// user's file cache under the form's key while the form is open and the app leaves the
// foreground (the system ends a backgrounded app without a word), and when the form sends it
// (a request may be cut off by the app's end). The form reads it back when it opens again,
// and drops it once its request is accepted or the user leaves the form on purpose. A request
// may be accepted after its form has gone: dropLater hands its reply what drops the text then.
//
// Main thread only. The keeper stops watching the app when it goes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"

class KLTypedTextKeeper : public NSObject {
public:
    // `text` reads what the form holds now.
    static std::shared_ptr<KLTypedTextKeeper> keeperWithKey(std::string key, std::function<std::string()> text);

    // The text kept under the key, if any.
    std::optional<std::string> keptText() const;
    // Keeps the form's text now; an empty text drops the key. False when it cannot be written.
    bool keep();
    void drop();
    // Drops the text kept under the key for the user of now, when called: it needs neither
    // the form nor this keeper to be there any more.
    std::function<void()> dropLater() const;

    const std::string& key() const { return key_; }

private:
    std::string key_;
    std::function<std::string()> text_;
    std::shared_ptr<NSObject> leavingForeground_;
};
