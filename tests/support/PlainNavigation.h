#pragma once
// The app's navigation controller over a plain base screen, for tests of widgets that need a
// screen and a navigation stack but not the app's tabs. Header-only: for the app's test
// programs.

#include <memory>

#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace kelotest {

inline std::shared_ptr<KLBaseNavigationController> makePlainNavigation() {
    auto first = alloc<KLBaseController>();
    first->init();
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(first);
    return navigation;
}

}  // namespace kelotest
