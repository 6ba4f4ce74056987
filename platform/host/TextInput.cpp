#include "platform/host/TextInput.h"

#include "platform/host/NamedProviders.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/text/KeyboardController.h"

namespace platform {

namespace {

using Adapters = NamedProviders<std::shared_ptr<TextInputTarget>, const std::shared_ptr<UIResponder>&>;

// The keys of the view layer's keyboard.
class KeyboardTarget : public TextInputTarget {
public:
    void insertText(const std::string& text) override {
        if (text == "\n") {
            keyboard()->pressReturn();
        } else {
            keyboard()->typeText(text);
        }
    }
    void paste(const std::string& text) override { keyboard()->paste(text); }
    void deleteBackward() override { keyboard()->deleteBackward(); }
    void setMarkedText(const std::string& text) override { keyboard()->setMarkedText(text); }
    void commitMarkedText(const std::string& text) override { keyboard()->commitMarkedText(text); }

private:
    static std::shared_ptr<KeyboardController> keyboard() { return KeyboardController::shared(); }
};

Adapters& adapters() {
    static Adapters list = [] {
        Adapters built;
        built.add("KeyboardController", [](const std::shared_ptr<UIResponder>& responder) -> std::shared_ptr<TextInputTarget> {
            if (KeyboardController::shared()->inputResponder() != responder) return nullptr;
            return std::make_shared<KeyboardTarget>();
        });
        return built;
    }();
    return list;
}

}  // namespace

void registerTextInputAdapter(const std::string& name, TextInputAdapter adapter) {
    adapters().add(name, std::move(adapter));
}

void removeTextInputAdapter(const std::string& name) { adapters().remove(name); }

std::shared_ptr<TextInputTarget> textInputTarget(std::shared_ptr<UIResponder> responder) {
    if (!responder) responder = UIResponder::currentFirstResponder();
    if (!responder) return nullptr;
    return adapters().first(responder);
}

}  // namespace platform
