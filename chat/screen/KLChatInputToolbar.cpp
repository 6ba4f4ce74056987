/*
 * Builds the chat input bar in code under a nib name and switches its right-hand button according
 * to the text. A static initialiser registers the builder, loadFromNib asks for it by name, and
 * awakeFromNib runs build, which creates the controls. The visibility of the send button is itself
 * the send state; no separate flag exists. Emoji input and clearText update that state themselves,
 * while setTextInput changes only the text, so its callers follow it with readyToSendMessage when
 * the buttons must match. Button presses are passed on to a weakly held delegate.
 */
#include "chat/screen/KLChatInputToolbar.h"

#include <algorithm>

#include "chat/cells/ChatUtils.h"
#include "chat/screen/ZBEmojiView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(KLChatInputToolbar) {}

namespace {

constexpr CGFloat kToolbarTextTop = 7;
constexpr CGFloat kToolbarButtonSize = 40;

// The bool exists only so that its initialiser runs at static initialisation, registering the
// builder before loadFromNib needs it. Each call of the builder makes a new bar, as wide as the
// screen, and ignores the owner and values it is given.
[[maybe_unused]] const bool kChatInputToolbarNibRegistered = [] {
    platform::registerNib(KLChatInputToolbar::kNibName, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        auto bar = alloc<KLChatInputToolbar>();
        bar->initFromNib(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, KLChatInputToolbar::kHeight));
        return std::vector<std::shared_ptr<NSObject>>{bar};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLChatInputToolbar> KLChatInputToolbar::loadFromNib() { return loadLastNibObject<KLChatInputToolbar>(kNibName); }

void KLChatInputToolbar::awakeFromNib() {
    UIView::awakeFromNib();
    build();
}

void KLChatInputToolbar::build() {
    setBackgroundColor(UIColor::colorWithRed(248 / 255.0, 248 / 255.0, 248 / 255.0, 1));
    const CGFloat width = frame().size.width;

    chatTextView_ = alloc<GrowingTextView>();
    // The 50 on the left holds the emoji button (5 to 45) plus a gap, and the 60 on the right
    // holds the location or send button. On a bar 375 wide the text view is 265 wide and ends at
    // 315, and the location button starts at 320. layoutSubviews uses the same two margins, so
    // change them together.
    chatTextView_->initWithFrame(CGRectMake(50, kToolbarTextTop, width - 50 - 60, 36));
    auto inner = chatTextView_->internalTextView();
    chatTextView_->setContentInset(UIEdgeInsetsMake(0, 5, 0, 5));
    chatTextView_->layer()->setBorderColor(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1)->CGColor());
    chatTextView_->layer()->setBorderWidth(0.65);
    chatTextView_->layer()->setCornerRadius(4);
    chatTextView_->setMinNumberOfLines(1);
    chatTextView_->setMaxNumberOfLines(3);
    chatTextView_->setReturnKeyType(UIReturnKeySend);
    chatTextView_->setFont(UIFont::systemFontOfSize(16));
    inner->setScrollIndicatorInsets(UIEdgeInsetsMake(5, 0, 5, 0));
    chatTextView_->setBackgroundColor(UIColor::whiteColor());
    chatTextView_->setPlaceholder(kPlaceholder);
    addSubview(chatTextView_);

    auto self = this->self<KLChatInputToolbar>();
    emojiBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    emojiBtn_->setImage(UIImage::imageNamed(kEmojiImage), UIControlStateNormal);
    emojiBtn_->setImage(UIImage::imageNamed(kEmojiImage), UIControlStateHighlighted);
    emojiBtn_->setAccessibilityLabel("表情");
    emojiBtn_->addTarget(self, SEL("emojiBtnPressed:", &KLChatInputToolbar::emojiBtnPressed), UIControlEventTouchUpInside);
    addSubview(emojiBtn_);

    locationBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    locationBtn_->setImage(UIImage::imageNamed(kLocationImage), UIControlStateNormal);
    locationBtn_->setImage(UIImage::imageNamed(kLocationImage), UIControlStateHighlighted);
    locationBtn_->setAccessibilityLabel("位置");
    locationBtn_->addTarget(self, SEL("locationButtonPressed:", &KLChatInputToolbar::locationButtonPressed),
                            UIControlEventTouchUpInside);
    addSubview(locationBtn_);

    sendBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    sendBtn_->setBackgroundImage(ChatUtils::makeStretchableMsgSend(), UIControlStateNormal);
    sendBtn_->setBackgroundImage(ChatUtils::makeStretchableMsgSendPressed(), UIControlStateHighlighted);
    sendBtn_->setTitle(kSendTitle, UIControlStateNormal);
    sendBtn_->setTitleColor(UIColor::colorWithWhite(0.4, 1), UIControlStateNormal);
    sendBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(kSendFontSize));
    sendBtn_->addTarget(self, SEL("sendBtnPressed:", &KLChatInputToolbar::sendBtnPressed), UIControlEventTouchUpInside);
    addSubview(sendBtn_);

    // The text starts empty, so the bar opens with the location button. Both buttons must exist by
    // now, since exitSendState uses them unchecked. The layout call after it gives the buttons
    // their first frames.
    exitSendState();
    layoutSubviews();
}

void KLChatInputToolbar::layoutSubviews() {
    UIView::layoutSubviews();
    // A layout pass before build has no controls to place; the text view's absence stands for all
    // of them.
    if (!chatTextView_) return;
    const CGSize size = bounds().size;
    // The buttons keep to the bottom line as the text view grows.
    const CGFloat bottom = size.height - (kHeight - kToolbarButtonSize) / 2;
    // At the standard height of 50, bottom is 45 and this button spans 5 to 45. If the bar grows
    // to 90, bottom becomes 85 and the button moves down to span 45 to 85.
    emojiBtn_->setFrame(CGRectMake(5, bottom - kToolbarButtonSize, kToolbarButtonSize, kToolbarButtonSize));
    locationBtn_->setFrame(CGRectMake(size.width - 55, bottom - kToolbarButtonSize, 50, kToolbarButtonSize));
    // The send button lies within the location button's area, so only one of the two may be
    // visible. With bottom at 45 it spans 10 to 40, on the same centre line as the other buttons.
    sendBtn_->setFrame(CGRectMake(size.width - 54, bottom - 35, 48, 30));
    CGRect text = chatTextView_->frame();
    text.size.width = size.width - 50 - 60;
    // Only the width is adjusted here, so the height the text view has grown to is kept, and an
    // unchanged width leaves its frame untouched.
    if (text.size.width != chatTextView_->frame().size.width) chatTextView_->setFrame(text);
}

std::string KLChatInputToolbar::textInput() const { return chatTextView_ ? chatTextView_->text() : std::string(); }

void KLChatInputToolbar::setTextInput(const std::string& text) {
    if (chatTextView_) chatTextView_->setText(text);
}

// Empty text always means the location state, so the state is set directly. Needs build to have
// run, because the buttons are used unchecked.
void KLChatInputToolbar::clearText() {
    setTextInput("");
    exitSendState();
}

bool KLChatInputToolbar::isInputFirstResponder() const { return chatTextView_ && chatTextView_->isInputFirstResponder(); }

void KLChatInputToolbar::resignInputFirstResponder() {
    if (isInputFirstResponder()) chatTextView_->resignFirstResponder();
}

// The emoji is added at the end of the text, wherever the cursor is.
void KLChatInputToolbar::triggerEmojiSelected(const std::string& emoji) {
    setTextInput(textInput() + emoji);
    readyToSendMessage();
}

std::string KLChatInputToolbar::withoutLastCharacter(const std::string& text) {
    const NSUInteger length = NSString::length(text);
    // The length is unsigned, so without this return length - 1 would wrap round on empty text.
    if (length == 0) return text;
    // Lengths and positions count UTF-16 units. For "a😀" the length is 3 and index 2 falls inside
    // the emoji, whose range is location 1, length 2; cutting at 1 leaves "a".
    const NSRange last = NSString::rangeOfComposedCharacterSequenceAtIndex(text, length - 1);
    return NSString::substringToIndex(text, last.location);
}

void KLChatInputToolbar::triggerEmojiDeletedByEmojiView(const std::shared_ptr<ZBEmojiView>&) {
    // The list's two-unit emoji are composed characters too, so one rule covers both.
    const std::string text = textInput();
    if (!text.empty()) setTextInput(withoutLastCharacter(text));
    // Removing the last remaining character has to bring the location button back, so the state is
    // worked out again after each deletion.
    readyToSendMessage();
}

// Call this after the text changes by any other route. The test is only for non-empty text, so a
// single space already shows the send button.
void KLChatInputToolbar::readyToSendMessage() {
    if (hasInputText())
        enterSendState();
    else
        exitSendState();
}

void KLChatInputToolbar::enterSendState() {
    locationBtn_->setHidden(true);
    sendBtn_->setHidden(false);
}

void KLChatInputToolbar::exitSendState() {
    locationBtn_->setHidden(false);
    sendBtn_->setHidden(true);
}

bool KLChatInputToolbar::isInSendState() const { return sendBtn_ && !sendBtn_->isHidden(); }

// The three press handlers share one pattern: locking the weak delegate keeps it alive during the
// call, and if it is gone the press does nothing. None of them changes the text or the send state.
void KLChatInputToolbar::emojiBtnPressed(std::shared_ptr<UIButton> button) {
    if (auto delegate = delegate_.lock()) delegate->chatInputToolbarDidPressEmojiButton(self<KLChatInputToolbar>(), button);
}

void KLChatInputToolbar::locationButtonPressed(std::shared_ptr<UIButton> button) {
    if (auto delegate = delegate_.lock()) delegate->chatInputToolbarDidPressLocationButton(self<KLChatInputToolbar>(), button);
}

void KLChatInputToolbar::sendBtnPressed(std::shared_ptr<UIButton> button) {
    if (auto delegate = delegate_.lock()) delegate->chatInputToolbarDidPressSendButton(self<KLChatInputToolbar>(), button);
}
