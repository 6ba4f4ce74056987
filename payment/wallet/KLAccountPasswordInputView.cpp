/*
 * Builds a password card in code, registers it under a nib name, and paints the entry itself
 * instead of showing the text field. `initWithView` loads a card, wires its buttons and listens to
 * its hidden field. Typing lands in that field, `textChanged` trims it and copies it to `string_`,
 * and `drawRect` turns the length of `string_` into dots. Host and delegate are held weakly, so
 * their owner must keep them alive. The card is not added to the host here; the caller does that
 * before `show`.
 */
#include "payment/wallet/KLAccountPasswordInputView.h"

#include "payment/wallet/WithdrawRules.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLAccountPasswordInputView) {}

namespace {

constexpr CGFloat kPasswordViewWidth = 270;
constexpr CGFloat kPasswordViewHeight = 220;

// The lambda runs during static initialisation for its side effect, and the bool exists to trigger
// it. The registered name must match the one `initWithView` loads.
[[maybe_unused]] const bool kPasswordViewNibRegistered = [] {
    platform::registerNib("KLAccountPasswordInputView", [](const id&, const ValueDictionary&) {
        auto view = alloc<KLAccountPasswordInputView>();
        view->initFromNib(CGRectMake(0, 0, kPasswordViewWidth, kPasswordViewHeight));
        view->setBackgroundColor(UIColor::whiteColor());
        auto account = alloc<UILabel>();
        account->initFromNib(CGRectMake(15, 20, kPasswordViewWidth - 30, 20));
        auto money = alloc<UILabel>();
        money->initFromNib(CGRectMake(15, 50, kPasswordViewWidth - 30, 30));
        view->addSubview(account);
        view->addSubview(money);
        // Both label members are weak pointers, so the labels must already be subviews: once this
        // lambda returns, the view's child list is what keeps them alive.
        view->AccountLabel = account;
        view->moneyLabel = money;
        view->field = alloc<UITextField>();
        // The field takes keyboard input without being seen; `drawRect` paints what the user sees
        // in its place.
        view->field->initFromNib(CGRectMake(0, 0, 1, 1));
        view->field->setHidden(true);
        view->addSubview(view->field);
        const char* titles[] = {"取消", "确定"};
        for (int i = 0; i < 2; ++i) {
            auto button = UIButton::buttonWithType(UIButtonTypeCustom);
            // Each button fills half of the bottom edge: i = 0 gives x 0 and i = 1 gives x 135,
            // both at y 176.
            button->setFrame(CGRectMake(kPasswordViewWidth / 2 * i, kPasswordViewHeight - 44, kPasswordViewWidth / 2, 44));
            button->setTitle(titles[i], UIControlStateNormal);
            button->setTitleColor(KLPalette::accent(), UIControlStateNormal);
            button->setTag(i == 0 ? KLAccountPasswordInputView::kCancelTag : KLAccountPasswordInputView::kCancelTag + 1);
            view->addSubview(button);
        }
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

KLAccountPasswordInputView::~KLAccountPasswordInputView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

std::shared_ptr<KLAccountPasswordInputView> KLAccountPasswordInputView::initWithView(const UIViewRef& host) {
    auto view = loadLastNibObject<KLAccountPasswordInputView>("KLAccountPasswordInputView");
    if (!view) return nullptr;
    view->layer()->setCornerRadius(5);
    view->field->setKeyboardType(UIKeyboardTypeNumberPad);
    view->field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(view));
    // The builder sets tags but no targets, so the buttons are found by type here and share one
    // handler.
    for (const auto& sub : view->subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(sub)) {
            button->addTarget(view, SEL("btnClick:", &KLAccountPasswordInputView::btnClick), UIControlEventTouchUpInside);
        }
    }
    if (host) {
        CGRect frame = view->frame();
        // A 375-point host gives x = (375 - 270) / 2 = 52.5. Without a host the frame keeps the
        // origin (0, 0) from the builder.
        frame.origin = CGPointMake((host->bounds().size.width - frame.size.width) / 2, 150);
        view->setFrame(frame);
    }
    view->host_ = host;
    // Passing the field as the observed object keeps typing in other text fields from reaching
    // `textChanged`.
    NSNotificationCenter::defaultCenter()->addObserver(view, SEL("textChanged:", &KLAccountPasswordInputView::textChanged),
                                                       UITextFieldTextDidChangeNotification, view->field);
    return view;
}

void KLAccountPasswordInputView::show() {
    auto host = host_.lock();
    // The comparison is strict: a height of 501 gives y 70, while 500 gives 20. A host that has
    // already gone also gives 20.
    const CGFloat y = host && host->bounds().size.height > 500 ? 70 : 20;
    auto me = self<KLAccountPasswordInputView>();
    // The block holds a strong pointer, so the card stays alive for as long as the block does.
    UIView::animateWithDuration(0.3, [me, y] {
        CGRect frame = me->frame();
        frame.origin.y = y;
        me->setFrame(frame);
    });
    field->becomeFirstResponder();
}

void KLAccountPasswordInputView::btnClick(const std::shared_ptr<UIButton>& sender) {
    auto d = delegate_.lock();
    // Cancel is recognised by its tag and also drops the keyboard. Any other sender counts as OK,
    // which passes on the field's text whatever its length and leaves the focus alone.
    if (sender && sender->tag() == kCancelTag) {
        if (d) d->inputViewCancel();
        field->resignFirstResponder();
        return;
    }
    if (d) d->inputViewOK(field->text());
}

void KLAccountPasswordInputView::textChanged(const std::shared_ptr<NSNotification>&) {
    const auto marked = field->markedTextRange();
    // While an input method is still composing, the text is provisional; cutting it now would
    // disturb the composition, so the handler waits for a later change.
    if (marked && !marked->isEmpty()) return;
    // Trimming works on a copy, one character at a time from the end, and the field is rewritten
    // just when something was cut.
    std::string text = field->text();
    while (NSString::length(text) > kLength) text = WithdrawRules::dropLastCharacter(text);
    if (text != field->text()) field->setText(text);
    string_ = text;
    ++redraws_;
    setNeedsDisplay();
}

void KLAccountPasswordInputView::setString(const std::string& text) {
    if (NSString::length(text) == NSString::length(string_)) return;
    ++redraws_;
    setNeedsDisplay();
}

CGRect KLAccountPasswordInputView::boxRect(std::size_t index) { return CGRectMake(15 + 40 * static_cast<CGFloat>(index), 110, 40, 40); }

// Centres a 10-point dot in its box. For index 2 the box spans x 95 to 135, so the centre is 115
// and the dot starts at 110; vertically, 125 to 135 sits in the middle of 110 to 150.
CGRect KLAccountPasswordInputView::dotRect(std::size_t index) {
    return CGRectMake(35 + 40 * static_cast<CGFloat>(index) - 5, 125, 10, 10);
}

void KLAccountPasswordInputView::drawRect(const CGRect& rect) {
    UIView::drawRect(rect);
    auto c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSetFillColorWithColor(c, UIColor::whiteColor()->CGColor());
    CGContextSetStrokeColorWithColor(c, KLPalette::rgb(236, 236, 236)->CGColor());
    CGContextSetLineWidth(c, 1);
    for (std::size_t i = 0; i < kLength; ++i) {
        CGContextFillRect(c, boxRect(i));
        CGContextStrokeRect(c, boxRect(i));
    }
    CGContextSetFillColorWithColor(c, UIColor::blackColor()->CGColor());
    // The clamp keeps dots from being drawn beyond the last box, whatever length `string_` has.
    const std::size_t dots = std::min<std::size_t>(NSString::length(string_), kLength);
    for (std::size_t i = 0; i < dots; ++i) {
        CGContextAddEllipseInRect(c, dotRect(i));
        CGContextFillPath(c);
    }
}
