/*
 * Builds the nib-backed bar and title row in code, and runs the two message bars. In
 * KLSendMessageView two flags hold the mode, and applyMode turns them into hidden states, frames
 * and button targets; changing a flag shows nothing until applyMode runs, through sendBtn(), a
 * layout pass or the keyboard methods. KLPostMessageView owns its field and button outright and
 * decides their places in layoutSubviews, so one of its initialisers must have run before its text
 * methods are used. Taps in both bars end in blocks that the owner may leave empty.
 */
#include "social/detail/KLSendMessageView.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSendMessageView) {}
KELO_CLASS(KLPostMessageView) {}
KELO_CLASS(KLShowMoreCell) {}

namespace {

// The field both bars share: grey, rounded, one to three lines, never scrolling.
void setUpMessageField(GrowingTextView& field) {
    field.setBackgroundColor(KLPalette::separator());
    field.layer()->setCornerRadius(4);
    // The corner radius alone rounds only the layer's own background; clipping cuts the inner text
    // view to the same corners.
    field.setClipsToBounds(true);
    field.setPlaceholder(" 发布留言");
    field.setMinNumberOfLines(1);
    field.setMaxNumberOfLines(3);
    field.internalTextView()->setScrollEnabled(false);
    field.setContentInset(UIEdgeInsets{0, 5, 0, 5});
    field.setFont(UIFont::systemFontOfSize(16));
    field.internalTextView()->setScrollIndicatorInsets(UIEdgeInsets{5, 0, 5, 0});
}

// The orange greeting button of both bars.
void setUpGreetingButton(UIButton& button) {
    button.setBackgroundColor(KLPalette::accent());
    button.layer()->setCornerRadius(4);
    button.setImage(UIImage::imageNamed("icon_companion_say_hello"), UIControlStateNormal);
    // The image's right inset and the title's left inset push the two apart, which leaves a gap
    // between icon and word.
    button.setImageEdgeInsets(UIEdgeInsets{0, 0, 0, 10});
    button.setTitleEdgeInsets(UIEdgeInsets{0, 10, 0, 0});
    button.setTitle("打招呼", UIControlStateNormal);
}

// The bar's own layout: field and send button when open, the message and greeting buttons when
// collapsed, all 40 pt high and centred in the 55-pt bar.
[[maybe_unused]] const bool kSendMessageViewNibRegistered = [] {
    // Registration is a side effect of initialising this constant, which happens at program start;
    // nothing reads its value. The lambda itself runs later, once for each bar asked for, so it
    // must not rely on state from here.
    platform::registerNib(KLSendMessageView::kNibName, [](const id&, const ValueDictionary&) {
        auto bar = alloc<KLSendMessageView>();
        bar->initFromNib(CGRectMake(0, 0, 375, KLSendMessageView::kBarHeight));
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto field = alloc<GrowingTextView>();
        field->initFromNib(CGRectMake(15, 7.5, 275, 40));
        // Frames are drawn for a width of 375 and the masks carry them to others. On a bar 414
        // wide the extra 39 pt go into the field, 275 to 314, while the send button keeps its 60
        // pt and moves from x 300 to 339. It then ends at 399, still 15 pt from the edge.
        field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto send = UIButton::buttonWithType(UIButtonTypeCustom);
        send->setFrame(CGRectMake(300, 7.5, 60, 40));
        send->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        send->setTitle("发送", UIControlStateNormal);
        send->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        send->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        auto message = UIButton::buttonWithType(UIButtonTypeCustom);
        message->setFrame(CGRectMake(15, 7.5, 215, 40));
        message->setTitle("  发布留言", UIControlStateNormal);
        // The title's leading spaces are only there to indent it from the button's left edge, so
        // the label gives the words without them.
        message->setAccessibilityLabel("发布留言");
        message->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        auto contact = UIButton::buttonWithType(UIButtonTypeCustom);
        contact->setFrame(CGRectMake(240, 7.5, 120, 40));
        contact->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        contact->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        contact->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        // The two pairs lie over each other: field and message button both start at x 15, and the
        // send button overlaps the greeting button. Only applyMode's hiding keeps them apart, so a
        // new subview needs a place in both of its branches.
        for (const UIViewRef& view : {UIViewRef(field), UIViewRef(send), UIViewRef(message), UIViewRef(contact)}) {
            bar->addSubview(view);
        }
        // The outlets are weak. Once the builder returns, the bar's subview list is what keeps
        // these four alive, and code that uses an outlet has to lock it and allow for null.
        bar->textField = field;
        bar->setSendBtnOutlet(send);
        bar->sendMsgBtn = message;
        bar->contactBtn = contact;
        return std::vector<id>{bar};
    });
    platform::registerNib(KLShowMoreCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLShowMoreCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 44));
        auto left = alloc<UILabel>();
        left->initFromNib(CGRectMake(15, 12, 200, 20));
        left->setFont(UIFont::systemFontOfSize(15));
        left->setTextColor(KLPalette::textMain());
        auto right = alloc<UILabel>();
        right->initFromNib(CGRectMake(215, 12, 145, 20));
        right->setFont(UIFont::systemFontOfSize(14));
        right->setTextAlignment(NSTextAlignmentRight);
        // A wider cell moves this label without stretching it, so the text stays aligned 15 pt
        // from the right edge.
        right->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        cell->contentView()->addSubview(left);
        cell->contentView()->addSubview(right);
        cell->leftLabel = left;
        cell->rightLabel = right;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// ---- KLSendMessageView ----

std::shared_ptr<KLSendMessageView> KLSendMessageView::loadFromNib() { return loadLastNibObject<KLSendMessageView>(kNibName); }

void KLSendMessageView::awakeFromNib() {
    UIView::awakeFromNib();
    setupView();
}

void KLSendMessageView::setupView() {
    // Both flags are set again here, so a caller that wants another mode must set them after the
    // nib has awakened; earlier values are lost.
    showSendMsgBtn = true;
    showContactBtn = true;
    setBackgroundColor(UIColor::whiteColor());
    layer()->setBorderWidth(1);
    layer()->setBorderColor(KLPalette::textPlaceholder()->CGColor());
    if (auto field = textField.lock()) setUpMessageField(*field);
    if (auto message = sendMsgBtn.lock()) message->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
}

// A getter with an effect: it can hide, show and resize the bar's views. The mode is applied even
// when the button is gone and null is returned.
std::shared_ptr<UIButton> KLSendMessageView::sendBtn() {
    applyMode();
    return sendBtn_.lock();
}

// Puts the views in line with showSendMsgBtn and showContactBtn. It runs on every layout pass and
// on each read of sendBtn(), so it must give the same result however often it is repeated. Each
// outlet is checked by itself, and a missing one leaves the others working.
void KLSendMessageView::applyMode() {
    auto field = textField.lock();
    auto send = sendBtn_.lock();
    auto message = sendMsgBtn.lock();
    auto contact = contactBtn.lock();
    const UIControlEvents up = UIControlEventTouchUpInside;
    if (showSendMsgBtn) {
        if (field) field->setHidden(true);
        if (send) send->setHidden(true);
        if (message) {
            message->setHidden(false);
            message->setBackgroundColor(KLPalette::separator());
            message->layer()->setCornerRadius(4);
            message->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
            // Removed before it is added, because this method runs again and again; the action
            // stays registered once, and one tap runs popAction once. The greeting and send
            // buttons follow the same pattern.
            message->removeTarget(this, SEL("popAction"), up);
            message->addTarget(self(), SEL("popAction", &KLSendMessageView::popAction), up);
        }
        if (contact) {
            contact->setHidden(!showContactBtn);
            if (showContactBtn) {
                setUpGreetingButton(*contact);
                contact->removeTarget(this, SEL("contactAction"), up);
                contact->addTarget(self(), SEL("contactAction", &KLSendMessageView::contactAction), up);
            }
        }
        if (message && !showContactBtn) {
            CGRect frame = message->frame();
            // The width comes from the screen, not from the bar's bounds, and takes the left
            // margin twice: at x 15 on a screen 375 wide that is 375 - 30 = 345.
            frame.size.width = UIScreen::mainScreen()->bounds().size.width - 2 * frame.origin.x;
            message->setFrame(frame);
        }
    } else {
        if (send) send->setHidden(false);
        if (contact) contact->setHidden(true);
        if (message) message->setHidden(true);
        if (field) field->setHidden(false);
    }
    if (send) {
        send->removeTarget(this, SEL("sendAction"), up);
        send->addTarget(self(), SEL("sendAction", &KLSendMessageView::sendAction), up);
    }
}

void KLSendMessageView::layoutSubviews() {
    UIView::layoutSubviews();
    // After the base layout, so that the mode has the last word on hidden states and on the
    // message button's width.
    applyMode();
}

std::string KLSendMessageView::textInput() const {
    auto field = textField.lock();
    // A missing field reads as empty text, which makes hasInputText() false as well.
    return field ? field->text() : std::string();
}

void KLSendMessageView::setTextInput(const std::string& text) {
    if (auto field = textField.lock()) field->setText(text);
}

void KLSendMessageView::clearText() {
    setTextInput("");
    exitSendState();
}

bool KLSendMessageView::isInputFirstResponder() const {
    auto field = textField.lock();
    return field && field->isInputFirstResponder();
}

void KLSendMessageView::resignInputFirstResponder() {
    // The second lock needs no check of its own: isInputFirstResponder() is true only while the
    // field exists.
    if (isInputFirstResponder()) textField.lock()->resignFirstResponder();
}

void KLSendMessageView::readyToSendMessage() {
    // Has to come before the branches. Both read sendBtn(), and that read is what opens the bar,
    // so with the flag still set they would lay out the collapsed mode.
    showSendMsgBtn = false;
    if (hasInputText()) {
        enterSendState();
    } else {
        exitSendState();
    }
}

void KLSendMessageView::enterSendState() {
    if (auto send = sendBtn()) send->setHidden(false);
}

void KLSendMessageView::exitSendState() {
    if (auto send = sendBtn()) send->setHidden(false);
}

void KLSendMessageView::sendBtnPressed(const id& sender) {
    // Separate from sendAction: the send button's target runs only the block, and the delegate
    // hears of a press only when this method is called.
    if (auto d = delegate.lock()) d->messageViewDidPressSendButton(self<UIView>(), sender);
}

void KLSendMessageView::sendAction() {
    // Calling an empty std::function throws, hence the test here and in the other actions.
    if (sendBtnTouched) sendBtnTouched();
}

void KLSendMessageView::contactAction() {
    if (contactBtnTouched) contactBtnTouched();
}

void KLSendMessageView::popAction() {
    // Does not open the bar itself. It stays collapsed until a caller clears showSendMsgBtn, as
    // popKeyBoard and readyToSendMessage do.
    if (popBtnTouched) popBtnTouched();
}

// Switches to the open layout only; giving the field the focus is left to the caller. hideKeyBoard
// likewise collapses the bar without resigning the focus.
void KLSendMessageView::popKeyBoard() {
    showSendMsgBtn = false;
    applyMode();
}

void KLSendMessageView::hideKeyBoard() {
    showSendMsgBtn = true;
    applyMode();
}

// ---- KLPostMessageView ----

void KLPostMessageView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setupView();
}

void KLPostMessageView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    setupView();
}

void KLPostMessageView::setupView() {
    setBackgroundColor(KLPalette::pageBackground());
    textField = alloc<GrowingTextView>();
    // A frame narrower than the two 15-pt margins would give a negative width, for example 0 - 30
    // = -30, so it is held at 0 until layoutSubviews sets the real one.
    textField->initWithFrame(CGRectMake(15, 7.5, std::max<CGFloat>(bounds().size.width - 30, 0), 40));
    setUpMessageField(*textField);
    addSubview(textField);
}

std::shared_ptr<UIButton> KLPostMessageView::sendBtn() {
    if (!sendBtn_) {
        sendBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
        setUpGreetingButton(*sendBtn_);
        sendBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        // The target is added once, as the button is built once and then kept; no removal is
        // needed here, unlike in applyMode.
        sendBtn_->addTarget(self(), SEL("sendAction", &KLPostMessageView::sendAction), UIControlEventTouchUpInside);
    }
    return sendBtn_;
}

void KLPostMessageView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    if (showSendBtn) {
        auto button = sendBtn();
        // The button is made without a parent and joins the bar on the first pass that shows it;
        // later passes find it in place and only move it.
        if (button->superview().get() != this) addSubview(button);
        button->setHidden(false);
        // At a width of 375 the button runs from 235 to 360, and the field, 205 wide, from 15 to
        // 220. That leaves 15 pt at both edges and between them.
        button->setFrame(CGRectMake(width - 140, 7.5, 125, 40));
        textField->setFrame(CGRectMake(15, 7.5, width - 170, 40));
    } else {
        // Reads the member, not sendBtn(), so a bar that never shows the button never builds it.
        if (sendBtn_) sendBtn_->setHidden(true);
        textField->setFrame(CGRectMake(15, 7.5, width - 30, 40));
    }
}

std::string KLPostMessageView::textInput() const { return textField->text(); }

void KLPostMessageView::setTextInput(const std::string& text) { textField->setText(text); }

void KLPostMessageView::clearText() {
    setTextInput("");
    exitSendState();
}

bool KLPostMessageView::isInputFirstResponder() const { return textField->isInputFirstResponder(); }

void KLPostMessageView::resignInputFirstResponder() {
    if (isInputFirstResponder()) textField->resignFirstResponder();
}

void KLPostMessageView::readyToSendMessage() {
    if (hasInputText()) {
        enterSendState();
    } else {
        exitSendState();
    }
}

// May build the button, but does not add it to the bar; that is left to layoutSubviews and
// showSendBtn.
void KLPostMessageView::enterSendState() { sendBtn()->setHidden(false); }

void KLPostMessageView::exitSendState() { sendBtn()->setHidden(false); }

void KLPostMessageView::sendBtnPressed(const id& sender) {
    if (auto d = delegate.lock()) d->messageViewDidPressSendButton(self<UIView>(), sender);
}

void KLPostMessageView::sendAction() {
    if (sendBtnTouched) sendBtnTouched();
}

// ---- KLShowMoreCell ----

void KLShowMoreCell::configCellWithLeftTitleAndRightContentAndRightClourFlag(const std::string& left,
                                                                            const std::string& right, long flag) {
    if (auto label = leftLabel.lock()) label->setText(left);
    if (auto label = rightLabel.lock()) {
        label->setNumberOfLines(1);
        label->setText(right);
        label->setTextColor(flag == 1 ? KLPalette::textSecondary() : KLPalette::textPlaceholder());
    }
}
