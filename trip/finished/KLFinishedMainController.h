#pragma once
// The content of a finished order (status "onride" once boarded), for the passenger
// (KLPassengerFinishedMainController) and for the driver (KLDriverFinishedMainController): the
// same page seen from the two sides. Everything comes from the ride record the finished
// factory hands over before the view loads; the page is built once from it and rebuilt (a new
// page) whenever the order reloads.
//
// In a scroll view, top to bottom: "订单已完成"; "费用详情" (the cost breakdown, its icon
// "icon_small_free" once the fare was waived, "free_ride_state" 2); "我给Ta的评价" with the
// viewer's own review of the other party, or the button to give one ("评价对方有积分", or
// disabled "评价超时，评价要趁早哦" once "reviewClosed"); "Ta给我的评价" with the other party's
// review text (at most 60 points high) only when there is one; "联系客服". At the top right
// the mark of a successful 1+1 ride; floating at the right edge the lucky-money button
// ("shared_lucky_state" 1), whose "shared_lucky_money" link is outside input and goes to the
// application's URL opening only through KLServerLinks (http, https, the app's scheme).
//
// A view whose condition does not hold gets no constraints and stays unseen at zero size.
// Which review list is whose, the role given to the breakdown and rating screens and the
// rated user are the subclass's.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "trip/detail/KLOrderInfoChild.h"
#include "ui/screens/KLBaseController.h"

class KLLineTitleView;
class UIButton;
class UIImageView;
class UILabel;
class UIScrollView;

class KLFinishedMainController : public KLBaseController, public KLOrderInfoChild {
public:
    static constexpr CGFloat kLuckyMoneyBottom = 120;
    static constexpr CGFloat kToMeTextMaxHeight = 60;

    KLFinishedMainController();
    const Json& rideInfo() const { return *rideInfo_; }
    void setRideInfo(const Json& ride) override;

    // Conditions, read from the ride record when asked.
    bool isMultiRide() const;
    bool canShareLuckyMoney() const;
    bool hasToTaReview() const;
    bool hasToMeReview() const;
    bool isReviewClosed() const;

    void viewDidLoad() override;
    virtual void setupViews();
    virtual void installConstraints();

    // Button actions.
    void viewFeeDetail();
    void addReview();
    void shareLuck();
    void goServiceCenter();
    // The rating screen's observer callback (any coded reply, a rewording one too): the order
    // screen reloads now, though the rating screen may stay over it; it shows the new order when
    // it is seen again.
    virtual void judgeSuccess();

    // The views (each built on first access).
    const std::shared_ptr<UIScrollView>& scrollView();
    const std::shared_ptr<UILabel>& orderStateLabel();
    const std::shared_ptr<UIButton>& feeDetailButton();
    const std::shared_ptr<KLLineTitleView>& toTaTitleLabel();
    const UIViewRef& toTaReviewView();
    const std::shared_ptr<UIImageView>& multiRideMarkView();
    const std::shared_ptr<UIButton>& reviewButton();
    const std::shared_ptr<KLLineTitleView>& toMeTitleLabel();
    const std::shared_ptr<UILabel>& toMeReviewLabel();
    const std::shared_ptr<UIButton>& customerServiceButton();
    const std::shared_ptr<UIButton>& luckyMoneyButton();

protected:
    // The side's keys and codes.
    virtual const char* toTaListKey() const = 0;
    virtual const char* toMeListKey() const = 0;
    virtual const char* ratedUserKey() const = 0;
    virtual long roleType() const = 0;

    // Views a side adds to the scroll view after the common ones, before the constraints.
    virtual void addOwnViews(const std::shared_ptr<UIScrollView>& scroll) { (void)scroll; }

    // The first review of a list, or null.
    const Json& firstReview(const char* listKey) const;
    bool hasListItems(const char* listKey) const;

private:
    std::shared_ptr<Json> rideInfo_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UILabel> orderStateLabel_;
    std::shared_ptr<UIButton> feeDetailButton_;
    std::shared_ptr<KLLineTitleView> toTaTitleLabel_;
    UIViewRef toTaReviewView_;
    std::shared_ptr<UIImageView> multiRideMarkView_;
    std::shared_ptr<UIButton> reviewButton_;
    std::shared_ptr<KLLineTitleView> toMeTitleLabel_;
    std::shared_ptr<UILabel> toMeReviewLabel_;
    std::shared_ptr<UIButton> customerServiceButton_;
    std::shared_ptr<UIButton> luckyMoneyButton_;
    // What the rating screen tells (it holds its observer weakly).
    std::shared_ptr<NSObject> judgeObserver_;
};
