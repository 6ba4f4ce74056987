#pragma once
// "评价": one side of a finished ride rates the other. Five stars, for a passenger rating the
// driver the complaint row ("不讲信用", "没准时到达", "车辆不整洁") while 1 to 4 stars are given,
// the rated user's impression-tag chooser, and a text of 7 to 800 UTF-16 units.
//
// The reply: any reply carrying a "code" tells the observer judgeSuccess (the server refuses
// a second rating, so the order page reloads whatever the code). A rewording list shows the
// server's alert and, when it closes, replaces each keyword in the text; nothing else happens.
// Code 0: a thank-you toast (an apology for a passenger's 3 stars or fewer), then the App Store
// offer once per app version for 5 stars, else the ride's lucky-money page (only an http or
// https address, in the in-app page; any other leaves the screen plainly), else the screen
// leaves. The reply's "message" is a toast unless the offer or the lucky-money page took over;
// without a code, the error's description.
//
// The unsent text is the ride's draft in the user's file cache ("Judge_<ride>_Input_Draft"),
// restored on the next visit: written when the screen leaves, and also when the app leaves the
// foreground and when the rating is sent (the app may be ended then); an accepted rating
// removes it whichever way the screen leaves, also when the screen left before the reply, and
// so does the order showing the rating (the app ended before the reply came).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/text/UITextView.h"
#include "ratings/tags/KLImpressionTagsViewController.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLStarView;
class KLTypedTextKeeper;
class KLTextInputView;
class NSNotification;
class UIButton;
class UIScrollView;

// What an order page answers when its rating screen has had a reply.
class KLJudgeObserver {
public:
    virtual ~KLJudgeObserver() = default;
    virtual void judgeSuccess() = 0;
};

class KLJudgeViewController : public KLBaseController,
                              public KLAlertDelegate,
                              public UITextViewDelegate,
                              public KLImpressionTagsViewControllerDelegate {
public:
    static constexpr long kMaxJudgeLength = 800;
    static constexpr long kMinJudgeLength = 7;
    static constexpr long kRewordAlertTag = 1001;
    static constexpr long kOfferAlertTag = 1002;
    static constexpr const char* kAppVersionKey = "JUDGE_APP_VERSION_KEY";
    static constexpr const char* kPageName = "JudgeView";

    // The request's parameters: all texts. A passenger's flags are "1" at 5 stars, else "0"
    // for a chosen complaint; "tags" only when some are chosen, joined by ";".
    struct Rating {
        std::string userCid;
        std::string rideId;
        long role = 1;
        long stars = 0;
        std::string content;
        bool noCredit = false;  // "不讲信用"
        bool late = false;      // "没准时到达"
        bool dirty = false;     // "车辆不整洁"
        std::vector<std::string> tags;
    };
    static ValueDictionary parametersFor(const Rating& rating);
    static std::string pathForRole(long role);
    static std::string draftKey(const std::string& rideId);
    // The order shows the viewer's own review of a ride (its "ride_id"): the server has that
    // rating, so a text kept for it (an app ended while the rating was on its way) goes.
    static void ratingShown(const Json& review);
    // The toast of a length check, empty when the text passes.
    static std::string lengthProblem(const std::string& text);
    // The text with every keyword of the list replaced, item by item in list order.
    static std::string reworded(std::string text, const Json& keywordList);
    // Whether the offer is due: none stored yet, or the stored version is below the app's.
    static bool offerDue(const Value& storedVersion, const std::string& appVersion);
    // The App Store's review page of the app (the bundle's "KeloAppStoreId").
    static std::string appStoreReviewAddress();

    void initWithRideAndRole(const std::string& rideId, long role);

    const std::string& rideId() const { return rideId_; }
    void setRideId(const std::string& rideId) { rideId_ = rideId; }
    long userRole() const { return userRole_; }
    void setUserRole(long role) { userRole_ = role; }
    const std::string& judgeTargetCid() const { return judgeTargetCid_; }
    void setJudgeTargetCid(const std::string& cid) { judgeTargetCid_ = cid; }
    std::shared_ptr<NSObject> judgeObserver() const { return judgeObserver_.lock(); }
    void setJudgeObserver(const std::shared_ptr<NSObject>& observer) { judgeObserver_ = observer; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

    // Actions.
    void submit();
    void back();
    void starChanged();
    void selectBtn(const id& sender);
    void keyboardHide();
    // The tag chooser's tags loaded or changed.
    void reloadTagsDataFinish() override;
    void keyboardWillShow(std::shared_ptr<NSNotification> notification);
    void keyboardWillHide(std::shared_ptr<NSNotification> notification);

    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // The screen's parts.
    bool isZeroOrFiveStar() const { return isZeroOrFiveStar_; }
    const Json& replaceKeywords() const { return replaceKeywords_; }
    const std::shared_ptr<KLStarView>& starView() const { return starView_; }
    const std::shared_ptr<UIButton>& onBtn() const { return onBtn_; }
    const std::shared_ptr<UIButton>& timeBtn() const { return timeBtn_; }
    const std::shared_ptr<UIButton>& cleanBtn() const { return cleanBtn_; }
    // The text box (the responder's inputView is another thing).
    const std::shared_ptr<KLTextInputView>& judgeInputView() const { return inputView_; }
    const UIViewRef& tagContainer() const { return tagContainer_; }
    const UIViewRef& judgeBGView() const { return judgeBGView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<KLImpressionTagsViewController>& impressionTagsVC() const { return impressionTagsVC_; }
    // The tag panel's frame in the scroll view.
    CGRect tagPanelFrame();

private:
    std::shared_ptr<UIButton> complaintButton(const std::string& title);
    void layoutJudgeViews();
    CGFloat tagsViewHeight();
    std::vector<std::string> chosenTags() const;
    void makeTagPanel();
    void dismissTagInput();
    bool tagInputEditing() const;
    void handleReply(const NSErrorPtr& error, const std::optional<Json>& reply, long stars, const std::string& content);
    void offerStoreReview(const std::string& content);
    void leaveForLuckyMoney(const std::string& address);
    void observeKeyboard(bool on);

    std::string rideId_;
    long userRole_ = 1;
    std::string judgeTargetCid_;
    std::weak_ptr<NSObject> judgeObserver_;

    bool isZeroOrFiveStar_ = true;
    bool accepted_ = false;  // the server took the rating: no draft stays
    bool observingKeyboard_ = false;
    std::string offeredText_;
    CGFloat keyboardHeight_ = 0;
    Json replaceKeywords_ = Json::array();
    std::shared_ptr<KLStarView> starView_;
    std::shared_ptr<UIButton> onBtn_;
    std::shared_ptr<UIButton> timeBtn_;
    std::shared_ptr<UIButton> cleanBtn_;
    std::shared_ptr<KLTextInputView> inputView_;
    UIViewRef tagContainer_;
    UIViewRef judgeBGView_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<KLImpressionTagsViewController> impressionTagsVC_;
    std::shared_ptr<KLTypedTextKeeper> draftKeeper_;
};
