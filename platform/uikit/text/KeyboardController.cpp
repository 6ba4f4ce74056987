/*
 * Brings a simulated keyboard up and down as text inputs gain and lose focus, and types into the
 * focused input. The focus callbacks lead to show or hide, which arrange the window's views, post
 * the will-notifications, start the slide and leave the did-notifications in one pending slot. A
 * main-queue timer or the next transition empties that slot, whichever comes first, so a
 * transition flushes it before touching views or frame. Typing takes another path: it looks up the
 * current first responder afresh for each key. The drawn keys follow that responder's keyboard and
 * return key types.
 */
#include "platform/uikit/text/KeyboardController.h"

#include <algorithm>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/events/UIResponder.h"
#include "platform/uikit/text/UITextInput.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

namespace platform {

namespace {

// The key that switches the input language on the letter keyboards.
constexpr const char* kGlobeKey = "🌐";

// The stand-in for the system keyboard: rows of key caps, and the composition of the input it
// types into, in a bar along its top while there is one.
class SystemKeyboardView : public UIView {
public:
    // Reads the first responder again on each pass instead of keeping its state, so a new
    // composition, keyboard type or return key shows after the next setNeedsDisplay. withInput and
    // installViews ask for that.
    void drawRect(const CGRect&) override {
        const CGRect b = bounds();
        auto c = UIGraphicsGetCurrentContext();
        if (!c) return;
        std::string marked;
        if (auto* input = dynamic_cast<UITextInput*>(UIResponder::currentFirstResponder().get())) {
            // A missing marked range and an empty one both leave the bar undrawn. Its 30 points
            // stay reserved either way, so the keys do not jump when a composition starts.
            if (auto range = input->markedTextRange()) marked = input->textInRange(range);
        }
        if (!marked.empty()) {
            UIColor::colorWithWhite(0.97, 1)->setFill();
            UIRectFill(CGRectMake(0, 0, b.size.width, kBar));
            const ValueDictionary attributes{{NSFontAttributeName, UIFont::systemFontOfSize(17)}};
            const CGSize size = NSStringDrawing::sizeWithAttributes(marked, attributes);
            NSStringDrawing::drawAtPoint(marked, CGPointMake(10, (kBar - size.height) / 2), attributes);
        }
        const UITextInput* input = dynamic_cast<UITextInput*>(UIResponder::currentFirstResponder().get());
        const auto rows = keyboardRows(input ? input->keyboardType() : UIKeyboardTypeDefault,
                                       input ? input->returnKeyType() : UIReturnKeyDefault);
        const bool returnEnabled = !input || input->isReturnKeyEnabled();
        // The pads are recognised by shape, not by type: four rows with three keys in the first. A
        // new layout of that shape would be drawn as a pad too.
        if (rows.size() == 4 && rows[0].size() == 3) {
            drawPad(rows, b);
            return;
        }
        // Ten keys and eleven gaps span the width; four rows and five gaps fill the height below
        // the bar. In a 375 by 216 view a key is (375 - 66) / 10 = 30.9 wide and (216 - 30 - 30) /
        // 4 = 39 high, and the rows start at 36, 81, 126 and 171.
        const CGFloat keyWidth = (b.size.width - 11 * kGap) / 10;
        const CGFloat rowHeight = (b.size.height - kBar - 5 * kGap) / 4;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const CGFloat y = kBar + kGap + CGFloat(r) * (rowHeight + kGap);
            std::vector<CGFloat> widths(rows[r].size(), keyWidth);
            if (r == 2) widths.front() = widths.back() = keyWidth * 1.3;
            // The space bar takes what the others leave of the row.
            if (r == 3 && rows[r].size() > 3) {
                // Two keys of 1.3 and a return key of 2 make up the 4.6 key widths, so these
                // figures must change together. At 375 points a row of four keys leaves 202.86 for
                // the space bar; a row of six leaves 190.86, shared by three keys at 63.62.
                const std::size_t middle = rows[r].size() - 3;
                const CGFloat rest = b.size.width - CGFloat(rows[r].size() + 1) * kGap - keyWidth * 4.6;
                widths.assign(2, keyWidth * 1.3);
                widths.insert(widths.end(), middle, rest / CGFloat(middle));
                widths.push_back(keyWidth * 2);
            }
            // Centring by the row's own total indents the shorter rows: nine keys of 30.9 and
            // eight gaps come to 326.1, so the second letter row starts at 24.45.
            CGFloat total = kGap * CGFloat(widths.size() - 1);
            for (CGFloat w : widths) total += w;
            CGFloat x = (b.size.width - total) / 2;
            for (std::size_t k = 0; k < rows[r].size(); ++k) {
                // size() counts UTF-8 bytes, so a one-character ASCII title passes while "⇧" and
                // "中", which take three bytes, get the grey cap and the smaller font.
                const bool letter = rows[r][k].size() == 1;
                const bool isReturn = r == 3 && k == rows[r].size() - 1;
                // A return key with a title other than the default turns blue while enabled. The
                // default one stays grey like a mode key, and a disabled one also gets a grey
                // title.
                const bool blue = isReturn && returnEnabled && rows[r][k] != "换行";
                if (blue) UIColor::colorWithRed(0, 122.0 / 255, 1, 1)->setFill();
                else UIColor::colorWithWhite(letter || rows[r][k] == "空格" ? 1 : 0.68, 1)->setFill();
                UIBezierPath::bezierPathWithRoundedRect(CGRectMake(x, y, widths[k], rowHeight), 5)->fill();
                // This branch skips the title code and so has to advance x itself, or the next key
                // would land on top of the globe.
                if (rows[r][k] == kGlobeKey) {
                    drawGlobe(CGRectMake(x, y, widths[k], rowHeight));
                    x += widths[k] + kGap;
                    continue;
                }
                ValueDictionary attributes{{NSFontAttributeName, UIFont::systemFontOfSize(letter ? 20 : 14)}};
                if (blue) attributes.set(NSForegroundColorAttributeName, UIColor::whiteColor());
                else if (isReturn && !returnEnabled) attributes.set(NSForegroundColorAttributeName, UIColor::grayColor());
                const CGSize size = NSStringDrawing::sizeWithAttributes(rows[r][k], attributes);
                NSStringDrawing::drawAtPoint(rows[r][k],
                                             CGPointMake(x + (widths[k] - size.width) / 2, y + (rowHeight - size.height) / 2),
                                             attributes);
                x += widths[k] + kGap;
            }
        }
    }

private:
    // The language key of the letter keyboards is the globe the phone draws, a figure: no font
    // of the app has "🌐", which would come out as a box.
    static void drawGlobe(const CGRect& key) {
        // The globe stays 4 points clear of the nearer key edges and stops growing at 9, which a
        // 39-point-high key allows (19.5 - 4 = 15.5). A key whose shorter side is 10 points or
        // less gets no globe.
        const CGFloat radius = std::min<CGFloat>(9, std::min(key.size.width, key.size.height) / 2 - 4);
        if (radius <= 1) return;
        const CGPoint c = CGPointMake(CGRectGetMidX(key), CGRectGetMidY(key));
        UIColor::blackColor()->setStroke();
        auto outline = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(c.x - radius, c.y - radius, 2 * radius, 2 * radius));
        outline->setLineWidth(1.2);
        outline->stroke();
        auto meridian = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(c.x - radius / 2, c.y - radius, radius, 2 * radius));
        meridian->setLineWidth(1);
        meridian->stroke();
        auto lines = UIBezierPath::bezierPath();
        lines->moveToPoint(CGPointMake(c.x, c.y - radius));
        lines->addLineToPoint(CGPointMake(c.x, c.y + radius));
        lines->moveToPoint(CGPointMake(c.x - radius, c.y));
        lines->addLineToPoint(CGPointMake(c.x + radius, c.y));
        // The two parallels, where they meet the outline.
        const CGFloat h = radius / 2, w = radius * 0.866;
        // At half the radius above the centre, a circle's half-width is sqrt(1 - 0.25) = 0.866 of
        // the radius. For radius 9 the ends lie 4.5 up and 7.79 across, right on the outline.
        lines->moveToPoint(CGPointMake(c.x - w, c.y - h));
        lines->addLineToPoint(CGPointMake(c.x + w, c.y - h));
        lines->moveToPoint(CGPointMake(c.x - w, c.y + h));
        lines->addLineToPoint(CGPointMake(c.x + w, c.y + h));
        lines->setLineWidth(1);
        lines->stroke();
    }

    // Three columns of keys filling the keyboard, as the number and phone pads have.
    static void drawPad(const std::vector<std::vector<std::string>>& rows, const CGRect& b) {
        const CGFloat width = (b.size.width - 4 * kGap) / 3;
        const CGFloat height = (b.size.height - kBar - 5 * kGap) / 4;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t k = 0; k < rows[r].size(); ++k) {
                const CGRect key = CGRectMake(kGap + CGFloat(k) * (width + kGap), kBar + kGap + CGFloat(r) * (height + kGap),
                                              width, height);
                // An empty title leaves a hole, as at the lower left of the number pad. Positions
                // come from k, so the neighbouring keys do not shift.
                if (rows[r][k].empty()) continue;
                // Unlike the letter layout, this one tests for digits, so the "." of the decimal
                // pad is drawn as a grey function key although it is one byte long.
                const bool digit = rows[r][k].size() == 1 && rows[r][k][0] >= '0' && rows[r][k][0] <= '9';
                UIColor::colorWithWhite(digit ? 1 : 0.68, 1)->setFill();
                UIBezierPath::bezierPathWithRoundedRect(key, 5)->fill();
                const ValueDictionary attributes{{NSFontAttributeName, UIFont::systemFontOfSize(digit ? 24 : 16)}};
                const CGSize size = NSStringDrawing::sizeWithAttributes(rows[r][k], attributes);
                NSStringDrawing::drawAtPoint(rows[r][k],
                                             CGPointMake(CGRectGetMidX(key) - size.width / 2, CGRectGetMidY(key) - size.height / 2),
                                             attributes);
            }
        }
    }

private:
    static constexpr CGFloat kBar = 30;
    static constexpr CGFloat kGap = 6;
};

}  // namespace

// The switch has no default case; a value outside the listed ones reaches the plain title at the
// end. drawRect compares with "换行" to choose the cap colour, so that text must stay the same in
// both places.
std::string returnKeyTitle(UIReturnKeyType type) {
    switch (type) {
        case UIReturnKeyDefault: return "换行";
        case UIReturnKeyGo: return "前往";
        case UIReturnKeyGoogle: return "Google";
        case UIReturnKeyJoin: return "加入";
        case UIReturnKeyNext: return "下一项";
        case UIReturnKeyRoute: return "路线";
        case UIReturnKeySearch: return "搜索";
        case UIReturnKeySend: return "发送";
        case UIReturnKeyYahoo: return "Yahoo";
        case UIReturnKeyDone: return "完成";
        case UIReturnKeyEmergencyCall: return "紧急呼叫";
        case UIReturnKeyContinue: return "继续";
    }
    return "换行";
}

// The pads return early and ignore returnKey, as they have no return key. The other types share an
// order drawRect counts on: a third row with wide outer keys, and a fourth that starts with the
// mode and language keys and ends with return.
std::vector<std::vector<std::string>> keyboardRows(UIKeyboardType type, UIReturnKeyType returnKey) {
    switch (type) {
        case UIKeyboardTypeNumberPad: return {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"", "0", "删除"}};
        case UIKeyboardTypeDecimalPad: return {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {".", "0", "删除"}};
        case UIKeyboardTypePhonePad: return {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"+*#", "0", "删除"}};
        default: break;
    }
    const bool numbersFirst = type == UIKeyboardTypeNumbersAndPunctuation;
    std::vector<std::vector<std::string>> rows;
    if (numbersFirst) {
        rows = {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
                {"-", "/", ":", ";", "(", ")", "$", "&", "@"},
                {"#+=", ".", ",", "?", "!", "'", "\"", "删除"}};
    } else {
        rows = {{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
                {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
                {"⇧", "z", "x", "c", "v", "b", "n", "m", "删除"}};
    }
    // The bottom row: the mode keys, the space bar (or the keys a URL or an address needs) and
    // the return key.
    const std::string modeKey = numbersFirst ? "ABC" : "123";
    const std::string languageKey = type == UIKeyboardTypeASCIICapable ? kGlobeKey : "中";
    std::vector<std::string> bottom{modeKey, languageKey, "空格", returnKeyTitle(returnKey)};
    // The URL row gives up the space bar for three short keys, while the e-mail row keeps it
    // beside two others. Both have six keys, so drawRect splits the middle equally in three.
    if (type == UIKeyboardTypeURL) bottom = {modeKey, languageKey, ".", "/", ".com", returnKeyTitle(returnKey)};
    if (type == UIKeyboardTypeEmailAddress) bottom = {modeKey, languageKey, "空格", "@", ".", returnKeyTitle(returnKey)};
    rows.push_back(std::move(bottom));
    return rows;
}

std::shared_ptr<KeyboardController> KeyboardController::shared() { return Singleton<KeyboardController>::shared(); }

KeyboardController::~KeyboardController() = default;

// ---- State --------------------------------------------------------------------------------------

CGRect KeyboardController::shownFrame() const {
    // Depends on height_ but not on visible_, so a resize gets its two rects by calling this
    // before and after changing height_. On a 375 by 667 screen a height of 216 puts the top edge
    // at 451.
    const CGRect screen = UIScreen::mainScreen()->bounds();
    return CGRectMake(0, screen.size.height - height_, screen.size.width, height_);
}

CGRect KeyboardController::hiddenFrame(CGFloat height) const {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    return CGRectMake(0, screen.size.height, screen.size.width, height);
}

CGRect KeyboardController::frame() const {
    // height_ is 0 until the first show and keeps the last height after a hide, so the settings
    // value stands in just before that first show.
    return visible_ ? shownFrame() : hiddenFrame(height_ > 0 ? height_ : settings().keyboardHeight);
}

std::shared_ptr<UIView> KeyboardController::visibleInputView() const { return visible_ ? inputView_ : nullptr; }

std::shared_ptr<UIView> KeyboardController::visibleAccessoryView() const { return visible_ ? accessoryView_ : nullptr; }

std::shared_ptr<UIResponder> KeyboardController::inputResponder() const {
    // Unlike currentInput, this reports a text input even when it does not accept keyboard edits.
    // With no first responder the cast gives null as well.
    auto first = UIResponder::currentFirstResponder();
    return dynamic_cast<UITextInput*>(first.get()) ? first : nullptr;
}

UITextInput* KeyboardController::currentInput() const {
    auto* input = dynamic_cast<UITextInput*>(UIResponder::currentFirstResponder().get());
    return input && input->acceptsKeyboardEdits() ? input : nullptr;
}

// ---- Keys ---------------------------------------------------------------------------------------

bool KeyboardController::typeText(std::string_view text) {
    // Asked up front so that empty text also reports false without an input. With one, empty text
    // returns true and types nothing.
    if (!currentInput()) return false;
    const std::string whole(text);
    // Positions are UTF-16 units, as in NSString ranges: "🌐" has length 2 yet goes in as one
    // insertion, and so does a letter followed by a combining accent.
    const NSUInteger length = utf16Length(whole);
    NSUInteger at = 0;
    while (at < length) {
        const NSRange key = NSString::rangeOfComposedCharacterSequenceAtIndex(whole, at);
        // A zero-length range would leave the position unchanged and the loop would not end.
        if (key.length == 0) break;
        // The first responder may change while typing (a delegate resigns it).
        if (!insertText(NSString::substringWithRange(whole, key))) return false;
        at = key.end();
    }
    return true;
}

template <class Keys>
bool KeyboardController::withInput(Keys&& keys) {
    // Holds the responder for the whole call: an edit can run delegate code that resigns and
    // releases it, while input is a raw pointer into it.
    auto keep = UIResponder::currentFirstResponder();
    UITextInput* input = currentInput();
    if (!input) return false;
    keys(*input);
    if (systemKeyboardView_) systemKeyboardView_->setNeedsDisplay();  // the composition it shows
    return true;
}

bool KeyboardController::insertText(std::string_view text) {
    return withInput([&](UITextInput& input) { input.insertText(text); });
}

// A count of zero or less returns true without looking for an input. If the input goes away
// part-way, the deletions already made stay.
bool KeyboardController::deleteBackward(int times) {
    for (int i = 0; i < times; ++i) {
        // The first responder may change between keys.
        if (!withInput([](UITextInput& input) { input.deleteBackward(); })) return false;
    }
    return true;
}

bool KeyboardController::pressReturn() {
    // Without an input this test is passed over, and withInput supplies the false.
    if (UITextInput* input = currentInput(); input && !input->isReturnKeyEnabled()) return false;
    return withInput([](UITextInput& input) { input.returnKeyPressed(); });
}

bool KeyboardController::setMarkedText(std::string_view text) {
    // The selection counts UTF-16 units within the marked text: for "ni" it is {2, 0}, a caret
    // after the second letter.
    return withInput([&](UITextInput& input) { input.setMarkedText(text, NSMakeRange(utf16Length(text), 0)); });
}

bool KeyboardController::unmarkText() {
    return withInput([](UITextInput& input) { input.unmarkText(); });
}

void KeyboardController::setInputLanguage(const std::string& language) {
    if (language == language_) return;
    // Stored before posting, so an observer that asks for the language gets the new one.
    language_ = language;
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextInputCurrentInputModeDidChangeNotification,
                                                                nullptr);
}

// ---- Focus --------------------------------------------------------------------------------------

void KeyboardController::beginFocusTransfer() {
    // Transfers may nest. Just the outermost begin clears the flags, so an inner pair does not
    // wipe what the outer one has recorded.
    if (transferDepth_++ == 0) {
        resignedDuringTransfer_ = false;
        becameDuringTransfer_ = false;
    }
}

void KeyboardController::endFocusTransfer() {
    if (transferDepth_ == 0) return;
    // Carries out the hide a resignation put off, if no input took over. Moving between two fields
    // sets both flags and the keyboard stays; if the new field refuses the role after the old one
    // resigned, it hides here.
    if (--transferDepth_ == 0 && resignedDuringTransfer_ && !becameDuringTransfer_ && visible_) hide();
}

void KeyboardController::inputDidBecomeFirstResponder(const std::shared_ptr<UIResponder>& responder,
                                                      const std::shared_ptr<UIView>& inputView,
                                                      const std::shared_ptr<UIView>& accessoryView) {
    if (transferDepth_ > 0) becameDuringTransfer_ = true;
    show(responder, inputView, accessoryView);
}

void KeyboardController::inputDidResignFirstResponder(const std::shared_ptr<UIResponder>& responder) {
    // When no served input is known, because it has expired or hide reset it, the mismatch test
    // below is passed over and the resignation counts.
    auto current = responder_.lock();
    if (current && responder && current != responder) return;  // not the input the keyboard serves
    if (transferDepth_ > 0) {
        resignedDuringTransfer_ = true;
        return;
    }
    if (visible_) hide();
}

void KeyboardController::inputViewsChanged(const std::shared_ptr<UIResponder>& responder,
                                           const std::shared_ptr<UIView>& inputView,
                                           const std::shared_ptr<UIView>& accessoryView) {
    if (!visible_ || responder_.lock() != responder) return;
    show(responder, inputView, accessoryView);
}

// ---- Showing and hiding -------------------------------------------------------------------------

void KeyboardController::show(const std::shared_ptr<UIResponder>& responder, const std::shared_ptr<UIView>& inputView,
                              const std::shared_ptr<UIView>& accessoryView) {
    // Must come before the new views are stored: with a hide still pending, flushPending resets
    // inputView_ and accessoryView_ and would wipe them.
    flushPending();
    responder_ = responder;
    inputView_ = inputView;
    accessoryView_ = accessoryView;
    // installViews sizes the views by the same rule, and the two must agree or the window would
    // not fit its content. A 44-point accessory over the 216-point keyboard gives 260.
    const CGFloat inputHeight = inputView ? inputView->frame().size.height : settings().keyboardHeight;
    const CGFloat height = inputHeight + (accessoryView ? accessoryView->frame().size.height : 0);
    installViews();
    if (!visible_) {
        visible_ = true;
        height_ = height;
        const CGRect begin = hiddenFrame(height);
        const CGRect end = shownFrame();
        // Placed below the screen at the new height before it is unhidden, so the slide starts
        // there and not from the last frame.
        window_->setFrame(begin);
        window_->setHidden(false);
        // Observers run inside post, with visible_ and height_ already set, so frame() gives them
        // the end frame.
        post(UIKeyboardWillChangeFrameNotification, begin, end);
        post(UIKeyboardWillShowNotification, begin, end);
        moveWindow(end);
        schedule(UIKeyboardDidShowNotification, UIKeyboardDidChangeFrameNotification, begin, end);
    } else if (height != height_) {
        // Read before height_ changes: going from 216 to 260 points moves the top edge from 451 to
        // 407. With an equal height the views are swapped without a frame notification.
        const CGRect begin = shownFrame();
        height_ = height;
        const CGRect end = shownFrame();
        post(UIKeyboardWillChangeFrameNotification, begin, end);
        moveWindow(end);
        schedule(UIKeyboardDidChangeFrameNotification, nullptr, begin, end);
    }
}

void KeyboardController::hide() {
    // Settles an earlier transition while visible_ is still true. Once the flag is false,
    // flushPending would take the window off screen before the slide out.
    flushPending();
    const CGRect begin = shownFrame();
    visible_ = false;
    const CGRect end = hiddenFrame(height_);
    // The input and accessory views are kept on purpose, so they can be seen sliding out;
    // flushPending releases them afterwards.
    responder_.reset();
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillHideNotification, begin, end);
    moveWindow(end);
    schedule(UIKeyboardDidHideNotification, UIKeyboardDidChangeFrameNotification, begin, end);
}

void KeyboardController::post(const char* name, CGRect begin, CGRect end) {
    ValueDictionary info;
    info.set(UIKeyboardFrameBeginUserInfoKey, NSValue::valueWithCGRect(begin));
    info.set(UIKeyboardFrameEndUserInfoKey, NSValue::valueWithCGRect(end));
    info.set(UIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration);
    info.set(UIKeyboardAnimationCurveUserInfoKey, kKeyboardAnimationCurve);
    info.set(UIKeyboardIsLocalUserInfoKey, true);
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, std::move(info));
}

void KeyboardController::schedule(const char* first, const char* second, CGRect begin, CGRect end) {
    pending_ = std::make_unique<Pending>(Pending{first, second, begin, end});
    // Ties the timer to this transition. If a show at 0 s gets 1 and a hide at 0.1 s gets 2, the
    // show's timer at 0.25 s finds a different number and does nothing, and the hide completes at
    // 0.35 s.
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<KeyboardController> weak = weakSelf<KeyboardController>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, secondsToNanos(kKeyboardAnimationDuration)),
                   dispatch_get_main_queue(), [weak, generation] {
                       auto me = weak.lock();
                       if (me && me->generation_ == generation) me->flushPending();
                   });
}

void KeyboardController::flushPending() {
    if (!pending_) return;
    // Copied and cleared before posting: an observer may start another transition, which comes
    // back here and must not find the same notifications again.
    const Pending p = *pending_;
    pending_.reset();
    if (!visible_ && window_) {
        // Off screen now: the window and its views go.
        window_->setHidden(true);
        // A view that has since moved to another parent is left there; just the keyboard's hold on
        // it is dropped.
        if (inputView_ && inputView_->superview() == window_) inputView_->removeFromSuperview();
        if (accessoryView_ && accessoryView_->superview() == window_) accessoryView_->removeFromSuperview();
        inputView_.reset();
        accessoryView_.reset();
    }
    post(p.first, p.begin, p.end);
    // A resize passes nullptr here, as it has a single did-notification.
    if (p.second) post(p.second, p.begin, p.end);
}

void KeyboardController::installViews() {
    // Built on the first show and kept for later ones. The system keyboard view is created but not
    // added yet, since a custom input view may take its place.
    if (!window_) {
        window_ = alloc<UIWindow>();
        window_->initWithFrame(hiddenFrame(settings().keyboardHeight));
        window_->setWindowLevel(kKeyboardWindowLevel);
        window_->setAccessibilityIdentifier("keyboard");
        systemKeyboardView_ = alloc<SystemKeyboardView>();
        systemKeyboardView_->initWithFrame(CGRectMake(0, 0, window_->bounds().size.width, settings().keyboardHeight));
        systemKeyboardView_->setBackgroundColor(UIColor::colorWithRed(0.82, 0.84, 0.86, 1));
        systemKeyboardView_->setAccessibilityIdentifier("system keyboard");
    }
    const CGFloat width = window_->bounds().size.width;
    // Only what the current input shows stays in the window.
    auto subviews = window_->subviews();
    const std::shared_ptr<UIView> body = inputView_ ? inputView_ : systemKeyboardView_;
    for (const auto& sub : subviews) {
        if (sub != body && sub != accessoryView_) sub->removeFromSuperview();
    }
    CGFloat y = 0;
    // The accessory keeps its own height and is stretched to the window's width; y then places the
    // body below it.
    if (accessoryView_) {
        CGRect f = accessoryView_->frame();
        accessoryView_->setFrame(CGRectMake(0, 0, width, f.size.height));
        if (accessoryView_->superview() != window_) window_->addSubview(accessoryView_);
        y = f.size.height;
    }
    CGRect f = body->frame();
    const CGFloat bodyHeight = inputView_ ? f.size.height : settings().keyboardHeight;
    body->setFrame(CGRectMake(0, y, width, bodyHeight));
    if (body->superview() != window_) window_->insertSubviewAtIndex(body, 0);
    // The same view serves inputs with different keyboard and return key types, so its keys have
    // to be redrawn after a focus change.
    systemKeyboardView_->setNeedsDisplay();
}

void KeyboardController::moveWindow(CGRect to) {
    if (!window_) return;
    // UIKit keeps the curve in the option bits from 16 up, so curve 7 becomes 458752. It matches
    // the curve in the user info, which lets other views move in step with the keyboard.
    const UIViewAnimationOptions curve = static_cast<UIViewAnimationOptions>(kKeyboardAnimationCurve) << 16;
    auto window = window_;
    // The block refers to the local window by reference, which relies on it running before
    // animateWithDuration returns, as it does in UIKit.
    UIView::animateWithDuration(kKeyboardAnimationDuration, 0, curve, [&] { window->setFrame(to); }, nullptr);
}

}  // namespace platform
