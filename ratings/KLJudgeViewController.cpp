/*
 * Runs the screen on which a user rates the other side of a ride: stars, complaint buttons, a text
 * and impression tags. The views are built once and then placed by a single layout method, which
 * star changes, keyboard events and the tag panel call again. Submitting checks the input, saves
 * the draft and posts the rating; the reply then leads to a rewording alert, a store review offer,
 * a web page, or simply back. The draft is stored per ride and goes once the server accepts the
 * rating, even if the screen has closed by then.
 */
#include "ratings/KLJudgeViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/store/KLLocalCache.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/Version.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/NSValue.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/KLStarView.h"
#include "ui/overlays/KLInputViewController.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/KLTypedTextKeeper.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLTextInputView.h"

// Registers the three inputs for key-value access by name. They have to be set before the view
// loads, because viewDidLoad uses the ride for the draft key and the target cid for the tag panel.
KELO_CLASS(KLJudgeViewController) {
    cls.property("rideId", &Self::rideId, &Self::setRideId);
    cls.property("userRole", &Self::userRole, &Self::setUserRole);
    cls.property("judgeTargetCid", &Self::judgeTargetCid, &Self::setJudgeTargetCid);
}

namespace {

// The number seven is written out here and again in lengthProblem, so a change of kMinJudgeLength
// has to touch both texts.
constexpr const char* kJudgePlaceholder = "7字以上，认真评价，拼车才有乐趣哦！";
constexpr const char* kJudgeApology = "抱歉让您体验不爽，我们将尽快处理。您也可以匿名投诉对方哦！";
constexpr CGFloat kJudgeStarSide = 30;
constexpr CGFloat kJudgeRowHeight = 40;

// Gives an empty string for a missing key, a value that is not a string, or a reply that is not an
// object; callers treat all of these as "nothing there".
std::string judgeReplyText(const Json& object, const char* key) {
    auto it = object.is_object() ? object.find(key) : object.end();
    return object.is_object() && it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Every occurrence of `from` in `text` becomes `to`; the replaced text is not searched again.
std::string replaceAllOf(std::string text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps over the inserted text. Replacing "a" by "aa" would otherwise find its own result
        // again and again.
        at += to.size();
    }
    return text;
}

}  // namespace

// ---- Pure rules ----

ValueDictionary KLJudgeViewController::parametersFor(const Rating& rating) {
    ValueDictionary params;
    params.set("user_cid", rating.userCid);
    params.set("ride_id", rating.rideId);
    params.set("score", std::to_string(rating.stars));
    params.set("content", rating.content);
    // The three flags say that something was fine, so a pressed complaint button sends "0". Five
    // stars override the buttons: someone who presses "没准时到达" at 3 stars and then moves to 5
    // closes the row but leaves the button selected, and "ontime" must still be "1". Role 2 sends
    // none of them.
    if (rating.role != 2) {
        const bool five = rating.stars == 5;
        params.set("one2one", five || !rating.noCredit ? "1" : "0");
        params.set("ontime", five || !rating.late ? "1" : "0");
        params.set("clean", five || !rating.dirty ? "1" : "0");
    }
    params.set("check", "1");
    if (!rating.tags.empty()) {
        std::string joined;
        // The separator is chosen before the append, while joined still holds only the earlier
        // tags, so "a" and "b" give "a;b" with no leading semicolon.
        for (const std::string& tag : rating.tags) joined += (joined.empty() ? "" : ";") + tag;
        params.set("tags", joined);
    }
    return params;
}

// Role 2 has its own endpoint; every other value, including an unset role, goes to the passenger
// one.
std::string KLJudgeViewController::pathForRole(long role) {
    return role == 2 ? "/BookingDriver/addReview" : "/BookingPassenger/addNewReview";
}

// Both the draft keeper and ratingShown build the key here, so they always mean the same entry.
// Ride "42" gives "Judge_42_Input_Draft".
std::string KLJudgeViewController::draftKey(const std::string& rideId) { return "Judge_" + rideId + "_Input_Draft"; }

// Drops the draft of a ride whose review is now on display. The id may come as a number or as
// text: dump() turns the number 42 into "42", the same key as the text "42". Text has to pass
// isIdText before it becomes part of a key, and without a usable id nothing is removed.
void KLJudgeViewController::ratingShown(const Json& review) {
    const Json* ride = platform::jsonMember(review, "ride_id");
    std::string rideId;
    if (ride && (ride->is_number_integer() || ride->is_number_unsigned())) rideId = ride->dump();
    else if (ride && ride->is_string() && KLURLHandler::isIdText(ride->get<std::string>())) rideId = ride->get<std::string>();
    if (rideId.empty()) return;
    KLLocalCache::userCache(KLAuth::userCid())->removeCacheForKey(draftKey(rideId));
}

// Counts characters rather than UTF-8 bytes, so a Chinese character is one and not three. Both
// limits are inclusive, and an empty result means that the text fits.
std::string KLJudgeViewController::lengthProblem(const std::string& text) {
    const auto length = static_cast<long>(NSString::length(text));
    if (length < kMinJudgeLength) return "评价至少需要七个字以上哦";
    if (length > kMaxJudgeLength) return "你写的太多了，精简一下吧";
    return {};
}

// Applies the replacements in list order, each to the result of the one before: "a" to "b"
// followed by "b" to "c" turns "a" into "c". A keyword that is not a string reads as empty, which
// replaceAllOf ignores.
std::string KLJudgeViewController::reworded(std::string text, const Json& keywordList) {
    if (!keywordList.is_array()) return text;
    for (const Json& item : keywordList) {
        // Both keys must be known to exist, because operator[] on a const Json is undefined for a
        // missing key.
        if (!item.is_object() || !item.contains("keyword") || !item.contains("replace_word")) continue;
        const std::string keyword = judgeReplyText(item, "keyword");
        if (!item["replace_word"].is_string()) continue;
        text = replaceAllOf(std::move(text), keyword, item["replace_word"].get<std::string>());
    }
    return text;
}

// Due when no version has been stored as text, or when the stored one is older: "5.2" under app
// "5.3" is due, "5.3" under "5.3" is not.
bool KLJudgeViewController::offerDue(const Value& storedVersion, const std::string& appVersion) {
    const std::string* stored = storedVersion.string();
    if (!stored) return true;
    return Version::compareVersions(*stored, appVersion) < 0;
}

// Only a string value in the info dictionary counts as the store id; a number there is treated as
// absent.
std::string KLJudgeViewController::appStoreReviewAddress() {
    const Value& id = NSBundle::mainBundle()->objectForInfoDictionaryKey("KeloAppStoreId");
    const std::string storeId = id.string() ? *id.string() : std::string();
    return "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" +
           storeId;
}

// ---- The screen ----

void KLJudgeViewController::initWithRideAndRole(const std::string& rideId, long role) {
    init();
    rideId_ = rideId;
    userRole_ = role;
}

// Needs tagContainer_ to exist. The insets are set before sizeToFit so that they count towards the
// width, which layoutJudgeViews later reads back from the frame.
std::shared_ptr<UIButton> KLJudgeViewController::complaintButton(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    button->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
    button->setTitleColor(KLPalette::accent(), UIControlStateSelected);
    button->setBackgroundColor(UIColor::whiteColor());
    button->setContentEdgeInsets(UIEdgeInsets{2, 10, 2, 10});
    button->sizeToFit();
    button->layer()->setCornerRadius(4);
    button->layer()->setBorderWidth(0.5);
    button->layer()->setBorderColor(KLPalette::textPlaceholder()->CGColor());
    button->addTarget(self(), SEL("selectBtn:", &KLJudgeViewController::selectBtn), UIControlEventTouchUpInside);
    tagContainer_->addSubview(button);
    return button;
}

// Order matters here: the complaint buttons go into tagContainer_, the draft goes into inputView_,
// and layoutJudgeViews uses the star view, buttons and text box without null checks, so it comes
// last.
void KLJudgeViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    // No star is chosen yet, so the complaint row starts closed.
    isZeroOrFiveStar_ = true;

    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(content->bounds());
    scrollView_->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(scrollView_);

    judgeBGView_ = alloc<UIView>();
    judgeBGView_->initWithFrame(CGRectZero);
    judgeBGView_->setBackgroundColor(UIColor::whiteColor());
    scrollView_->addSubview(judgeBGView_);

    starView_ = alloc<KLStarView>();
    starView_->init();
    starView_->setResize(CGSizeMake(kJudgeStarSide, kJudgeStarSide));
    starView_->setMaxNumber(5);
    starView_->setNumber(0);
    starView_->setEditable(true);
    starView_->addTarget(self(), SEL("starChanged", &KLJudgeViewController::starChanged), UIControlEventValueChanged);
    scrollView_->addSubview(starView_);

    tagContainer_ = alloc<UIView>();
    tagContainer_->initWithFrame(CGRectZero);
    // The row is closed by giving it no height; without clipping its buttons would still be drawn
    // over the text box.
    tagContainer_->setClipsToBounds(true);
    scrollView_->addSubview(tagContainer_);
    onBtn_ = complaintButton("不讲信用");
    timeBtn_ = complaintButton("没准时到达");
    cleanBtn_ = complaintButton("车辆不整洁");

    inputView_ = alloc<KLTextInputView>();
    inputView_->initWithFrame(CGRectZero);
    inputView_->setMaxTextNumber(kMaxJudgeLength);
    inputView_->setPlaceHolder(kJudgePlaceholder);
    scrollView_->addSubview(inputView_);

    observeKeyboard(true);
    makeTagPanel();

    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("keyboardHide", &KLJudgeViewController::keyboardHide));
    // Lets the tap that closes the keyboard also reach the button or star under it.
    tap->setCancelsTouchesInView(false);
    content->addGestureRecognizer(tap);

    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("back", &KLJudgeViewController::back));
    setTitle("评价");
    auto submitItem = alloc<KLBarButtonItem>();
    submitItem->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(), SEL("submit", &KLJudgeViewController::submit));
    // Stays disabled until starChanged sees the first rating.
    submitItem->setEnable(false);
    setRightItem(submitItem);

    // The draft is kept also while the app leaves the foreground and while the rating is on its
    // way: the app may be ended then, not only left by "back".
    std::weak_ptr<KLJudgeViewController> weak = weakSelf<KLJudgeViewController>();
    // The keeper is a member of this screen, so a strong capture would form a cycle and neither
    // would ever be freed.
    draftKeeper_ = KLTypedTextKeeper::keeperWithKey(draftKey(rideId_), [weak] {
        auto me = weak.lock();
        return me && !me->accepted_ && me->inputView_ ? me->inputView_->text() : std::string();
    });
    if (auto draft = draftKeeper_->keptText()) inputView_->setText(*draft);
    layoutJudgeViews();
}

// The scene may be missing, which leaves impressionTagsVC_ null; later uses check for that, and a
// rating is then sent without tags. The cid, presenter and delegate are set before view() is asked
// for, since the first such call loads the panel's view.
void KLJudgeViewController::makeTagPanel() {
    auto board = UIStoryboard::storyboardWithName(KLImpressionTagsViewController::kStoryboardName, nullptr);
    impressionTagsVC_ = std::dynamic_pointer_cast<KLImpressionTagsViewController>(
        board ? board->instantiateViewControllerWithIdentifier(KLImpressionTagsViewController::kSceneIdentifier) : nullptr);
    if (!impressionTagsVC_) return;
    impressionTagsVC_->setQuery_cid(judgeTargetCid_);
    impressionTagsVC_->setTargetVC(self<UIViewController>());
    impressionTagsVC_->setDelegate(std::dynamic_pointer_cast<KLImpressionTagsViewControllerDelegate>(self()));
    addChildViewController(impressionTagsVC_);
    scrollView_->addSubview(impressionTagsVC_->view());
}

CGFloat KLJudgeViewController::tagsViewHeight() {
    return impressionTagsVC_ ? impressionTagsVC_->getTagsViewHeight() : 0;
}

// Only the keys of the panel's dictionary are sent; its values are not used here.
std::vector<std::string> KLJudgeViewController::chosenTags() const {
    std::vector<std::string> tags;
    if (!impressionTagsVC_) return tags;
    for (const auto& [text, value] : impressionTagsVC_->tagsDic()) tags.push_back(text);
    return tags;
}

void KLJudgeViewController::dismissTagInput() {
    if (impressionTagsVC_ && impressionTagsVC_->addTagInputController()) impressionTagsVC_->addTagInputController()->dismiss();
}

bool KLJudgeViewController::tagInputEditing() const {
    auto input = impressionTagsVC_ ? impressionTagsVC_->addTagInputController() : nullptr;
    return input && input->inputTextView() && input->inputTextView()->isFirstResponder();
}

// Starts where the rating part ends, so it is right only once judgeBGView_ has its new frame.
CGRect KLJudgeViewController::tagPanelFrame() {
    const CGFloat width = scrollView_ ? scrollView_->bounds().size.width : 0;
    const CGFloat top = judgeBGView_ ? CGRectGetMaxY(judgeBGView_->frame()) : 0;
    return CGRectMake(0, top, width, tagsViewHeight() + 15);
}

// Places everything from top to bottom, each view from the one above. The stars end at 50 and the
// complaint row starts at 80. With the row closed the text box spans 97 to 197; open, the row adds
// 40 and the box spans 137 to 237. The tag panel begins where the box ends.
void KLJudgeViewController::layoutJudgeViews() {
    if (!scrollView_) return;
    auto content = contentView();
    const CGRect bounds = content->bounds();
    scrollView_->setFrame(bounds);
    const CGFloat width = bounds.size.width;

    const CGSize stars = starView_->frame().size;
    starView_->setFrame(CGRectMake((width - stars.width) / 2, 20, stars.width, kJudgeStarSide));
    const CGFloat rowTop = CGRectGetMaxY(starView_->frame()) + 30;
    tagContainer_->setFrame(CGRectMake(0, rowTop, width, isZeroOrFiveStar_ ? 0 : kJudgeRowHeight));
    const CGFloat centreX = width / 2 - 8;
    const CGFloat timeWidth = timeBtn_->frame().size.width;
    // The middle button is placed first, because its neighbours hang on its two edges with a gap
    // of 3. Its centre lies 8 points left of the middle, at 179.5 on a width of 375.
    timeBtn_->setFrame(CGRectMake(centreX - timeWidth / 2, 10, timeWidth, 30));
    const CGFloat onWidth = onBtn_->frame().size.width;
    onBtn_->setFrame(CGRectMake(CGRectGetMinX(timeBtn_->frame()) - 3 - onWidth, 10, onWidth, 30));
    cleanBtn_->setFrame(CGRectMake(CGRectGetMaxX(timeBtn_->frame()) + 3, 10, cleanBtn_->frame().size.width, 30));

    inputView_->setFrame(CGRectMake(15, CGRectGetMaxY(tagContainer_->frame()) + 17, width - 30, 100));
    judgeBGView_->setFrame(CGRectMake(0, 0, width, CGRectGetMaxY(inputView_->frame())));
    const CGRect tags = tagPanelFrame();
    if (impressionTagsVC_) impressionTagsVC_->view()->setFrame(tags);
    // The keyboard's height extends the content, so that the lowest part can still be scrolled
    // clear of it.
    scrollView_->setContentSize(CGSizeMake(width, tags.origin.y + tags.size.height + keyboardHeight_));
}

void KLJudgeViewController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    layoutJudgeViews();
}

// The panel's height depends on its tags, so the frame and the content size are worked out again
// once they have arrived.
void KLJudgeViewController::reloadTagsDataFinish() { layoutJudgeViews(); }

void KLJudgeViewController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kPageName);
}

void KLJudgeViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    if (inputView_) inputView_->resignFirstResponder();
}

void KLJudgeViewController::viewDidDisappear(bool animated) {
    KLBaseController::viewDidDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kPageName);
    // Gone from its stack: no more keyboard events.
    if (!navigationController()) observeKeyboard(false);
}

void KLJudgeViewController::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesEnded(touches, event);
    if (inputView_) inputView_->resignFirstResponder();
}

// The flag keeps a single registration per notification. Adding the observer twice would run each
// handler twice.
void KLJudgeViewController::observeKeyboard(bool on) {
    if (on == observingKeyboard_) return;
    observingKeyboard_ = on;
    auto center = NSNotificationCenter::defaultCenter();
    if (on) {
        center->addObserver(self(), SEL("keyboardWillShow:", &KLJudgeViewController::keyboardWillShow),
                            UIKeyboardWillShowNotification, nullptr);
        center->addObserver(self(), SEL("keyboardWillHide:", &KLJudgeViewController::keyboardWillHide),
                            UIKeyboardWillHideNotification, nullptr);
    } else {
        center->removeObserver(this, UIKeyboardWillShowNotification, nullptr);
        center->removeObserver(this, UIKeyboardWillHideNotification, nullptr);
    }
}

void KLJudgeViewController::keyboardWillShow(std::shared_ptr<NSNotification> notification) {
    if (!notification || !scrollView_) return;
    auto endValue = notification->userInfo()[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    if (!endValue) return;
    // Assigned and not added, so a repeated notification, such as a change of keyboard, replaces
    // the old height. While a tag is being typed its input bar sits on the keyboard and counts
    // too: 216 and a bar of 50 make 266.
    keyboardHeight_ = endValue->CGRectValue().size.height;
    if (tagInputEditing() && impressionTagsVC_->addTagInputController()->isViewLoaded()) {
        keyboardHeight_ += impressionTagsVC_->addTagInputController()->view()->bounds().size.height;
    }
    layoutJudgeViews();
    // The edited view moves to the top: the text box, or else the tag panel's input.
    const bool textEditing = inputView_->isFirstResponder();
    const CGFloat top = textEditing ? inputView_->frame().origin.y : tagPanelFrame().origin.y;
    // The largest offset that still fills the view. Content of 650 in a view of 600 allows 50, so
    // a text box at 97 scrolls by 50 only; with content of 800 it would get its full 97.
    const CGFloat most = std::max<CGFloat>(0, scrollView_->contentSize().height - scrollView_->bounds().size.height);
    scrollView_->setContentOffset(CGPointMake(0, std::min(top, most)), true);
}

void KLJudgeViewController::keyboardWillHide(std::shared_ptr<NSNotification>) {
    keyboardHeight_ = 0;
    layoutJudgeViews();
}

void KLJudgeViewController::keyboardHide() {
    if (inputView_) inputView_->resignFirstResponder();
    dismissTagInput();
}

// The title colour follows the selected state by itself, but the border belongs to the layer and
// has to be switched by hand.
void KLJudgeViewController::selectBtn(const id& sender) {
    auto button = std::dynamic_pointer_cast<UIButton>(sender);
    if (!button) return;
    button->setSelected(!button->isSelected());
    const UIColorRef border = button->isSelected() ? KLPalette::accent() : KLPalette::textPlaceholder();
    button->layer()->setBorderColor(border->CGColor());
}

// Enables submitting for every role, but stops there for role 2, whose complaint row never opens.
void KLJudgeViewController::starChanged() {
    if (auto item = rightItem()) item->setEnable(true);
    if (userRole_ == 2) return;
    const double stars = starView_->number();
    // 1 to 4 stars open the row, 0 and 5 close it. Closing does not reset the buttons, which is
    // why parametersFor looks at the stars again.
    isZeroOrFiveStar_ = !(stars > 0 && stars < 5);
    std::weak_ptr<KLJudgeViewController> weak = weakSelf<KLJudgeViewController>();
    UIView::animateWithDuration(0.25, [weak] {
        if (auto me = weak.lock()) me->layoutJudgeViews();
    });
}

void KLJudgeViewController::submit() {
    // The cast cuts off a fraction, so anything below one star counts as no rating. The button may
    // be enabled with the stars back at zero, hence the check here.
    const long stars = static_cast<long>(starView_->number());
    if (stars <= 0) {
        KLNotifyView::showMessage("你还没有评星呢");
        return;
    }
    const std::string text = inputView_->text();
    if (const std::string problem = lengthProblem(text); !problem.empty()) {
        KLNotifyView::showMessage(problem);
        return;
    }
    // Only after the checks, so the keyboard stays up for a text that still needs editing.
    keyboardHide();
    Rating rating;
    rating.userCid = KLAuth::userCid().value_or("");
    rating.rideId = rideId_;
    rating.role = userRole_;
    rating.stars = stars;
    rating.content = text;
    rating.noCredit = onBtn_->isSelected();
    rating.late = timeBtn_->isSelected();
    rating.dirty = cleanBtn_->isSelected();
    rating.tags = chosenTags();
    UsageAnalytics::primary()->event(userRole_ == 2 ? "taxi_driver_comment" : "taxi_passenger_comment");
    if (draftKeeper_) draftKeeper_->keep();
    // The screen may be gone when the server takes the rating: the kept text goes all the same.
    std::function<void()> dropDraft = draftKeeper_ ? draftKeeper_->dropLater() : nullptr;
    std::weak_ptr<KLJudgeViewController> weak = weakSelf<KLJudgeViewController>();
    // Stars and text are captured by value, so the reply is handled for what was sent, whatever
    // the box holds by then. Dropping the draft does not need the screen; everything else is
    // skipped once it is gone.
    KLPhpClient::request(pathForRole(userRole_), parametersFor(rating),
                         [weak, stars, text, dropDraft](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             if (dropDraft && reply && KLPhpClient::replyHasCode(*reply, 0)) dropDraft();
                             if (auto me = weak.lock()) me->handleReply(error, reply, stars, text);
                         });
}

// Sorts the reply in a fixed order: one without a code ends here, with the error's text if there
// is one; a keyword list comes before the code is judged; then acceptance; and finally the
// server's message.
void KLJudgeViewController::handleReply(const NSErrorPtr& error, const std::optional<Json>& reply, long stars,
                                        const std::string& content) {
    const bool hasCode = reply && reply->is_object() && reply->contains("code") && !(*reply)["code"].is_null();
    if (!hasCode) {
        if (error) KLNotifyView::showMessage(error->localizedDescription());
        return;
    }
    if (auto observer = std::dynamic_pointer_cast<KLJudgeObserver>(judgeObserver_.lock())) observer->judgeSuccess();

    const Json& body = *reply;
    auto info = body.find("review_info");
    if (info != body.end() && info->is_object() && info->contains("keyword_list") && (*info)["keyword_list"].is_array() &&
        !(*info)["keyword_list"].empty()) {
        // The list waits here until the alert closes and alertDissmissedBy rewrites the text. The
        // screen stays open with accepted_ still false, so the user can look at the new wording
        // and submit again.
        replaceKeywords_ = (*info)["keyword_list"];
        auto alert = alloc<KLAlertView>();
        alert->init();
        alert->setTag(kRewordAlertTag);
        alert->setTitle(judgeReplyText(*info, "title"));
        alert->setContent(judgeReplyText(*info, "content"));
        alert->setCancelText(std::string("确认"));
        alert->setHideConfirm(true);
        alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self()));
        alert->show();
        return;
    }

    if (KLPhpClient::replyHasCode(body, 0)) {
        // Set before the drop, because from here on the keeper's callback returns an empty text
        // and a later keep cannot bring the draft back.
        accepted_ = true;
        if (draftKeeper_) draftKeeper_->drop();
        // Role 1 gets the apology up to and including 3 stars; 4 stars, or any other role, get the
        // plain success text.
        KLNotifyView::showMessage(userRole_ == 1 && stars <= 3 ? kJudgeApology : "评价成功");
        auto defaults = NSUserDefaults::standardUserDefaults();
        const std::string version = ApplicationUtils::getCurrentVersion();
        if (stars == 5 && offerDue(defaults->objectForKey(kAppVersionKey), version)) {
            // Stored when the offer is made and not when it is answered, so a refusal also uses up
            // the offer for this version.
            defaults->setObject(Value(version), kAppVersionKey);
            defaults->synchronize();
            offerStoreReview(content);
            // The screen stays under the alert; alertDissmissedBy leaves it later.
            return;
        }
        const std::string lucky = judgeReplyText(body, "shared_lucky_money");
        // The address comes from the server, so it is opened only if KLServerLinks allows it as a
        // web page; a refused one falls through to the ordinary way back.
        if (!lucky.empty() && KLServerLinks::allows(KLServerLinks::Destination::WebPage, lucky)) {
            leaveForLuckyMoney(lucky);
            return;
        }
        inputView_->setText("");
        back();
    }
    // A rating that was not accepted gets only this message and keeps its screen. An accepted one
    // also passes here after back(), so a message from the server appears then too.
    if (const std::string message = judgeReplyText(body, "message"); !message.empty()) KLNotifyView::showMessage(message);
}

void KLJudgeViewController::offerStoreReview(const std::string& content) {
    // Kept for the clipboard, since the alert is answered later, when the reply's text is no
    // longer at hand.
    offeredText_ = content;
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTag(kOfferAlertTag);
    alert->setTitle(std::string(" 评价成功"));
    alert->setContent(std::string("看起来心情不错呀！趁热打铁，也顺便评价下我们呗。"));
    alert->setCancelText(std::string("温柔拒绝"));
    alert->setConfirmText(std::string("去评价"));
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self()));
    alert->show();
}

void KLJudgeViewController::leaveForLuckyMoney(const std::string& address) {
    auto page = KLServerLinks::webPageFor(address);
    // Both controllers are fetched before the pop, because afterwards this screen no longer
    // belongs to a navigation stack.
    auto navigation = navigationController();
    auto root = KLURLHandler::rootNavigationController();
    if (!root) root = navigation;  // a toast's window may be the key one just now
    // Popped without animation, so that the push of the page is the one visible transition.
    if (navigation) navigation->popViewControllerAnimated(false);
    if (page && root) root->pushViewController(page, true);
}

void KLJudgeViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (!alert) return;
    // The tag tells the two alerts apart. The rewording alert has a single button, so its index
    // does not matter and the screen stays open.
    if (alert->tag() == kRewordAlertTag) {
        inputView_->setText(reworded(inputView_->text(), replaceKeywords_));
        return;
    }
    if (alert->tag() != kOfferAlertTag) return;
    // Index 1 is "去评价": the store page is opened and the text is put on the pasteboard, ready to
    // be pasted there. Any other index goes straight to back().
    if (index == 1) {
        if (auto url = NSURL::URLWithString(appStoreReviewAddress())) UIApplication::sharedApplication()->openURL(url);
        UIPasteboard::generalPasteboard()->setString(offeredText_);
        KLNotifyView::showMessage("您的评价内容已复制到剪切板");
        UsageAnalytics::primary()->event(userRole_ == 2 ? "taxi_d_5star_comment_firsttime" : "taxi_p_5star_comment_firsttime");
    }
    back();
}

// The draft is saved before the pop, while the text box can still be read.
void KLJudgeViewController::back() {
    if (draftKeeper_) draftKeeper_->keep();  // the text, or none once accepted
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
