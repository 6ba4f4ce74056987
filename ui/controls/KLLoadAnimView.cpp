/*
 * Builds a one-label footer and turns a status number into the label's text. init() makes the
 * label before it sets status 0, because setStatues() writes straight to the label for a known
 * status.
 */
#include "ui/controls/KLLoadAnimView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

KELO_CLASS(KLLoadAnimView) {}

namespace {

// Returns nullptr for a number without a text, which setStatues() takes as the sign to leave the
// label alone.
const char* loadAnimViewText(long statues) {
    switch (statues) {
        case 0: return "上拉开始加载...";
        case 1: return "松开立即加载";
        case 2: return "正在加载...";
        case 3: return "已经到底啦";
        default: return nullptr;
    }
}

}  // namespace

void KLLoadAnimView::init() {
    initWithFrame(CGRectZero);
    statusLabel_ = alloc<UILabel>();
    statusLabel_->initWithFrame(CGRectMake(0, 0, 200, 40));
    setStatues(0);
    addSubview(statusLabel_);
    statusLabel_->setTextAlignment(NSTextAlignmentCenter);
    statusLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    statusLabel_->setTextColor(UIColor::grayColor());
    cb::make(statusLabel_, [&](cb::Maker& m) { m.center().equalTo(self<UIView>()); });
}

void KLLoadAnimView::setStatues(long statues) {
    statues_ = statues;
    if (const char* text = loadAnimViewText(statues)) statusLabel_->setText(text);
}
