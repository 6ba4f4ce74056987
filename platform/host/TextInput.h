#pragma once
// Typing into the app: the keyboard of the window and the driver's type() reach the first
// responder through a text input target. Each kind of responder that takes text (text fields,
// text views) has an adapter that makes one for it; a responder without one takes no typing.

#include <functional>
#include <memory>
#include <string>

class UIResponder;

namespace platform {

class TextInputTarget {
public:
    virtual ~TextInputTarget() = default;
    // Typed text; "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // An input method's composition so far (empty ends it without text).
    virtual void setMarkedText(const std::string& text) = 0;
    // The composition ends with this text in its place.
    virtual void commitMarkedText(const std::string& text) = 0;
};

using TextInputAdapter = std::function<std::shared_ptr<TextInputTarget>(const std::shared_ptr<UIResponder>& responder)>;

// An adapter with the same name is replaced.
void registerTextInputAdapter(const std::string& name, TextInputAdapter adapter);
void removeTextInputAdapter(const std::string& name);

// The target for a responder (the first responder when none is given); nullptr when it takes
// no text.
std::shared_ptr<TextInputTarget> textInputTarget(std::shared_ptr<UIResponder> responder = nullptr);

}  // namespace platform
