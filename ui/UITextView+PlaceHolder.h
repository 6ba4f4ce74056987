#pragma once
// A placeholder for text views.

#include <memory>
#include <string>

#include "platform/graphics/text/NSAttributedString.h"

class UITextView;

namespace UITextView_PlaceHolder {

// Makes the text view's placeholder once (a grey text view over it, taking no touches, with
// its font, bounds and content inset); later calls change nothing. Showing and hiding it is
// the caller's business.
void addPlaceHolder(const std::shared_ptr<UITextView>& textView, const std::string& text);
void addAttributedPlaceHolder(const std::shared_ptr<UITextView>& textView, const NSAttributedStringRef& text);
std::shared_ptr<UITextView> placeHolderTextView(const std::shared_ptr<UITextView>& textView);

}  // namespace UITextView_PlaceHolder
