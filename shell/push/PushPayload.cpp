/*
 * Turns loosely typed payload values into text, list parts and a type number, and brings the app
 * to a landing screen. The reading functions keep no state and report unusable input through an
 * empty result. Landing finds the key window's root navigation, clears it and then pushes.
 */
#include "shell/push/PushPayload.h"

#include "core/util/NSDictionary+Nullable.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/view/UIWindow.h"

namespace KLPushPayload {

std::optional<std::string> text(const Value& value) {
    if (value.isNothing() || value.dictionary() || value.array()) return std::nullopt;
    if (value.isString()) {
        if (value.string()->empty()) return std::nullopt;
        return *value.string();
    }
    auto written = value.stringValue();
    if (!written || written->empty()) return std::nullopt;
    return written;
}

std::vector<std::string> splitE(const Value& e) {
    std::vector<std::string> parts;
    std::optional<std::string> whole;
    if (e.isString()) {
        // An empty string still counts as text here and gives one empty part, whereas an absent
        // value gives none.
        whole = *e.string();
    } else if (e.isNumber()) {
        whole = e.stringValue();
    }
    if (!whole) return parts;
    std::size_t start = 0;
    // The part after the last ";" is added before the loop ends, so "a;;b;" gives "a", "", "b" and
    // "".
    while (true) {
        const std::size_t end = whole->find(';', start);
        parts.push_back(whole->substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

int typeValue(const std::string& type) { return Value(type).intValue(); }

std::shared_ptr<UINavigationController> rootNavigation() {
    auto window = UIWindow::keyWindow();
    if (!window) return nullptr;
    return std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
}

bool clearNavigation() {
    auto navigation = rootNavigation();
    if (!navigation) return false;
    navigation->popToRootViewControllerAnimated(false);
    if (navigation->presentedViewController()) navigation->dismissViewControllerAnimated(false, nullptr);
    return true;
}

void land(const std::shared_ptr<UIViewController>& screen) {
    // The screen is checked first, so a null one leaves the current navigation untouched.
    if (!screen || !clearNavigation()) return;
    rootNavigation()->pushViewController(screen, true);
}

}  // namespace KLPushPayload
