/*
 * Builds a new bar at each call, taking its width from the key window at that moment.
 */
#include "ui/UINavigationBar+InputAccessory.h"

#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/view/UIWindow.h"

namespace UINavigationBar_InputAccessory {

std::shared_ptr<UINavigationBar> accessoryBar() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    // With no key window the width is 0, and the bar is still made.
    const CGFloat width = window ? window->bounds().size.width : 0;
    auto bar = alloc<UINavigationBar>();
    bar->initWithFrame(CGRectMake(0, 0, width, 45));
    auto item = alloc<UINavigationItem>();
    // Only the bar is returned, so the caller reaches this item through it.
    bar->pushNavigationItem(item, false);
    bar->setBarTintColor(UIColor::whiteColor());
    bar->setBackgroundColor(UIColor::whiteColor());
    bar->layer()->setShadowOpacity(0.4);
    bar->layer()->setShadowColor(UIColor::darkGrayColor()->CGColor());
    bar->layer()->setShadowRadius(0.5);
    // The negative height moves the shadow up, towards the content above the bar.
    bar->layer()->setShadowOffset(CGSizeMake(0, -1));
    return bar;
}

}  // namespace UINavigationBar_InputAccessory
