/*
 * Builds and sizes a row of the reason list. The registered builder draws the cell in its unticked
 * state with an empty label; the table's data source fills in the text and swaps the tick image
 * through the outlets.
 */
#include "trip/riding/KLCancelReasonCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCancelReasonCell) {}

namespace {

// 375 x 44: the tick at the left, the reason beside it, a hairline at the foot.
[[maybe_unused]] const bool kCancelReasonNibRegistered = [] {
    platform::registerNib(KLCancelReasonCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLCancelReasonCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLCancelReasonCell::kRowHeight));
        cell->setBackgroundColor(UIColor::whiteColor());
        auto icon = alloc<UIImageView>();
        icon->initFromNib(CGRectMake(15, 13, 18, 18));
        icon->setImage(UIImage::imageNamed("b14_checkbox"));
        auto label = alloc<UILabel>();
        label->initFromNib(CGRectMake(45, 12, 315, 20));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(KLPalette::textMain());
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto line = alloc<UIView>();
        // Placed at 44 - 0.5 = 43.5, so the line ends exactly at the row's foot; the flexible top
        // margin holds it there if the row's height changes.
        line->initFromNib(CGRectMake(15, KLCancelReasonCell::kRowHeight - 0.5, 360, 0.5));
        line->setBackgroundColor(KLPalette::separator());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        cell->contentView()->addSubview(icon);
        cell->contentView()->addSubview(label);
        cell->contentView()->addSubview(line);
        // The cell's content view owns both subviews; the outlets only point at them.
        cell->setOutlets(icon, label);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLCancelReasonCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    // The layout is drawn 375 wide, so the cell takes the screen's width here and the flexible
    // label and line stretch with it.
    CGRect frame = this->frame();
    frame.size.width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(frame);
}
