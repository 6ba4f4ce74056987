/*
 * Shows a title on the left and a time on the right of a 45 point row, with hairlines as
 * separators. The labels are created with the cell, their text arrives through
 * onWorkTimeWithleftLableAndTime, and layoutSubviews gives them their frames. The bottom line is
 * made at the first draw, while the top line is added only for type 1, which one particular title
 * selects.
 */
#include "profile/pages/KLWorkTimeCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLWorkTimeCell) {}

namespace {

constexpr CGFloat kWorkTimeInset = 15;
constexpr CGFloat kWorkTimeHairline = 0.5;

CGFloat workTimeScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

std::shared_ptr<UILabel> workTimeLabel(const UIViewRef& parent, NSTextAlignment alignment, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    parent->addSubview(label);
    return label;
}

}  // namespace

void KLWorkTimeCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setFrame(CGRectMake(0, 0, workTimeScreenWidth(), 45));
    leftLable_ = workTimeLabel(contentView(), NSTextAlignmentLeft, KLPalette::textMain());
    rightLable_ = workTimeLabel(contentView(), NSTextAlignmentRight, KLPalette::textSecondary());
}

void KLWorkTimeCell::addTopLineOnce(const UIViewRef& cell) {
    // The tag marks a line added earlier, so configuring a reused cell again does not stack a
    // second one.
    if (!cell || cell->viewWithTag(kTopLineTag)) return;
    auto line = alloc<UILabel>();
    line->initWithFrame(CGRectMake(0, 0, workTimeScreenWidth(), kWorkTimeHairline));
    line->setBackgroundColor(KLPalette::separator());
    line->setTag(kTopLineTag);
    cell->addSubview(line);
}

void KLWorkTimeCell::setType(int type) {
    // Other values leave the cell as it is.
    if (type == 1) addTopLineOnce(self<KLWorkTimeCell>());
}

void KLWorkTimeCell::onWorkTimeWithleftLableAndTime(const std::string& title, const std::string& time) {
    // The title text itself picks the row that gets the top line, so changing this wording at the
    // caller drops the line.
    if (title == "上班时间") setType(1);
    if (auto left = leftLable()) left->setText(title);
    if (auto right = rightLable()) right->setText(time);
}

void KLWorkTimeCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    // For a width of 375 each label is 180 wide. Without an accessory the left one spans 15 to 195
    // and the right one 180 to 360; their opposite alignments keep the texts at the outer edges.
    const CGFloat half = (bounds.size.width - kWorkTimeInset) / 2;
    if (auto left = leftLable()) left->setFrame(CGRectMake(kWorkTimeInset, 0, half, bounds.size.height));
    if (auto right = rightLable()) {
        // Clear of the disclosure indicator when there is one, else the row's inset.
        const CGFloat rightEdge = bounds.size.width - (accessoryType() == UITableViewCellAccessoryNone ? kWorkTimeInset : 8);
        right->setFrame(CGRectMake(rightEdge - half, 0, half, bounds.size.height));
    }
}

void KLWorkTimeCell::drawRect(const CGRect& rect) {
    UITableViewCell::drawRect(rect);
    // Drawing can happen many times, so the line is created once and afterwards only moved to the
    // current bottom edge, 44.5 for a 45 point row.
    if (!lines_) {
        lines_ = alloc<UIView>();
        lines_->initWithFrame(CGRectZero);
        lines_->setBackgroundColor(KLPalette::separator());
        contentView()->addSubview(lines_);
    }
    lines_->setFrame(CGRectMake(0, bounds().size.height - kWorkTimeHairline, workTimeScreenWidth(), kWorkTimeHairline));
}
