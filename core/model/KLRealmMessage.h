#pragma once
// One private notice of the operator, kept in the user's object database when its push
// arrives (by the badge model); a higher ID is a newer notice.

#include <memory>
#include <string>

#include "core/store/KLRealmObject.h"
#include "platform/foundation/values/NSDate.h"

class KLRealmMessage : public KLRealmObject {
    RLM_OBJECT(KLRealmMessage)

    std::string title() const { return get<std::string>("title"); }
    void setTitle(const std::string& text) { setValue("title", text); }
    std::string content() const { return get<std::string>("content"); }
    void setContent(const std::string& text) { setValue("content", text); }
    std::string link() const { return get<std::string>("link"); }
    void setLink(const std::string& text) { setValue("link", text); }
    NSDate date() const { return get<NSDate>("date"); }
    void setDate(const NSDate& when) { setValue("date", Value(when)); }
    std::string iconURL() const { return get<std::string>("iconURL"); }
    void setIconURL(const std::string& text) { setValue("iconURL", text); }
};
