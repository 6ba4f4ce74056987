#pragma once
// A view controller that writes every lifecycle, appearance and containment callback it gets
// into a shared log ("A.viewWillAppear", "B.didMove(nav)"), each with the virtual time, so
// tests compare whole sequences. Header-only: used by the test programs that link the
// controller layer.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/uikit/controllers/UIViewController.h"

namespace kelotest {

struct CallbackLog {
    struct Entry {
        std::string text;
        double at;
    };
    std::vector<Entry> entries;

    void add(std::string text) { entries.push_back({std::move(text), platform::VirtualClock::elapsed()}); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.text);
        return out;
    }
    // The texts logged at or after a time.
    std::vector<std::string> textsSince(double time) const {
        std::vector<std::string> out;
        for (const auto& e : entries) {
            if (e.at >= time) out.push_back(e.text);
        }
        return out;
    }
    void clear() { entries.clear(); }
};

class RecordingViewController : public UIViewController {
public:
    static std::shared_ptr<RecordingViewController> make(const std::string& name, std::shared_ptr<CallbackLog> log) {
        auto c = alloc<RecordingViewController>();
        c->init();
        c->setTitle(name);
        c->log = std::move(log);
        return c;
    }

    std::shared_ptr<CallbackLog> log;

    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool animated) override { record(animated ? "viewWillAppear(animated)" : "viewWillAppear"); }
    void viewDidAppear(bool animated) override { record(animated ? "viewDidAppear(animated)" : "viewDidAppear"); }
    void viewWillDisappear(bool animated) override {
        record(animated ? "viewWillDisappear(animated)" : "viewWillDisappear");
    }
    void viewDidDisappear(bool animated) override {
        record(animated ? "viewDidDisappear(animated)" : "viewDidDisappear");
    }
    void willMoveToParentViewController(const UIViewControllerRef& parent) override {
        record("willMove(" + nameOf(parent) + ")");
    }
    void didMoveToParentViewController(const UIViewControllerRef& parent) override {
        record("didMove(" + nameOf(parent) + ")");
    }
    void didReceiveMemoryWarning() override { record("didReceiveMemoryWarning"); }

    void record(const std::string& what) {
        if (log) log->add(title() + "." + what);
    }

private:
    static std::string nameOf(const UIViewControllerRef& c) {
        if (!c) return "nil";
        return c->title().empty() ? c->className() : c->title();
    }
};

}  // namespace kelotest
