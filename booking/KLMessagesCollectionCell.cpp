/*
 * Draws one phrase in a bordered chip and computes the size that chip needs. The size is computed
 * statically, before a cell exists, so its font and margins must match those used for the label
 * here.
 */
#include "booking/KLMessagesCollectionCell.h"

#include <cfloat>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLMessagesCollectionCell) {}

void KLMessagesCollectionCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    contentView()->setBackgroundColor(UIColor::whiteColor());
    contentView()->layer()->setBorderWidth(1);
    contentView()->layer()->setBorderColor(KLPalette::separator()->CGColor());
    contentView()->layer()->setCornerRadius(4);
    contentView()->setClipsToBounds(true);
    contentLabel_ = alloc<UILabel>();
    contentLabel_->initWithFrame(CGRectMake(8, 5, 0, 0));
    contentLabel_->setFont(UIFont::systemFontOfSize(kFontSize));
    contentLabel_->setTextColor(KLPalette::rgb(132, 132, 132));
    contentView()->addSubview(contentLabel_);
}

void KLMessagesCollectionCell::configWithMsg(const std::string& msg) {
    contentLabel_->setText(msg);
    setNeedsLayout();
}

CGSize KLMessagesCollectionCell::sizeWithMsg(const std::string& msg) {
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(kFontSize)));
    // The width of 1e6 keeps a phrase on one line however long it is, so the chip grows sideways
    // instead of wrapping.
    const CGRect rect = NSStringDrawing::boundingRectWithSize(msg, CGSizeMake(1e6, 30),
                                                              NSStringDrawingUsesLineFragmentOrigin, attributes);
    // 16 is the two side margins of 8 and 10 the two of 5 above and below, with one spare point of
    // width: a text of 40 by 16 gives a chip of 57 by 26.
    return CGSizeMake(rect.size.width + 1 + 16, rect.size.height + 10);
}

void KLMessagesCollectionCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    // Cells are reused, so the label is fitted again to its present text at each layout;
    // configWithMsg asks for that layout.
    contentLabel_->sizeToFit();
    CGRect frame = contentLabel_->frame();
    frame.origin = CGPointMake(8, 5);
    contentLabel_->setFrame(frame);
}
