/*
 * Answers what text a view shows by asking one shared, ordered list of named providers, which is
 * built with the label provider already in it, so later registrations under new names are asked
 * after it.
 */
#include "platform/host/VisibleText.h"

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/host/NamedProviders.h"
#include "platform/uikit/controls/UILabel.h"

namespace platform {

namespace {

using Providers = NamedProviders<std::optional<std::string>, const UIView&>;

// The view layer's own text-showing views (buttons show theirs through a label).
void addBuiltIns(Providers& list) {
    list.add("UILabel", [](const UIView& view) -> std::optional<std::string> {
        auto label = dynamic_cast<const UILabel*>(&view);
        if (!label) return std::nullopt;
        auto text = label->attributedText();
        // A label without text still answers, with an empty string, which ends the search;
        // visibleTextOf then turns that into nullopt.
        return text ? text->string() : std::string();
    });
}

Providers& providers() {
    static Providers list = [] {
        Providers built;
        addBuiltIns(built);
        return built;
    }();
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
