#pragma once
// Stand-ins for the host layer's tests: a view that shows a line of text and a responder that
// takes typing, each registered with the host (visible text, text input) while a
// HostDoubles object lives. Header-only: used by the test programs that link the host layer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/TextInput.h"
#include "platform/host/VisibleText.h"
#include "platform/uikit/view/UIView.h"

namespace kelotest {

// Shows `caption` as its visible text.
class CaptionView : public UIView {
public:
    std::string caption;
};

// Takes typing when first responder; `log` lists what reached it ("insert x", "delete",
// "mark x", "commit x") and `text` what it holds.
class TypingView : public UIView {
public:
    bool canBecomeFirstResponder() const override { return true; }
    std::string text;
    std::string marked;
    std::vector<std::string> log;
};

class HostDoubles {
public:
    HostDoubles() {
        platform::registerVisibleTextProvider("test.caption", [](const UIView& v) -> std::optional<std::string> {
            if (auto c = dynamic_cast<const CaptionView*>(&v)) return c->caption;
            return std::nullopt;
        });
        platform::registerTextInputAdapter(
            "test.typing", [](const std::shared_ptr<UIResponder>& r) -> std::shared_ptr<platform::TextInputTarget> {
                if (auto v = std::dynamic_pointer_cast<TypingView>(r)) return std::make_shared<Input>(v);
                return nullptr;
            });
    }
    ~HostDoubles() {
        platform::removeVisibleTextProvider("test.caption");
        platform::removeTextInputAdapter("test.typing");
    }
    HostDoubles(const HostDoubles&) = delete;
    HostDoubles& operator=(const HostDoubles&) = delete;

private:
    class Input : public platform::TextInputTarget {
    public:
        explicit Input(std::shared_ptr<TypingView> v) : view_(std::move(v)) {}
        void insertText(const std::string& t) override {
            view_->text += t;
            view_->log.push_back("insert " + t);
        }
        void deleteBackward() override {
            if (!view_->text.empty()) view_->text.pop_back();
            view_->log.push_back("delete");
        }
        void setMarkedText(const std::string& t) override {
            view_->marked = t;
            view_->log.push_back("mark " + t);
        }
        void commitMarkedText(const std::string& t) override {
            view_->marked.clear();
            view_->text += t;
            view_->log.push_back("commit " + t);
        }

    private:
        std::shared_ptr<TypingView> view_;
    };
};

}  // namespace kelotest
