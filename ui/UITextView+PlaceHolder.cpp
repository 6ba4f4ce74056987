/*
 * Lays a second text view over a text view as its placeholder and records it as an associated
 * object. Both add functions go through makePlaceHolder, which returns null if there is no text
 * view or it already has a placeholder, so text is set only on a new one.
 */
#include "ui/UITextView+PlaceHolder.h"

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/uikit/text/UITextView.h"

namespace UITextView_PlaceHolder {

namespace {

constexpr const char* kTextViewPlaceHolderKey = "UITextView.PlaceHolder";

std::shared_ptr<UITextView> makePlaceHolder(const std::shared_ptr<UITextView>& textView) {
    if (!textView || placeHolderTextView(textView)) return nullptr;
    auto holder = alloc<UITextView>();
    // Bounds, font and inset are copied here once; later changes to the text view are not carried
    // over by this code.
    holder->initWithFrame(textView->bounds());
    holder->setFont(textView->font());
    holder->setBackgroundColor(UIColor::clearColor());
    holder->setContentInset(textView->contentInset());
    holder->setTextColor(UIColor::grayColor());
    holder->setUserInteractionEnabled(false);
    textView->addSubview(holder);
    // This entry is what makes the next makePlaceHolder call return early.
    platform::associated(textView).set(kTextViewPlaceHolderKey, Value(holder));
    return holder;
}

}  // namespace

std::shared_ptr<UITextView> placeHolderTextView(const std::shared_ptr<UITextView>& textView) {
    return platform::associated(textView).get(kTextViewPlaceHolderKey).object<UITextView>();
}

void addPlaceHolder(const std::shared_ptr<UITextView>& textView, const std::string& text) {
    if (auto holder = makePlaceHolder(textView)) holder->setText(text);
}

void addAttributedPlaceHolder(const std::shared_ptr<UITextView>& textView, const NSAttributedStringRef& text) {
    if (auto holder = makePlaceHolder(textView)) holder->setAttributedText(text);
}

}  // namespace UITextView_PlaceHolder
