/*
 * Keeps a named list of adapters that turn a responder into a text input target, and asks it about
 * the responder given or, without one, the current first responder.
 */
#include "platform/host/TextInput.h"

#include "platform/host/NamedProviders.h"
#include "platform/uikit/events/UIResponder.h"

namespace platform {

namespace {

NamedProviders<std::shared_ptr<TextInputTarget>, const std::shared_ptr<UIResponder>&>& adapters() {
    // Built on the first call, so an adapter can be registered during static initialization.
    static NamedProviders<std::shared_ptr<TextInputTarget>, const std::shared_ptr<UIResponder>&> list;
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
