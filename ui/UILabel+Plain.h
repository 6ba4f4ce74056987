#pragma once
// The plain label views built in code make for their texts: the system font at a size, a
// colour and an alignment, at a frame (none when constraints or a layout place it), or added to
// a parent that lays it out later (no colour: the label's default).

#include <memory>

#include "platform/graphics/UIGeometry.h"
#include "platform/graphics/text/NSParagraphStyle.h"

class UIColor;
class UILabel;
class UIView;

namespace UILabel_Plain {

std::shared_ptr<UILabel> label(const CGRect& frame, CGFloat size, const std::shared_ptr<UIColor>& colour,
                               NSTextAlignment alignment = NSTextAlignmentLeft);
std::shared_ptr<UILabel> label(const std::shared_ptr<UIView>& parent, CGFloat size,
                               const std::shared_ptr<UIColor>& colour = nullptr);

}  // namespace UILabel_Plain
