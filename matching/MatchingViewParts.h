#pragma once
// The parts the matching views build their nibs from: a label of a system font size (and
// colour), an aspect-fit image view (with a named image), each added to its parent, and the
// text of a key of a server record.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class UIImageView;
class UILabel;

namespace MatchingViewParts {

std::shared_ptr<UILabel> label(const UIViewRef& parent, CGFloat size, const UIColorRef& colour = nullptr);
std::shared_ptr<UIImageView> image(const UIViewRef& parent, const char* name = nullptr);
// The key's text ("" when missing or not text).
std::string text(const Json& object, const char* key);

}  // namespace MatchingViewParts
