/*
 * Runs the anonymous complaint screen, either as a form or as the view of a complaint already
 * filed. Role, ride and the filed flag must be set before the view loads, because viewDidLoad
 * reads them to pick the request. For the form, the reasons reply builds the rows, ticks and edits
 * feed checkSubmitBtn, and submit passes through an alert to sendComplaint. Both branches end in
 * loadSuccessViewWithTitleContent. The tick boxes themselves hold the selection; there is no
 * separate list of chosen reasons.
 */
#include "ratings/KLFeedBackViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "core/api/HttpManager.h"
#include "core/model/FeedBackV3Entity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ratings/InputView.h"
#include "ratings/KLFeedBackEntity.h"
#include "ratings/KLFeedBackHeaderView.h"
#include "ratings/KLFeedBackSuccessView.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLTypedTextKeeper.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLFeedBackViewController) {
    // Setting the role by name goes through setUserRole, so a value other than 2 is stored as 1.
    cls.property("role", &Self::userRole, &Self::setUserRole);
    cls.property("ride_id", &Self::ride_id, &Self::setRide_id);
    cls.property("isFeedBack", &Self::isFeedBack, &Self::setIsFeedBack);
}

namespace {

constexpr const char* kFeedbackReasonsPath = "V3/User/getFeedbackList";
constexpr const char* kFeedbackInfoPath = "V3/User/getFeedbackInfo";
constexpr const char* kFeedbackSendPath = "V3/Common/feedBack";
// Marks the confirmation alert, so that alertDissmissedBy reacts to this one alone.
constexpr long kComplaintAlertTag = 1201;
// Also the top of the reasons panel, which starts right below the header.
constexpr CGFloat kFeedbackHeaderHeight = 40;

// Without a user entity the cid is empty, and the requests are still sent with it.
std::string feedbackUserCid() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->cid : std::string();
}

// The two blocks of one request of the screen: the loading overlay goes on any answer, a
// refusal shows its message, a failure the error's description; an accepted reply's model goes
// to `accepted`.
using FeedBackAccepted = std::function<void(KLFeedBackViewController&, const std::shared_ptr<NSObject>&)>;

// Both blocks hold the screen weakly, so a pending request does not keep it alive after the user
// has left.
std::pair<HttpManager::Success, HttpManager::Failure> feedbackBlocks(const std::weak_ptr<KLFeedBackViewController>& weak,
                                                                     FeedBackAccepted accepted) {
    HttpManager::Success success = [weak, accepted](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model,
                                                    const ErrorEntityPtr& status) {
        auto me = weak.lock();
        if (!me) return;
        UIView_Loading::hideLoading(me->contentView());
        // A missing status counts as accepted; a code other than 0 stops here, so `accepted` does
        // not run and the screen stays as it was.
        if (status && status->code() != 0) {
            KLNotifyView::showMessage(status->message().value_or(""));
            return;
        }
        // The model is passed on unchecked: each callback that needs it casts it and copes with
        // null.
        accepted(*me, model);
    };
    HttpManager::Failure failure = [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
        if (auto me = weak.lock()) UIView_Loading::hideLoading(me->contentView());
        // Outside the check above on purpose of scope: the message needs no screen, so it appears
        // even when the screen has gone.
        KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
    };
    return {std::move(success), std::move(failure)};
}

}  // namespace

void KLFeedBackViewController::initWithUserRole(long role) {
    init();
    setUserRole(role);
}

std::string KLFeedBackViewController::onlineServiceAddress() {
    const Value& site = NSBundle::mainBundle()->objectForInfoDictionaryKey("KeloOperatorSite");
    // A missing or non-string entry leaves the base empty, and the result is then the bare path.
    // Trailing slashes are stripped so that exactly one stands before "app".
    std::string base = site.string() ? *site.string() : std::string();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/app/go/cs/";
}

void KLFeedBackViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    setTitle("匿名投诉");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("goBack", &KLBaseController::goBack));

    serviceButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    serviceButton_->setImage(UIImage::imageNamed("icon_online_service"), UIControlStateNormal);
    serviceButton_->setTitle("在线客服", UIControlStateNormal);
    serviceButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    serviceButton_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    // Opposite insets move the image 2 points left and the title 2 points right, which opens a gap
    // of 4 without changing the button's size.
    serviceButton_->setImageEdgeInsets(UIEdgeInsets{0, -2, 0, 2});
    serviceButton_->setTitleEdgeInsets(UIEdgeInsets{0, 2, 0, -2});
    serviceButton_->addTarget(self(), SEL("onlineService", &KLFeedBackViewController::onlineService), UIControlEventTouchUpInside);
    content->addSubview(serviceButton_);
    cb::make(serviceButton_, [](cb::Maker& m) {
        m.centerX().equalToSuperview();
        m.bottom().equalToSuperview().offset(-20);
    });

    if (!isFeedBack_) {
        std::weak_ptr<KLFeedBackViewController> weak = weakSelf<KLFeedBackViewController>();
        // The screen owns the keeper, so the block takes a weak pointer to avoid a cycle of
        // ownership.
        draftKeeper_ = KLTypedTextKeeper::keeperWithKey(draftKey(rideId_), [weak] {
            auto me = weak.lock();
            // Gives the text only while the own row is ticked and the received view is not up;
            // otherwise it is empty, so a complaint already accepted is not offered for keeping
            // again.
            return me && me->ownText_ && me->ownText_->isTicked() && !me->successView_ ? me->ownText() : std::string();
        });
        auto submitItem = alloc<KLBarButtonItem>();
        submitItem->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(), SEL("submit", &KLFeedBackViewController::submit));
        // Stays disabled until buildForm has run and checkSubmitBtn finds something to send. If
        // the reasons request fails, no form is built and it remains disabled.
        submitItem->setEnable(false);
        setRightItem(submitItem);
        loadReasons();
    } else {
        loadFiledComplaint();
    }
}

// The ride is part of the key, so drafts of different rides do not mix: ride 42 gives
// "Complaint_42_Input_Draft".
std::string KLFeedBackViewController::draftKey(std::int64_t rideId) {
    return "Complaint_" + std::to_string(rideId) + "_Input_Draft";
}

void KLFeedBackViewController::goBack() {
    // Leaving by the arrow discards the form, as it always did.
    if (draftKeeper_) draftKeeper_->drop();
    KLBaseController::goBack();
}

void KLFeedBackViewController::restoreKeptText() {
    auto kept = draftKeeper_ ? draftKeeper_->keptText() : std::nullopt;
    // Needs the finished form, hence the call at the end of buildForm. A row that is already
    // ticked is left alone, so its text is not overwritten.
    if (!kept || !ownText_ || ownText_->isTicked()) return;
    ownText_->showClicked(ownText_->showBtn);
    // Refits the panel to the opened row. The submit check it makes still sees the old text, which
    // is why the text change below has to check again.
    showInputView();
    ownText_->editView->setText(*kept);
    // UIKit does not tell the delegate about text set from code, so it is called by hand to hide
    // the placeholder, apply the length limit, update the counter and check the submit button.
    textViewDidChange(ownText_->editView);
}

void KLFeedBackViewController::onlineService() {
    if (auto url = NSURL::URLWithString(onlineServiceAddress())) platform::systemOpenURL(url);
}

std::shared_ptr<UIButton> KLFeedBackViewController::tickBox(std::size_t index) const {
    // Null before the form is built; the cast also gives null when no button carries the tag.
    if (!panel_) return nullptr;
    return std::dynamic_pointer_cast<UIButton>(panel_->viewWithTag(kTickTagBase + static_cast<long>(index)));
}

// ---- Loading ----

void KLFeedBackViewController::loadReasons() {
    UIView_Loading::showLoading(contentView());
    ValueDictionary params;
    params.set("type", role_ == 2 ? "2" : "1");
    auto [success, failure] = feedbackBlocks(weakSelf<KLFeedBackViewController>(), [](KLFeedBackViewController& me,
                                                                                      const std::shared_ptr<NSObject>& model) {
        if (auto list = std::dynamic_pointer_cast<KLFeedBackListEntity>(model)) {
            for (const auto& reason : list->list) {
                // Null entries are dropped here, so the form and feedWordGet can use reasons_[i]
                // without a check, and row numbers match positions in reasons_.
                if (reason) me.reasons_.push_back(reason);
            }
        }
        // Runs even when the reply held no list: the form then has just the own-text row.
        me.buildForm();
    });
    HttpManager::sharedHttpManager()->httpRequestWithURL(kFeedbackReasonsPath, std::move(params), true, kReasonCacheSeconds,
                                                         std::move(success), std::move(failure),
                                                         HttpModelClass::of<KLFeedBackListEntity>());
}

void KLFeedBackViewController::loadFiledComplaint() {
    UIView_Loading::showLoading(contentView(), "正在加载");
    ValueDictionary params;
    params.set("user_cid", feedbackUserCid());
    params.set("ride_id", std::to_string(rideId_));
    auto [success, failure] = feedbackBlocks(weakSelf<KLFeedBackViewController>(), [](KLFeedBackViewController& me,
                                                                                      const std::shared_ptr<NSObject>& model) {
        auto info = std::dynamic_pointer_cast<KLFeedbackInfo>(model);
        // A reply without the complaint still opens the received view, with an empty text between
        // the quotes.
        me.loadSuccessViewWithTitleContent(kReceivedTitle, info && info->feedback_info ? info->feedback_info->content : std::string());
    });
    HttpManager::sharedHttpManager()->httpRequestWithURL(kFeedbackInfoPath, std::move(params), std::move(success),
                                                         std::move(failure), HttpModelClass::of<KLFeedbackInfo>());
}

// ---- The form ----

void KLFeedBackViewController::buildForm() {
    auto content = contentView();
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    CGFloat height = content->bounds().size.height;
    // A content height of exactly 568 or 480 is cut by 64, so 568 gives 504; other heights are
    // used as they are.
    if (height == 568 || height == 480) height -= 64;

    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(CGRectMake(0, 0, screenWidth, height));
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self()));
    content->addSubview(scrollView_);
    // The scroll view was added after the service button and would otherwise cover it and take its
    // taps.
    content->bringSubviewToFront(serviceButton_);

    header_ = alloc<KLFeedBackHeaderView>();
    header_->initWithFrame(CGRectMake(0, 0, screenWidth, kFeedbackHeaderHeight));
    scrollView_->addSubview(header_);

    const CGFloat panelWidth = screenWidth - 30;
    panel_ = alloc<UIView>();
    // The height starts at 0 and is set by showInputView once the rows are stacked.
    panel_->initWithFrame(CGRectMake(15, kFeedbackHeaderHeight, panelWidth, 0));
    panel_->setBackgroundColor(UIColor::whiteColor());
    panel_->layer()->setCornerRadius(5);
    // Clipping keeps the rows inside the rounded corners and hides whatever lies below the panel's
    // current height.
    panel_->setClipsToBounds(true);
    panel_->layer()->setBorderWidth(0.5);
    panel_->layer()->setBorderColor(KLPalette::separator()->CGColor());
    scrollView_->addSubview(panel_);

    CGFloat y = 0;
    const auto font = UIFont::systemFontOfSize(14);
    for (std::size_t i = 0; i < reasons_.size(); ++i) {
        const std::string& text = reasons_[i]->content;
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectZero);
        label->setFont(font);
        label->setTextColor(KLPalette::rgb(61, 61, 61));
        label->setNumberOfLines(0);
        label->setText(text);
        // On a screen 375 wide the panel is 345 wide: the text runs from 15 to 280 and the tick
        // box from 308 to 330, which leaves 15 at the right edge.
        const CGFloat textHeight = std::ceil(label->sizeThatFits(CGSizeMake(screenWidth - 110, 100000)).height);
        label->setFrame(CGRectMake(15, 15, screenWidth - 110, textHeight));
        auto row = alloc<UIView>();
        // The text has 15 points above and below, so a text 17 high makes a row of 47.
        row->initWithFrame(CGRectMake(0, y, panelWidth, textHeight + 30));
        row->addSubview(label);
        auto tick = UIButton::buttonWithType(UIButtonTypeCustom);
        tick->setFrame(CGRectMake(screenWidth - 67, (textHeight + 30 - 22) / 2, 22, 22));
        tick->setImage(UIImage::imageNamed("b14_checkbox"), UIControlStateNormal);
        tick->setImage(UIImage::imageNamed("b14_checkbox_check"), UIControlStateSelected);
        // The box only shows the state. Taps belong to the row-wide button, which is added later
        // and lies above the text and the box.
        tick->setUserInteractionEnabled(false);
        tick->setTag(kTickTagBase + static_cast<long>(i));
        row->addSubview(tick);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(row->bounds());
        // The row and tick tags share the panel, so their ranges must stay apart: from 123 and 567
        // they do so for up to 444 reasons.
        button->setTag(kRowTagBase + static_cast<long>(i));
        button->addTarget(self(), SEL("rowClicked:", &KLFeedBackViewController::rowClicked), UIControlEventTouchUpInside);
        row->addSubview(button);
        auto line = alloc<UIView>();
        line->initWithFrame(CGRectMake(10, textHeight + 30 - 0.5, panelWidth - 20, 0.5));
        line->setBackgroundColor(KLPalette::separator());
        row->addSubview(line);
        panel_->addSubview(row);
        y += textHeight + 30;
    }
    // Kept for showInputView, which adds the own-text row's current height to it on each opening
    // or closing.
    reasonsHeight_ = y;

    ownText_ = alloc<InputView>();
    ownText_->initWithWidth(panelWidth);
    ownText_->setFrame(CGRectMake(0, y + 1.5, panelWidth, InputView::kClosedHeight));
    ownText_->editView->setDelegate(std::dynamic_pointer_cast<UITextViewDelegate>(self()));
    ownText_->editView->setReturnKeyType(UIReturnKeyDone);
    ownText_->showBtn->addTarget(self(), SEL("showInputView", &KLFeedBackViewController::showInputView),
                                 UIControlEventTouchUpInside);
    panel_->addSubview(ownText_);

    // Made once here but attached to the form only while the own text is being edited.
    endEditingTap_ = alloc<UITapGestureRecognizer>();
    endEditingTap_->initWithTarget(self<NSObject>(), SEL("endFormEditing", &KLFeedBackViewController::endFormEditing));
    // The first call gives the panel its real height. The draft comes after it, when all parts it
    // touches exist.
    showInputView();
    restoreKeptText();
}

void KLFeedBackViewController::updateContentHeight() {
    if (!scrollView_ || !panel_) return;
    const CGFloat bottom = CGRectGetMaxY(panel_->frame());
    // The content is at least the screen height less 20: on a screen of 667, a panel ending at 400
    // still gives 647.
    const CGFloat floor = UIScreen::mainScreen()->bounds().size.height - 20;
    scrollView_->setContentSize(CGSizeMake(scrollView_->bounds().size.width, std::max(bottom, floor)));
}

// Fits the panel to the own-text row after it has opened or closed, then brings scroll range,
// keyboard and submit button in line with it.
void KLFeedBackViewController::showInputView() {
    if (!panel_ || !ownText_) return;
    CGRect frame = panel_->frame();
    // The row's frame is already the new one (the animation keeps only the start for drawing).
    frame.size.height = reasonsHeight_ + ownText_->frame().size.height;
    auto panel = panel_;
    UIView::animateWithDuration(0.3, [panel, frame] { panel->setFrame(frame); });
    // The animation block has already run at this point and set the final frame, so the panel's
    // bottom can be read at once.
    updateContentHeight();
    endFormEditing();
    checkSubmitBtn();
}

void KLFeedBackViewController::rowClicked(const id& sender) {
    auto button = std::dynamic_pointer_cast<UIButton>(sender);
    if (!button || !panel_) return;
    // 444 is kTickTagBase less kRowTagBase (567 - 123): row 2 has tag 125 and its box 569.
    // Changing either base means changing this number too.
    auto tick = std::dynamic_pointer_cast<UIButton>(panel_->viewWithTag(button->tag() + 444));
    if (tick) tick->setSelected(!tick->isSelected());
    checkSubmitBtn();
}

std::string KLFeedBackViewController::ownText() const {
    return ownText_ && ownText_->editView ? ownText_->editView->text() : std::string();
}

std::string KLFeedBackViewController::feedWordGet() const {
    std::string text;
    for (std::size_t i = 0; i < reasons_.size(); ++i) {
        auto tick = tickBox(i);
        // With "A" and "B" ticked and an own text "late again", the result is "A;B;late again;".
        if (tick && tick->isSelected()) text += reasons_[i]->content + ";";
    }
    // Text typed and then unticked stays in the editor but is left out here. The length is not
    // checked, as submit has refused short texts before.
    if (ownText_ && ownText_->isTicked()) text += ownText() + ";";
    return text;
}

void KLFeedBackViewController::checkSubmitBtn() {
    bool enable = false;
    // Stops at the first ticked reason, since one is enough.
    for (std::size_t i = 0; i < reasons_.size() && !enable; ++i) {
        auto tick = tickBox(i);
        enable = tick && tick->isSelected();
    }
    // Seven units enable the button and six do not; submit applies the same limit, so both must
    // change together.
    if (!enable && ownText_ && ownText_->isTicked()) enable = NSString::length(ownText()) > 6;
    // There is no item once the received view is up, so a late call does nothing.
    if (auto item = rightItem()) item->setEnable(enable);
}

void KLFeedBackViewController::endFormEditing() {
    if (ownText_ && ownText_->editView) ownText_->editView->resignFirstResponder();
}

void KLFeedBackViewController::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    // A text view is a scroll view too and reports to this same delegate; without the comparison,
    // scrolling inside the own text would close the keyboard.
    if (scrollView == scrollView_) endFormEditing();
}

// ---- The own text ----

void KLFeedBackViewController::textViewDidBeginEditing(const UITextViewRef&) {
    ownText_->holdText->setHidden(true);
    CGRect frame = scrollView_->frame();
    // Moving the form up by the row's offset in the panel brings the row near the top, above the
    // keyboard; unscrolled, it lands just below the header's height of 40.
    const CGFloat rise = ownText_->frame().origin.y;
    // The form also grows by the part of the panel that hangs below it: a panel ending at 700 in a
    // form 603 high gives 96. The amount is stored because the end of editing must take off the
    // same.
    shift_ = std::max<CGFloat>(0, CGRectGetMaxY(panel_->frame()) - frame.size.height - 1);
    frame.origin.y = -rise;
    frame.size.height += shift_;
    auto form = scrollView_;
    UIView::animateWithDuration(0.3, [form, frame] { form->setFrame(frame); });
    // While attached, a tap on the form ends the editing. It is removed afterwards so that it does
    // not compete with the taps on the rows.
    scrollView_->addGestureRecognizer(endEditingTap_);
}

void KLFeedBackViewController::textViewDidEndEditing(const UITextViewRef&) {
    if (ownText().empty()) ownText_->holdText->setHidden(false);
    CGRect frame = scrollView_->frame();
    frame.origin.y = 0;
    // Must come before shift_ is cleared, or the form would keep the extra height.
    frame.size.height -= shift_;
    shift_ = 0;
    auto form = scrollView_;
    UIView::animateWithDuration(0.3, [form, frame] { form->setFrame(frame); });
    scrollView_->removeGestureRecognizer(endEditingTap_);
}

void KLFeedBackViewController::textViewDidChange(const UITextViewRef& textView) {
    std::string text = textView->text();
    if (!text.empty()) ownText_->holdText->setHidden(true);
    // Text still being composed by an input method is not cut, as that would break the
    // composition; the limit applies at the next change without marked text. 501 units become 500.
    if (!textView->markedTextRange() && NSString::length(text) > kOwnTextMaxLength) {
        text = NSString::substringToIndex(text, kOwnTextMaxLength);
        textView->setText(text);
        endFormEditing();
    }
    checkSubmitBtn();
    // Counts the text after the cut, so the counter agrees with what the editor holds.
    ownText_->textNum->setText(std::to_string(NSString::length(text)));
}

std::optional<bool> KLFeedBackViewController::textViewShouldChangeTextInRangeReplacementText(const UITextViewRef&, NSRange,
                                                                                            const std::string& text) {
    // The return key serves as "Done": it closes the keyboard and enters no line break. Just a
    // lone line break is caught, so pasted text that contains one among other characters passes.
    if (text == "\n") {
        endFormEditing();
        return false;
    }
    return true;
}

// ---- Sending ----

void KLFeedBackViewController::submit() {
    endFormEditing();
    // The button can be enabled by a reason alone, so a short own text has to be caught here as
    // well.
    if (ownText_ && ownText_->isTicked() && NSString::length(ownText()) <= 6) {
        KLNotifyView::showMessage("请至少输入7个字");
        return;
    }
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTag(kComplaintAlertTag);
    alert->setTitle(std::string("提示"));
    alert->setContent(std::string("确认投诉对方？"));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("确认"));
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self()));
    alert->show();
}

void KLFeedBackViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Index 1 is the confirm button; any other way of closing the alert sends nothing and leaves
    // the form as it is.
    if (alert && alert->tag() == kComplaintAlertTag && index == 1) sendComplaint();
}

void KLFeedBackViewController::sendComplaint() {
    // Taken once and captured below, so the received view shows exactly what was sent even if the
    // ticks change meanwhile.
    const std::string text = feedWordGet();
    UIView_Loading::showLoading(contentView());
    ValueDictionary params;
    params.set("cid", feedbackUserCid());
    params.set("ride_id", std::to_string(rideId_));
    params.set("content", text);
    // The app may be ended while it is on its way.
    if (draftKeeper_) draftKeeper_->keep();
    auto [success, failure] = feedbackBlocks(weakSelf<KLFeedBackViewController>(), [text](KLFeedBackViewController& me,
                                                                                          const std::shared_ptr<NSObject>&) {
        // Dropped on acceptance alone: after a refusal or a failure the draft and the form remain,
        // and the user can submit again.
        if (me.draftKeeper_) me.draftKeeper_->drop();
        me.loadSuccessViewWithTitleContent(kReceivedTitle, text);
    });
    HttpManager::sharedHttpManager()->httpRequestWithURL(kFeedbackSendPath, std::move(params), std::move(success),
                                                         std::move(failure));
}

void KLFeedBackViewController::loadSuccessViewWithTitleContent(const std::string& title, const std::string& content) {
    // Without the item the complaint cannot be submitted a second time; the form itself stays in
    // place beneath the new scroll view.
    setRightItem(nullptr);
    auto holder = contentView();
    successScroll_ = alloc<UIScrollView>();
    successScroll_->initWithFrame(holder->bounds());
    successScroll_->setShowsVerticalScrollIndicator(false);
    successScroll_->setShowsHorizontalScrollIndicator(false);
    successScroll_->setAlwaysBounceVertical(true);
    successScroll_->setBackgroundColor(KLPalette::pageBackground());
    holder->addSubview(successScroll_);
    auto service = serviceButton_;
    cb::make(successScroll_, [&](cb::Maker& m) {
        m.left().right().top().equalToSuperview();
        // The scroll area ends 10 points above the service button, so long texts scroll without
        // running under it.
        m.bottom().equalTo(cb::attr(service).top()).offset(-10);
    });
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    successView_ = alloc<KLFeedBackSuccessView>();
    successView_->initWithFrameWithTitleContent(CGRectMake(0, 0, screen.width, screen.height - 20), title,
                                                "\"" + content + "\"");
    // The first frame matters for its width, at which the text is measured; the height is then
    // replaced by the one derived from the text.
    const CGSize size = successView_->intrinsicContentSize();
    successView_->setFrame(CGRectMake(0, 0, size.width, size.height));
    successScroll_->addSubview(successView_);
    successScroll_->setContentSize(size);
    // The new scroll view was added on top, so the button has to be raised again to stay visible
    // and tappable.
    holder->bringSubviewToFront(serviceButton_);
}
