// The appearance-callback contract across every kind of transition, animated and not: the
// will-callbacks in the turn of the request, the did-callbacks (then a completion) when the
// transition ends, nothing in between.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "tests/support/RecordingViewController.h"
#include "tests/support/UIKitTest.h"

namespace {

using kelotest::CallbackLog;
using kelotest::RecordingViewController;
using Strings = std::vector<std::string>;
using Screen = std::shared_ptr<RecordingViewController>;

// What a case starts from: a navigation controller on screen holding A, with B made (and, for
// pops and dismissals, already pushed or presented), inside tabs whose other tab is T.
struct Stage {
    // The three screens and the completions share this log, so entries from different controllers
    // keep their relative order.
    std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
    Screen a, b, t;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UITabBarController> tabs;
    std::function<void()> completion() {
        return [log = log] { log->add("completion"); };
    }
};

// One row of the table, run first with animated false and then with true. A null prepare is
// skipped, which suits rows that start from A alone on screen.
struct AppearanceCase {
    std::string name;
    std::function<void(Stage&, bool animated)> prepare;  // before the log is cleared
    std::function<void(Stage&, bool animated)> act;
    Strings will;  // in the turn of act
    Strings did;   // when the transition ends
    // When false, both passes expect will and did in one instant, with the callbacks flagged as
    // not animated.
    bool animates = true;  // whether the animated form takes the transition's time
};

// Appearance callbacks and completions only, with "(animated)" dropped: the table then reads
// the same for both forms, which are checked for the flag separately.
Strings appearanceOnly(const std::vector<CallbackLog::Entry>& entries, double from, double to, bool animated,
                       bool* flagsRight) {
    Strings out;
    for (const auto& e : entries) {
        // Both bounds are inclusive, so passing the same time for from and to picks out what was
        // logged at exactly that instant.
        if (e.at < from || e.at > to) continue;
        std::string text = e.text;
        // Both spellings are needed: the search is case sensitive, and viewWillDisappear holds
        // "appear" in lower case, so looking for "Appear" alone would miss it.
        const bool appearance = text.find("Appear") != std::string::npos || text.find("Disappear") != std::string::npos;
        if (!appearance && text != "completion") continue;
        const auto mark = text.find("(animated)");
        // The flag is cleared here but not set, so the caller makes it true once and a mismatch
        // found in one call survives the next. Completions carry no flag and are left out of this
        // check.
        if (appearance && (mark != std::string::npos) != animated) *flagsRight = false;
        if (mark != std::string::npos) text.erase(mark);
        out.push_back(text);
    }
    return out;
}

class AppearanceContract : public kelotest::UIKitTest, public ::testing::WithParamInterface<AppearanceCase> {
protected:
    // Leaves A showing inside the selected first tab, with T waiting at index 1 and B made but
    // unused. Callbacks from this set-up land in the same log, which is why the test clears it
    // before acting.
    Stage stage() {
        Stage s;
        s.a = RecordingViewController::make("A", s.log);
        s.b = RecordingViewController::make("B", s.log);
        s.t = RecordingViewController::make("T", s.log);
        s.nav = alloc<UINavigationController>();
        s.nav->initWithRootViewController(s.a);
        s.nav->setTitle("N");
        s.tabs = alloc<UITabBarController>();
        s.tabs->init();
        s.tabs->setViewControllers({s.nav, s.t});
        window->setRootViewController(s.tabs);
        commit();
        return s;
    }
};

TEST_P(AppearanceContract, WillNowDidWhenTheTransitionEnds) {
    const AppearanceCase& c = GetParam();
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        Stage s = stage();
        if (c.prepare) c.prepare(s, animated);
        runUntilIdle();
        // In the animated pass a prepare such as push is animated too. Its transition has to run
        // out before the clear, or its did-callbacks would be counted among those of act.
        advance(1);
        s.log->clear();
        const double start = elapsed();
        c.act(s, animated);
        // Equals start when nothing animates, which skips the block below and shrinks the window
        // of the full check to a single instant: will and did must then both come in the turn of
        // the request.
        const double end = start + (animated && c.animates ? platform::kControllerTransitionDuration : 0);
        bool flagsRight = true;
        if (end > start) {
            EXPECT_EQ(appearanceOnly(s.log->entries, start, start, animated, &flagsRight), c.will);
            // Stops just short of the end, where a did-callback sent early would already be in the
            // log; the last hundredth then completes the transition.
            advance(end - start - 0.01);
            EXPECT_EQ(appearanceOnly(s.log->entries, start, end, animated, &flagsRight), c.will) << "nothing between";
            advance(0.01);
        }
        Strings all = c.will;
        all.insert(all.end(), c.did.begin(), c.did.end());
        EXPECT_EQ(appearanceOnly(s.log->entries, start, end, animated && c.animates, &flagsRight), all);
        EXPECT_TRUE(flagsRight) << "the animated flag of the callbacks";
        advance(1);
        EXPECT_EQ(appearanceOnly(s.log->entries, start, elapsed(), animated && c.animates, &flagsRight), all)
            << "nothing afterwards";
        window->setRootViewController(nullptr);
    }
}

// push and present are the act of their own rows and the prepare of the reverse ones. The
// completion that present logs as a preparation goes with the clear, so Dismiss sees just its own.
// SetViewControllersSameTop expects no callbacks, since B is on top before and after and A leaves
// from beneath it.
std::vector<AppearanceCase> cases() {
    auto push = [](Stage& s, bool animated) { s.nav->pushViewController(s.b, animated); };
    auto present = [](Stage& s, bool animated) { s.tabs->presentViewController(s.b, animated, s.completion()); };
    return {
        {"Push", nullptr, push, {"A.viewWillDisappear", "B.viewWillAppear"}, {"A.viewDidDisappear", "B.viewDidAppear"}},
        {"Pop", push, [](Stage& s, bool animated) { s.nav->popViewControllerAnimated(animated); },
         {"B.viewWillDisappear", "A.viewWillAppear"}, {"B.viewDidDisappear", "A.viewDidAppear"}},
        {"PopToRoot", push, [](Stage& s, bool animated) { s.nav->popToRootViewControllerAnimated(animated); },
         {"B.viewWillDisappear", "A.viewWillAppear"}, {"B.viewDidDisappear", "A.viewDidAppear"}},
        {"SetViewControllersNewTop", nullptr,
         [](Stage& s, bool animated) { s.nav->setViewControllers({s.a, s.b}, animated); },
         {"A.viewWillDisappear", "B.viewWillAppear"}, {"A.viewDidDisappear", "B.viewDidAppear"}},
        {"SetViewControllersSameTop", push,
         [](Stage& s, bool animated) { s.nav->setViewControllers({s.b}, animated); }, {}, {}},
        {"Present", nullptr, present,
         {"A.viewWillDisappear", "B.viewWillAppear"},
         {"A.viewDidDisappear", "B.viewDidAppear", "completion"}},
        {"Dismiss", present,
         [](Stage& s, bool animated) { s.b->dismissViewControllerAnimated(animated, s.completion()); },
         {"B.viewWillDisappear", "A.viewWillAppear"},
         {"B.viewDidDisappear", "A.viewDidAppear", "completion"}},
        {"TabSwitch", nullptr, [](Stage& s, bool) { s.tabs->setSelectedIndex(1); },
         {"A.viewWillDisappear", "T.viewWillAppear"},
         {"A.viewDidDisappear", "T.viewDidAppear"}, false},
        {"ChildAdded", nullptr,
         [](Stage& s, bool) {
             s.a->addChildViewController(s.b);
             s.a->view()->addSubview(s.b->view());
             s.b->didMoveToParentViewController(s.a);
         },
         {"B.viewWillAppear"}, {"B.viewDidAppear"}, false},
        {"ChildRemoved",
         [](Stage& s, bool) {
             s.a->addChildViewController(s.b);
             s.a->view()->addSubview(s.b->view());
             s.b->didMoveToParentViewController(s.a);
         },
         [](Stage& s, bool) {
             // Undoes prepare in the opposite order: B is told first, its view leaves while B is
             // still a child, and the parent link goes last.
             s.b->willMoveToParentViewController(nullptr);
             s.b->view()->removeFromSuperview();
             s.b->removeFromParentViewController();
         },
         {"B.viewWillDisappear"}, {"B.viewDidDisappear"}, false},
    };
}

// Each row's name becomes part of a test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Transitions, AppearanceContract, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
