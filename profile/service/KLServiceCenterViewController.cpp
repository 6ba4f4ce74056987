/*
 * Builds the answer screen in code, reacts to taps, typing and the keyboard, and posts the written
 * feedback. viewDidLoad lays out the bar, the answer with the form, and the foot line before it
 * measures, since updateScrollerHeight reads the frames made by all three. The text is read
 * through feedbackText, gated by textViewDidChange, checked again by submit, posted by
 * loadFeedBackRequest, and stored under one of two defaults keys by saveDraft or keepUnsentText.
 * The question entity has to be set before the view loads, because the labels are filled from it
 * only then.
 */
#include "profile/service/KLServiceCenterViewController.h"

#include <algorithm>

#include "core/api/HttpManager.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication+Leaving.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/service/KLCustomerServiceController.h"
#include "profile/service/KLFeedBackShowListEntity.h"
#include "profile/service/KLServerChooseViewController.h"
#include "ratings/KLFeedBackViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/text/KLTextInputView.h"

KELO_CLASS(KLServiceCenterViewController) {}

namespace {

// The bool exists so that the lambda runs while the program's static objects are set up. From then
// on the storyboard can make this screen by its identifier, with no call from here.
[[maybe_unused]] const bool kKLServerStoryboardRegistered = [] {
    platform::registerStoryboard(KLServiceCenterViewController::kStoryboardName)
        .scene(KLServiceCenterViewController::kSceneIdentifier, [] { return alloc<KLServiceCenterViewController>(); });
    return true;
}();

constexpr const char* kServiceLineText = "以上内容没有帮助到您？联系在线客服";
// Has to stay the tail of kServiceLineText: loadFootView colours the last units of the line by
// this length and does not search for the words.
constexpr const char* kServiceLineLink = "在线客服";
// Serves both as the height of the question label and as the y of the line under it. The answer
// starts 12 points lower, at 56.5.
constexpr CGFloat kAnswerTitleHeight = 44.5;
constexpr CGFloat kFormHintHeight = 28;
constexpr CGFloat kFormBoxHeight = 150;

UIViewRef hairline(const CGRect& frame) {
    auto line = alloc<UIView>();
    line->initWithFrame(frame);
    line->setBackgroundColor(KLPalette::rgb(236, 236, 236));
    return line;
}

}  // namespace

// Covers a screen that is destroyed while it still observes. After a normal viewWillDisappear the
// flag is already false and nothing is left to remove.
KLServiceCenterViewController::~KLServiceCenterViewController() {
    if (observingKeyboard_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void KLServiceCenterViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    loadNavigationView();
    loadMainView();
    loadFootView();
    // Hidden before the first measuring, because updateScrollerHeight places the foot line by what
    // is visible.
    inputBackView_->setHidden(true);
    updateScrollerHeight();
    // The callback holds the screen weakly, so observing the app does not prolong the screen's
    // life. Once the screen is gone the lock fails and the call does nothing.
    std::weak_ptr<KLServiceCenterViewController> weak = weakSelf<KLServiceCenterViewController>();
    leavingForeground_ = UIApplication_Leaving::observeLeavingForeground([weak] {
        if (auto me = weak.lock()) me->keepUnsentText();
    });
}

void KLServiceCenterViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // One registration at a time. keyboardWillChangeFrame adds to the current inset and offset, so
    // a second registration could shift the form twice for one notification.
    if (!observingKeyboard_) {
        NSNotificationCenter::defaultCenter()->addObserver(
            self<NSObject>(), SEL("keyboardWillChangeFrame:", &KLServiceCenterViewController::keyboardWillChangeFrame),
            UIKeyboardWillChangeFrameNotification, nullptr);
        observingKeyboard_ = true;
    }
}

void KLServiceCenterViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (observingKeyboard_) {
        NSNotificationCenter::defaultCenter()->removeObserver(this);
        observingKeyboard_ = false;
    }
}

// ---- Layout ----

void KLServiceCenterViewController::loadNavigationView() {
    setTitle("联系客服");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                      SEL("backButtonClick:", &KLServiceCenterViewController::backButtonClick));
    auto submitItem = alloc<KLBarButtonItem>();
    submitItem->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(), SEL("submit", &KLServiceCenterViewController::submit));
    // Off until textViewDidChange finds a length in range. submit repeats the length check and
    // does not rely on this state.
    submitItem->setEnable(false);
    setRightItem(submitItem);
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
}

void KLServiceCenterViewController::loadMainView() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    mainBackView_ = alloc<UIScrollView>();
    mainBackView_->initWithFrame(content->bounds());
    mainBackView_->setShowsVerticalScrollIndicator(false);
    mainBackView_->setShowsHorizontalScrollIndicator(false);
    mainBackView_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self()));
    content->addSubview(mainBackView_);
    // The control carries all of the scrolled content, so a touch on an empty place lands on it
    // and closes the keyboard. The member is typed as a plain view, hence the cast before
    // addTarget.
    control_ = alloc<UIControl>();
    control_->initWithFrame(CGRectMake(0, 0, width, content->bounds().size.height));
    if (auto touchArea = std::dynamic_pointer_cast<UIControl>(control_)) {
        touchArea->addTarget(self(), SEL("View_TouchDown:", &KLServiceCenterViewController::View_TouchDown), UIControlEventTouchDown);
    }
    mainBackView_->addSubview(control_);

    // The answer area: the question on a 44.5-point line, the answer under it, fitted.
    answerShowBackView_ = alloc<UIView>();
    // The height stays 0 until a question is laid out below. Without one the area is hidden
    // instead.
    answerShowBackView_->initWithFrame(CGRectMake(0, 15, width, 0));
    answerShowBackView_->setBackgroundColor(UIColor::whiteColor());
    feedTitleLabel_ = alloc<UILabel>();
    feedTitleLabel_->initWithFrame(CGRectMake(15, 0, width - 30, kAnswerTitleHeight));
    feedTitleLabel_->setFont(UIFont::boldSystemFontOfSize(15));
    feedTitleLabel_->setTextColor(KLPalette::rgb(61, 61, 61));
    answerShowBackView_->addSubview(feedTitleLabel_);
    feedAnswerLabel_ = alloc<UILabel>();
    feedAnswerLabel_->initWithFrame(CGRectMake(15, kAnswerTitleHeight + 12, width - 30, 0));
    feedAnswerLabel_->setFont(UIFont::systemFontOfSize(14));
    feedAnswerLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    feedAnswerLabel_->setNumberOfLines(0);
    answerShowBackView_->addSubview(feedAnswerLabel_);
    control_->addSubview(answerShowBackView_);

    // Where the form starts when there is no question. With one it moves to 15 points under the
    // answer area: for an empty answer the label ends at 56.5, the area is 71.5 high and ends at
    // 86.5, and the form starts at 101.5.
    CGFloat formTop = 15;
    if (feedBackEntity_) {
        feedTitleLabel_->setText(feedBackEntity_->question);
        feedAnswerLabel_->setText(feedBackEntity_->anwser);
        CGRect answer = feedAnswerLabel_->frame();
        // An empty answer gets height 0 outright. Otherwise the width alone decides the wrapping,
        // since 100000 leaves the height practically unlimited.
        answer.size.height = feedBackEntity_->anwser.empty() ? 0 : feedAnswerLabel_->sizeThatFits(CGSizeMake(width - 30, 100000)).height;
        feedAnswerLabel_->setFrame(answer);
        CGRect area = answerShowBackView_->frame();
        area.size.height = CGRectGetMaxY(answer) + 15;
        answerShowBackView_->setFrame(area);
        answerShowBackView_->addSubview(hairline(CGRectMake(0, 0, width, 0.5)));
        answerShowBackView_->addSubview(hairline(CGRectMake(15, kAnswerTitleHeight, width - 15, 0.5)));
        formTop = CGRectGetMaxY(area) + 15;
    } else {
        answerShowBackView_->setHidden(true);
    }

    // The form: a hint, then the framed text input.
    inputBackView_ = alloc<UIView>();
    // The form gets its real frame although it starts hidden, because updateScrollerHeight takes
    // its bottom in either state.
    inputBackView_->initWithFrame(CGRectMake(0, formTop, width, kFormHintHeight + kFormBoxHeight));
    backLabel_ = alloc<UILabel>();
    backLabel_->initWithFrame(CGRectMake(15, 0, width - 30, 20));
    backLabel_->setFont(UIFont::systemFontOfSize(14));
    backLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    backLabel_->setText("意见反馈");
    inputBackView_->addSubview(backLabel_);
    backgroundView_ = alloc<UIView>();
    backgroundView_->initWithFrame(CGRectMake(15, kFormHintHeight, width - 30, kFormBoxHeight));
    backgroundView_->setBackgroundColor(UIColor::whiteColor());
    backgroundView_->layer()->setCornerRadius(5);
    backgroundView_->setClipsToBounds(true);
    backgroundView_->layer()->setBorderWidth(0.5);
    backgroundView_->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
    textView_ = alloc<KLTextInputView>();
    textView_->initWithFrame(backgroundView_->bounds());
    textView_->setMaxTextNumber(static_cast<std::int64_t>(kMaxLength));
    textView_->setPlaceHolder("请留下你宝贵的建议，15-500字");
    textView_->setInputDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self()));
    backgroundView_->addSubview(textView_);
    inputBackView_->addSubview(backgroundView_);
    control_->addSubview(inputBackView_);
    // The key is shared with the chooser. A stored draft fills the input and hides the hint above
    // it; with none the input stays empty and the hint shows.
    if (auto draft = NSUserDefaults::standardUserDefaults()->stringForKey(KLServerChooseViewController::kDraftKey)) {
        textView_->setText(*draft);
        backLabel_->setHidden(true);
    }
}

void KLServiceCenterViewController::loadFootView() {
    const CGFloat width = contentView()->bounds().size.width;
    auto title = NSMutableAttributedString::attributedStringWithString(kServiceLineText);
    const NSUInteger length = title->length();
    const NSUInteger linkLength = NSString::length(kServiceLineLink);
    title->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(12)), NSMakeRange(0, length));
    title->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(102, 102, 102)), NSMakeRange(0, length));
    // Added after the grey, because a later colour replaces an earlier one where their ranges
    // meet. The line has 17 UTF-16 units and the link 4, so the orange covers units 13 to 16.
    title->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(255, 139, 15)), NSMakeRange(length - linkLength, linkLength));
    footButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    footButton_->setAttributedTitle(title, UIControlStateNormal);
    footButton_->titleLabel()->setNumberOfLines(0);
    footButton_->titleLabel()->setTextAlignment(NSTextAlignmentLeft);
    const CGSize size = ApplicationUtils::CGSizeWithSize(CGSizeMake(width - 30, 0), kServiceLineText, 12);
    // Measured with the same 12-point font as the attributed title, or the frame would not fit the
    // text. The cap keeps at least 15 points free at each side: on a width of 375 the button is at
    // most 345 wide.
    const CGFloat textWidth = std::min(width - 30, NSStringDrawing::sizeWithFont(kServiceLineText, UIFont::systemFontOfSize(12)).width);
    // The y of 0 is provisional; updateScrollerHeight moves the line into place.
    footButton_->setFrame(CGRectMake((width - textWidth) / 2, 0, textWidth, size.height));
    footButton_->addTarget(self(), SEL("showFeedbackForm", &KLServiceCenterViewController::showFeedbackForm), UIControlEventTouchUpInside);
    control_->addSubview(footButton_);
    // A transparent button laid over the link words. It is added after the foot button and so lies
    // above it: a tap on the link opens the online service, a tap elsewhere on the line reveals
    // the form. Its frame is set in updateScrollerHeight.
    onlineButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    onlineButton_->setBackgroundColor(UIColor::clearColor());
    onlineButton_->setAccessibilityIdentifier("onlineService");
    onlineButton_->addTarget(self(), SEL("onlineService", &KLServiceCenterViewController::onlineService), UIControlEventTouchUpInside);
    control_->addSubview(onlineButton_);
}

// The line sits 10 points under the answer area, or under the form once the form shows; the
// scrolled height follows the form's bottom.
void KLServiceCenterViewController::updateScrollerHeight() {
    const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
    // The form lies under the answer area, so once it shows it is the lowest content and the line
    // goes below it.
    const UIViewRef& above = !inputBackView_->isHidden() ? inputBackView_ : answerShowBackView_;
    // Both can be hidden only when there is no question and the form is still closed. The line
    // then starts at 15, where the answer area would have been.
    const CGFloat lineTop = above->isHidden() ? 15 : CGRectGetMaxY(above->frame()) + 10;
    CGRect line = footButton_->frame();
    line.origin.y = lineTop;
    footButton_->setFrame(line);
    // Follows the line's right end, where the link words are, and is centred on it vertically. A
    // line that ends at x = 290 puts the button from 210 to 290.
    onlineButton_->setFrame(CGRectMake(CGRectGetMaxX(line) - 80, CGRectGetMidY(line) - 10, 80, 20));
    const CGFloat bottom = CGRectGetMaxY(inputBackView_->frame());
    // The bottom of the form counts even while it is hidden. On a 667-point screen the limit is
    // 583: a form ending at 300 gives a height of 647, one ending at 600 gives 660. The extra 60
    // leaves room for the line below the form.
    scrollerHeight_ = bottom >= screenHeight - 84 ? bottom + 60 : screenHeight - 20;
    // The control has to grow with the content, since views outside their parent's bounds get no
    // touches.
    CGRect area = control_->frame();
    area.size.height = scrollerHeight_;
    control_->setFrame(area);
    mainBackView_->setContentSize(CGSizeMake(mainBackView_->bounds().size.width, scrollerHeight_));
}

// The order matters: the form must be visible before the measuring, or the line would stay under
// the answer and cover it. Focus comes last, because keyboardWillChangeFrame ignores a hidden form
// and needs its final position. Nothing after viewDidLoad hides the form again.
void KLServiceCenterViewController::showFeedbackForm() {
    inputBackView_->setHidden(false);
    updateScrollerHeight();
    textView_->becomeFirstResponder();
}

void KLServiceCenterViewController::onlineService() {
    // An address that does not make a URL is ignored without a message.
    if (auto url = NSURL::URLWithString(KLFeedBackViewController::onlineServiceAddress())) platform::systemOpenURL(url);
}

// Null until the view has loaded, as the text input is made in loadMainView.
std::shared_ptr<UILabel> KLServiceCenterViewController::numTextView() const {
    return textView_ ? textView_->textNumberlabel() : nullptr;
}

// Before the view has loaded this gives an empty text, which callers can't tell from an empty
// form.
std::string KLServiceCenterViewController::feedbackText() const { return textView_ ? textView_->text() : std::string(); }

// ---- Editing ----

void KLServiceCenterViewController::endEditing() {
    if (textView_) textView_->resignFirstResponder();
}

void KLServiceCenterViewController::textViewDidChange(const UITextViewRef&) {
    // Counts UTF-16 units with both limits included: 14 is off, 15 and 500 are on, 501 is off.
    // Emoji are not looked at here, so the item can be on for a text that submit then refuses.
    const std::size_t length = NSString::length(feedbackText());
    if (auto item = rightItem()) item->setEnable(length >= kMinLength && length <= kMaxLength);
}

void KLServiceCenterViewController::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    // This object is also the text input's delegate, so the source is compared: only a drag of the
    // main scroll view ends editing.
    if (scrollView == mainBackView_) endEditing();
}

void KLServiceCenterViewController::View_TouchDown(const id&) {
    endEditing();
    // Takes back the offset that keyboardWillChangeFrame added, by scrolling to the top.
    mainBackView_->setContentOffset(CGPointMake(0, 0), true);
}

void KLServiceCenterViewController::keyboardWillChangeFrame(std::shared_ptr<NSNotification> notification) {
    // The loaded check has to come before the form is touched, because inputBackView_ is null
    // until loadMainView has run.
    if (!notification || !isViewLoaded() || inputBackView_->isHidden()) return;
    auto endValue = notification->userInfo()[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    if (!endValue) return;
    // Converting to a null view gives window coordinates, which can be compared with the
    // keyboard's frame.
    const CGRect form = inputBackView_->convertRectToView(inputBackView_->bounds(), nullptr);
    // With the form ending at 600 and the keyboard's top at 480 the overlap is 120. A keyboard
    // that stays clear of the form gives 0 and changes neither inset nor offset.
    const CGFloat overlap = std::max<CGFloat>(0, CGRectGetMaxY(form) - CGRectGetMinY(endValue->CGRectValue()));
    if (overlap <= 0) return;
    UIEdgeInsets inset = mainBackView_->contentInset();
    // The amount is added and not set, because the measured form position already contains earlier
    // shifts. After a shift of 120 the form ends at 480; a keyboard top rising to 440 then adds
    // only the 40 still covered.
    inset.bottom = std::max<CGFloat>(0, inset.bottom + overlap);
    mainBackView_->setContentInset(inset);
    CGPoint offset = mainBackView_->contentOffset();
    // The offset moves by the same amount as the inset, which lengthens the scrollable range
    // enough to hold the new position.
    offset.y += overlap;
    mainBackView_->setContentOffset(offset, false);
}

// ---- Sending ----

void KLServiceCenterViewController::submit() {
    // One copy of the text goes through the checks and into the request. Length is tested before
    // emoji, so a short text with an emoji is told to be too short.
    const std::string text = feedbackText();
    const std::size_t length = NSString::length(text);
    if (length < kMinLength) {
        KLNotifyView::showMessage("请至少输入15个字");
    } else if (length > kMaxLength) {
        KLNotifyView::showMessage("请留下您的宝贵建议,15~500字内");
    } else if (ApplicationUtils::stringContainsEmoji(text)) {
        KLNotifyView::showMessage("暂不支持表情输入，请重新输入");
    } else {
        loadFeedBackRequest(text);
    }
}

void KLServiceCenterViewController::loadFeedBackRequest(const std::string& text) {
    endEditing();
    UIView_Loading::showLoading(contentView(), "发送反馈中...");
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    // Without a signed-in user the field is still sent, with an empty value; the token below is
    // treated the same way.
    params.set("cid", user ? user->cid : std::string());
    params.set("token", KLAuth::token().value_or(""));
    params.set("content", text);
    // The field is left out altogether when the screen shows no question.
    if (feedBackEntity_) params.set("feedback_qa_id", std::to_string(feedBackEntity_->_id));
    keepUnsentText();  // the app may be ended while it is on its way
    // Both callbacks hold the screen weakly. A reply that comes after the screen is gone is
    // dropped whole, with no toast, no navigation and no event.
    std::weak_ptr<KLServiceCenterViewController> weak = weakSelf<KLServiceCenterViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        kFeedbackPath, std::move(params),
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            // A null status counts as accepted, just like code 0. A refusal shows the server's own
            // message and leaves the text in the form and in the kept draft.
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
                return;
            }
            auto defaults = NSUserDefaults::standardUserDefaults();
            // Only the kept text is dropped. The ordinary draft stays as it was, because no pop
            // follows that would write or remove it.
            defaults->removeObjectForKey(KLServerChooseViewController::kKeptDraftKey);
            defaults->synchronize();
            KLNotifyView::showMessage("感谢您的反馈，我们会尽快处理!");
            if (auto navigation = me->navigationController()) {
                auto screens = navigation->viewControllers();
                auto history = alloc<KLCustomerServiceController>();
                history->init();
                // Swaps the last screen of the stack, so root, chooser, answer becomes root,
                // chooser, history, and going back from the history leads to the chooser. The
                // strong pointer taken above keeps this screen alive until the callback ends.
                if (!screens.empty()) screens.back() = history;
                else screens.push_back(history);
                navigation->setViewControllers(screens, true);
            }
            UsageAnalytics::primary()->event("taxi_feedback_success");
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr&) {
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            KLNotifyView::showMessage("发送失败");
        });
}

// ---- Leaving ----

void KLServiceCenterViewController::backButtonClick(const id&) {
    // Ends editing first, so that the question does not appear over an open keyboard.
    endEditing();
    // A single character is enough to ask; the length limits of submit play no part here.
    if (!feedbackText().empty()) {
        KLServerChooseViewController::showLeaveQuestion("提示", 0, std::dynamic_pointer_cast<KLAlertDelegate>(self()));
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLServiceCenterViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Index 1 confirms leaving; another index keeps the screen and its text.
    if (index != 1) return;
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Saving hangs on the pop and not on the back button, so a direct return and a confirmed one both
// pass through saveDraft.
void KLServiceCenterViewController::willPopViewControllerAnimated() { saveDraft(); }

void KLServiceCenterViewController::saveDraft() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string text = feedbackText();
    // An empty text removes the entry, so that a draft once cleared by the user does not come back
    // in the next form.
    if (text.empty()) defaults->removeObjectForKey(KLServerChooseViewController::kDraftKey);
    else defaults->setObject(Value(text), KLServerChooseViewController::kDraftKey);
    // Gone its normal way: the draft above is all there is.
    defaults->removeObjectForKey(KLServerChooseViewController::kKeptDraftKey);
    defaults->synchronize();
}

// Writes only the kept entry and leaves the ordinary draft alone. It runs when the app leaves the
// foreground and just before a request goes out; synchronize follows at once, because the app may
// end soon after.
void KLServiceCenterViewController::keepUnsentText() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string text = feedbackText();
    if (text.empty()) defaults->removeObjectForKey(KLServerChooseViewController::kKeptDraftKey);
    else defaults->setObject(Value(text), KLServerChooseViewController::kKeptDraftKey);
    defaults->synchronize();
}
