#pragma once
// The roads by which a user leaves a screen, for tests of what must go with it (a guide, a
// hint): the screen's own back arrow, the system back (Esc) and another screen pushed over it.
// Header-only: for the app's test programs.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/host/UIDriver.h"
#include "ui/screens/KLBaseController.h"

namespace kelotest {

struct LeavingRoad {
    const char* name;
    std::function<void()> leave;
};

// `backArrow` taps the screen's back arrow; `push` puts a screen over it as the test's stack does.
inline std::vector<LeavingRoad> leavingRoads(std::function<void()> backArrow, platform::UIDriver& ui,
                                             std::function<void(const UIViewControllerRef&)> push) {
    return {
        {"the back arrow", std::move(backArrow)},
        {"the system back (Esc)", [&ui] { EXPECT_TRUE(ui.back()); }},
        {"another screen pushed", [push = std::move(push)] {
             auto next = alloc<KLBaseController>();
             next->init();
             push(next);
         }},
    };
}

}  // namespace kelotest
