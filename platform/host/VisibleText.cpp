#include "platform/host/VisibleText.h"

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/host/NamedProviders.h"
#include "platform/uikit/controllers/BarItemButton.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/text/UITextView.h"

namespace platform {

namespace {

using Providers = NamedProviders<std::optional<std::string>, const UIView&>;

// A provider for one class.
template <class View>
void addFor(Providers& list, const char* name, std::function<std::string(const View&)> text) {
    list.add(name, [text = std::move(text)](const UIView& view) -> std::optional<std::string> {
        if (auto v = dynamic_cast<const View*>(&view)) return text(*v);
        return std::nullopt;
    });
}

// The view layer's own text-showing views (buttons, table cells and picker rows show theirs
// through labels).
void addBuiltIns(Providers& list) {
    addFor<UILabel>(list, "UILabel", [](const UILabel& label) {
        auto text = label.attributedText();
        return text ? text->string() : std::string();
    });
    // A field shows its text (bullets when secure), else its placeholder.
    addFor<UITextField>(list, "UITextField", [](const UITextField& field) {
        return field.hasText() ? field.displayedText() : field.placeholder();
    });
    addFor<UITextView>(list, "UITextView", [](const UITextView& view) { return view.text(); });
    addFor<UINavigationBar>(list, "UINavigationBar", [](const UINavigationBar& bar) { return bar.displayedTitle(); });
    addFor<BarItemButton>(list, "BarItemButton", [](const BarItemButton& button) { return button.title(); });
    // A tab's button shows its item's title.
    list.add("UITabBar.button", [](const UIView& view) -> std::optional<std::string> {
        auto bar = std::dynamic_pointer_cast<UITabBar>(view.superview());
        if (!bar) return std::nullopt;
        for (const auto& item : bar->items()) {
            if (bar->viewForItem(item).get() == &view) return item->title();
        }
        return std::nullopt;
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
