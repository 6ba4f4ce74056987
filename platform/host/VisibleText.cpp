#include "platform/host/VisibleText.h"

#include "platform/host/NamedProviders.h"

namespace platform {

namespace {

NamedProviders<std::optional<std::string>, const UIView&>& providers() {
    static NamedProviders<std::optional<std::string>, const UIView&> list;
    return list;
}

}  // namespace

void registerVisibleTextProvider(const std::string& name, VisibleTextProvider provider) {
    providers().add(name, std::move(provider));
}

void removeVisibleTextProvider(const std::string& name) { providers().remove(name); }

std::optional<std::string> visibleTextOf(const UIView& view) {
    auto text = providers().first(view);
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace platform
