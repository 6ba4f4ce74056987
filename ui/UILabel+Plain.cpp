/*
 * Builds labels in two ways: one overload takes a frame and leaves adding the label to a view to
 * the caller, the other starts from a zero frame and adds it to the given parent.
 */
#include "ui/UILabel+Plain.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIView.h"

namespace UILabel_Plain {

std::shared_ptr<UILabel> label(const CGRect& frame, CGFloat size, const std::shared_ptr<UIColor>& colour, NSTextAlignment alignment) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    // Passed on even when null, unlike in the overload below.
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    return label;
}

std::shared_ptr<UILabel> label(const std::shared_ptr<UIView>& parent, CGFloat size, const std::shared_ptr<UIColor>& colour) {
    auto made = alloc<UILabel>();
    made->initWithFrame(CGRectZero);
    made->setFont(UIFont::systemFontOfSize(size));
    if (colour) made->setTextColor(colour);
    // Without a parent the label is still made and returned.
    if (parent) parent->addSubview(made);
    return made;
}

}  // namespace UILabel_Plain
