#include "ui/UILabel+Plain.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"

namespace UILabel_Plain {

std::shared_ptr<UILabel> label(const CGRect& frame, CGFloat size, const std::shared_ptr<UIColor>& colour, NSTextAlignment alignment) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace UILabel_Plain
