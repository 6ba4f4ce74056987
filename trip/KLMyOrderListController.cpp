/*
 * Builds two half-width tab buttons and keeps the chosen one orange and the other grey. A tap and
 * the selectedIndex property both go through setSelectedIndex, which stores the index and
 * repaints. An index set before the view loads is kept and painted at the end of viewDidLoad.
 */
#include "trip/KLMyOrderListController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"

KELO_CLASS(KLMyOrderListController) {
    cls.property("role", &Self::role, &Self::setRole);
    cls.property("selectedIndex", &Self::selectedIndex, &Self::setSelectedIndex);
}

void KLMyOrderListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("我的订单");
    const CGFloat width = contentView()->bounds().size.width;
    const char* titles[] = {"待处理", "已完成"};
    for (int i = 0; i < 2; ++i) {
        auto tab = UIButton::buttonWithType(UIButtonTypeCustom);
        // At a width of 375 the tabs are 187.5 wide and start at 0 and 187.5.
        tab->setFrame(CGRectMake(i * width / 2, 0, width / 2, 45));
        tab->setTitle(titles[i], UIControlStateNormal);
        tab->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        tab->setBackgroundColor(UIColor::whiteColor());
        // The tag carries the tab's index to tabTapped, so it must match the position in tabs_.
        tab->setTag(i);
        tab->addTarget(self<NSObject>(), SEL("tabTapped", &KLMyOrderListController::tabTapped), UIControlEventTouchUpInside);
        contentView()->addSubview(tab);
        tabs_.push_back(tab);
    }
    showTabs();
}

void KLMyOrderListController::setSelectedIndex(long index) {
    // Values other than 1 fall back to the first tab: 5 and -1 both give 0.
    selectedIndex_ = index == 1 ? 1 : 0;
    if (!tabs_.empty()) showTabs();
}

void KLMyOrderListController::showTabs() {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const bool chosen = static_cast<long>(i) == selectedIndex_;
        // Both colours are set on each pass, so the tab chosen before loses its orange.
        tabs_[i]->setTitleColor(chosen ? UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1)
                                       : UIColor::colorWithRed(102.0 / 255, 102.0 / 255, 102.0 / 255, 1),
                                UIControlStateNormal);
    }
}

void KLMyOrderListController::tabTapped(const std::shared_ptr<NSObject>& sender) {
    if (auto button = std::dynamic_pointer_cast<UIButton>(sender)) setSelectedIndex(button->tag());
}
