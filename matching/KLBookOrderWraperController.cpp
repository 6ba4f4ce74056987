#include "matching/KLBookOrderWraperController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLSegementControl.h"

KELO_CLASS(KLBookOrderWraperController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.property("selectedIndex", &Self::selectedIndex, &Self::setSelectedIndex);
}

const std::vector<std::string>& KLBookOrderWraperController::segmentTitles() {
    static const std::vector<std::string> titles = {"同城", "城际", "景区", "捎货"};
    return titles;
}

void KLBookOrderWraperController::setSelectedIndex(long index) {
    selectedIndex_ = index >= 0 && index < static_cast<long>(segmentTitles().size()) ? index : 0;
    if (segment_) segment_->setSelectedIndex(selectedIndex_);
    showPage();
}

void KLBookOrderWraperController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("订单大厅");
    const CGFloat width = contentView()->bounds().size.width;
    segment_ = alloc<KLSegementControl>();
    segment_->initWithFrame(CGRectMake(0, 0, width, 40));
    segment_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    segment_->setTitles(segmentTitles());
    segment_->setSelectedIndex(selectedIndex_);
    segment_->addTarget(self<NSObject>(), SEL("segmentChanged", &KLBookOrderWraperController::segmentChanged),
                        UIControlEventValueChanged);
    contentView()->addSubview(segment_);

    pageLabel_ = alloc<UILabel>();
    pageLabel_->initWithFrame(CGRectMake(0, 60, width, 30));
    pageLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    pageLabel_->setTextAlignment(NSTextAlignmentCenter);
    pageLabel_->setFont(UIFont::systemFontOfSize(14));
    pageLabel_->setTextColor(UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1));
    contentView()->addSubview(pageLabel_);
    showPage();
}

void KLBookOrderWraperController::segmentChanged() {
    if (segment_) setSelectedIndex(segment_->selectedIndex());
}

void KLBookOrderWraperController::showPage() {
    if (pageLabel_) pageLabel_->setText(segmentTitles()[static_cast<std::size_t>(selectedIndex_)] + "订单");
}
