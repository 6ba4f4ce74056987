#include "matching/KLBookOrderWraperController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLBookOrderWraperController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.property("selectedIndex", &Self::selectedIndex, &Self::setHallIndex);
}
KELO_CLASS(KLOrderHallPageController) {}

const std::vector<std::string>& KLBookOrderWraperController::segmentTitles() {
    static const std::vector<std::string> titles = {"同城", "城际", "景区", "捎货"};
    return titles;
}

void KLBookOrderWraperController::init() {
    KLSegementController::init();
    std::vector<UIViewControllerRef> pages;
    for (const std::string& title : segmentTitles()) {
        auto page = alloc<KLOrderHallPageController>();
        page->init();
        page->setTitle(title);
        pages.push_back(page);
    }
    setControllers(pages);
}

void KLBookOrderWraperController::setHallIndex(long index) {
    setSelectedIndex(index >= 0 && index < static_cast<long>(controllers().size()) ? index : 0);
}

void KLBookOrderWraperController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    setTitle("订单大厅");
}

void KLOrderHallPageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, 20, contentView()->bounds().size.width, 30));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1));
    label->setText(title() + "订单");
    contentView()->addSubview(label);
}
