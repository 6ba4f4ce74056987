/*
 * Builds the page of a finished order from a JSON ride record and answers its buttons. Loading the
 * view runs setupViews, which creates the views through accessors that build on first use, puts
 * them in one scroll view and then calls installConstraints to chain them downwards according to
 * what the record holds. The record has to be set before that, because several accessors write its
 * values into their view once and do not look again. The actions read the same record to open the
 * fee breakdown, the rating screen or a link, and a reported rating makes the parent order screen
 * reload.
 */
#include "trip/finished/KLFinishedMainController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLServerLinks.h"
#include "trip/KLOrderInfoBaseController.h"
#include "trip/detail/KLOrderRoles.h"
#include "ui/KLLineTitleView.h"
#include "ui/KLPalette.h"
#include "ui/controls/UIButton+ExtensionStyles.h"

namespace {

// firstReview returns a reference, so its null result needs an object that outlives the call; this
// one is shared by the callers and constant.
const Json& finishedPageNull() {
    static const Json null;
    return null;
}

std::shared_ptr<KLLineTitleView> finishedLineTitle(const std::string& title) {
    auto view = alloc<KLLineTitleView>();
    view->initWithFrame(CGRectZero);
    view->setTitle(title);
    return view;
}

}  // namespace

// Starts with a JSON null rather than an empty pointer, so the conditions and rideInfo() can
// dereference rideInfo_ even when no record was set.
KLFinishedMainController::KLFinishedMainController() : rideInfo_(std::make_shared<Json>()) {}

// Stores its own copy, so later changes to the caller's JSON do not reach the page. Views already
// built are not refreshed from the new record.
void KLFinishedMainController::setRideInfo(const Json& ride) { rideInfo_ = std::make_shared<Json>(ride); }

// ---- Conditions ------------------------------------------------------------------------------

bool KLFinishedMainController::isMultiRide() const {
    // All three parts must hold: both passengers present and the status inside "multi_ride", not
    // the order's own status, equal to "onride". With "passenger1" alone, or another status, the
    // ride does not count as a successful shared one.
    const Json* multi = platform::jsonMember(*rideInfo_, "multi_ride");
    if (!multi || !multi->is_object()) return false;
    return platform::hasKey(*multi, "passenger1") && platform::hasKey(*multi, "passenger2") &&
           platform::stringValue(*multi, "status").value_or("") == "onride";
}

bool KLFinishedMainController::canShareLuckyMoney() const {
    return platform::hasKey(*rideInfo_, "shared_lucky_state") && platform::intValue(*rideInfo_, "shared_lucky_state") == 1;
}

// A missing key, a value that is not an array and an empty array all count as no review.
// installConstraints picks its layout by this answer, and firstReview relies on it before taking
// the front element.
bool KLFinishedMainController::hasListItems(const char* listKey) const {
    const Json* list = platform::jsonMember(*rideInfo_, listKey);
    return list && list->is_array() && !list->empty();
}

const Json& KLFinishedMainController::firstReview(const char* listKey) const {
    // This check has to come first: operator[] on a non-const Json object would insert a missing
    // key into the record, and front() on an empty array is undefined.
    if (!hasListItems(listKey)) return finishedPageNull();
    return (*rideInfo_)[listKey].front();
}

bool KLFinishedMainController::hasToTaReview() const { return hasListItems(toTaListKey()); }
bool KLFinishedMainController::hasToMeReview() const { return hasListItems(toMeListKey()); }
bool KLFinishedMainController::isReviewClosed() const { return platform::boolValue(*rideInfo_, "reviewClosed"); }

// ---- Views -----------------------------------------------------------------------------------

const std::shared_ptr<UIScrollView>& KLFinishedMainController::scrollView() {
    if (!scrollView_) {
        scrollView_ = alloc<UIScrollView>();
        scrollView_->initWithFrame(CGRectZero);
        scrollView_->setBackgroundColor(UIColor::whiteColor());
        scrollView_->setAlwaysBounceVertical(true);
    }
    return scrollView_;
}

const std::shared_ptr<UILabel>& KLFinishedMainController::orderStateLabel() {
    if (!orderStateLabel_) {
        orderStateLabel_ = alloc<UILabel>();
        orderStateLabel_->initWithFrame(CGRectZero);
        orderStateLabel_->setText("订单已完成");
        orderStateLabel_->setFont(UIFont::systemFontOfSize(16));
        orderStateLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    }
    return orderStateLabel_;
}

const std::shared_ptr<UIButton>& KLFinishedMainController::feeDetailButton() {
    if (!feeDetailButton_) {
        feeDetailButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        feeDetailButton_->initWithFrame(CGRectZero);
        // Read once, when the button is first built: 2 gives the free icon, while 1 or a missing
        // state gives the ordinary one.
        const bool waived = platform::intValue(*rideInfo_, "free_ride_state") == 2;
        feeDetailButton_->setImage(UIImage::imageNamed(waived ? "icon_small_free" : "icon_moneydetail_click"), UIControlStateNormal);
        feeDetailButton_->setTitle("费用详情", UIControlStateNormal);
        feeDetailButton_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        feeDetailButton_->setTitleColor(KLPalette::rgb(132, 132, 132), UIControlStateNormal);
        // The title moves 4 to the right whole, and the fitted size makes room for the move;
        // an inset on the left alone cut it to "费…情".
        feeDetailButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, 4, 0, -4));
        feeDetailButton_->setContentEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 4));
        feeDetailButton_->addTarget(self<NSObject>(), SEL("viewFeeDetail", &KLFinishedMainController::viewFeeDetail),
                                    UIControlEventTouchUpInside);
    }
    return feeDetailButton_;
}

const std::shared_ptr<KLLineTitleView>& KLFinishedMainController::toTaTitleLabel() {
    if (!toTaTitleLabel_) toTaTitleLabel_ = finishedLineTitle("我给Ta的评价");
    return toTaTitleLabel_;
}

const UIViewRef& KLFinishedMainController::toTaReviewView() {
    if (!toTaReviewView_) {
        // The view is made at the content view's full width and narrowed later by the constraints:
        // on a page 375 wide it starts at 375 and ends at 345, with 15 off each side.
        const CGFloat width = contentView()->bounds().size.width;
        // setupViews asks for this view even when there is no review, in which case a null review
        // is passed on here.
        toTaReviewView_ = KLLinks::rideReview(width, firstReview(toTaListKey()));
        if (!toTaReviewView_) {
            // Without the ratings feature the place stays, empty.
            toTaReviewView_ = alloc<UIView>();
            toTaReviewView_->initWithFrame(CGRectMake(0, 0, width, 60));
        }
        // Hidden until installConstraints finds a review to show; without one the view gets no
        // constraints and would otherwise stay at its initial size at the top of the scroll view.
        toTaReviewView_->setHidden(true);
    }
    return toTaReviewView_;
}

const std::shared_ptr<UIImageView>& KLFinishedMainController::multiRideMarkView() {
    if (!multiRideMarkView_) {
        multiRideMarkView_ = alloc<UIImageView>();
        multiRideMarkView_->initWithImage(UIImage::imageNamed("icon_success"));
    }
    return multiRideMarkView_;
}

const std::shared_ptr<UIButton>& KLFinishedMainController::reviewButton() {
    if (!reviewButton_) {
        reviewButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        reviewButton_->initWithFrame(CGRectZero);
        reviewButton_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        reviewButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        reviewButton_->layer()->setCornerRadius(4);
        // The clip cuts the background to the rounded corners. It also keeps the button out of
        // sight when a review exists already: it is then left unplaced at zero size, and without
        // clipping its title could draw outside that frame.
        reviewButton_->setClipsToBounds(true);
        UIButton_ExtensionStyles::setBackgroundColorForState(reviewButton_, KLPalette::accent(), UIControlStateNormal);
        UIButton_ExtensionStyles::setBackgroundColorForState(reviewButton_, KLPalette::rgb(216, 216, 216), UIControlStateDisabled);
        // Decided once, at the first access. A disabled button sends no touch action, so addReview
        // cannot be reached from it after the deadline, and the grey set for the disabled state
        // replaces the accent colour.
        if (isReviewClosed()) {
            reviewButton_->setTitle("评价超时，评价要趁早哦", UIControlStateNormal);
            reviewButton_->setEnabled(false);
        } else {
            reviewButton_->setTitle("评价对方有积分", UIControlStateNormal);
            reviewButton_->setEnabled(true);
        }
        reviewButton_->addTarget(self<NSObject>(), SEL("addReview", &KLFinishedMainController::addReview), UIControlEventTouchUpInside);
    }
    return reviewButton_;
}

const std::shared_ptr<KLLineTitleView>& KLFinishedMainController::toMeTitleLabel() {
    if (!toMeTitleLabel_) {
        toMeTitleLabel_ = finishedLineTitle("Ta给我的评价");
        toMeTitleLabel_->setHidden(true);
    }
    return toMeTitleLabel_;
}

const std::shared_ptr<UILabel>& KLFinishedMainController::toMeReviewLabel() {
    if (!toMeReviewLabel_) {
        toMeReviewLabel_ = alloc<UILabel>();
        toMeReviewLabel_->initWithFrame(CGRectZero);
        toMeReviewLabel_->setTextAlignment(NSTextAlignmentCenter);
        // Zero means any number of lines; the limit on the text is the height of
        // kToMeTextMaxHeight set in installConstraints.
        toMeReviewLabel_->setNumberOfLines(0);
        toMeReviewLabel_->setFont(UIFont::systemFontOfSize(14));
        toMeReviewLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
        // Without a review or without "content" the text is empty, and the label then stays hidden
        // or takes no room of its own.
        toMeReviewLabel_->setText(platform::stringValue(firstReview(toMeListKey()), "content").value_or(""));
        toMeReviewLabel_->setHidden(true);
    }
    return toMeReviewLabel_;
}

const std::shared_ptr<UIButton>& KLFinishedMainController::customerServiceButton() {
    if (!customerServiceButton_) {
        customerServiceButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        customerServiceButton_->initWithFrame(CGRectZero);
        customerServiceButton_->setImage(UIImage::imageNamed("icon_customer_service"), UIControlStateNormal);
        customerServiceButton_->setTitle("联系客服", UIControlStateNormal);
        customerServiceButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        customerServiceButton_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        // Opposite insets shift without resizing: the image goes 2 to the left and the title 2 to
        // the right, which opens a gap of 4 between them and keeps the pair centred.
        customerServiceButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, -2, 0, 2));
        customerServiceButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, 2, 0, -2));
        customerServiceButton_->addTarget(self<NSObject>(), SEL("goServiceCenter", &KLFinishedMainController::goServiceCenter),
                                          UIControlEventTouchUpInside);
    }
    return customerServiceButton_;
}

const std::shared_ptr<UIButton>& KLFinishedMainController::luckyMoneyButton() {
    if (!luckyMoneyButton_) {
        luckyMoneyButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        luckyMoneyButton_->initWithFrame(CGRectZero);
        luckyMoneyButton_->setImage(UIImage::imageNamed("icon_red_packet"), UIControlStateNormal);
        // The button has an image and no title, so a screen reader needs this label to have
        // something to read out.
        luckyMoneyButton_->setAccessibilityLabel("红包");
        luckyMoneyButton_->addTarget(self<NSObject>(), SEL("shareLuck", &KLFinishedMainController::shareLuck), UIControlEventTouchUpInside);
    }
    return luckyMoneyButton_;
}

// ---- Building --------------------------------------------------------------------------------

void KLFinishedMainController::viewDidLoad() {
    // The base class goes first, so that its own set-up is done before this page fills the content
    // view.
    KLBaseController::viewDidLoad();
    setupViews();
}

// Every common view is created and added here, shown or not, so installConstraints can refer to
// each without checking. Adding comes before constraining because constraints between two views
// need a common ancestor. The list's order is also the drawing order: the lucky-money button lies
// over the other common views, and a side's own views over that.
void KLFinishedMainController::setupViews() {
    contentView()->setBackgroundColor(UIColor::whiteColor());
    auto scroll = scrollView();
    contentView()->addSubview(scroll);
    for (const UIViewRef& v : {UIViewRef(orderStateLabel()), UIViewRef(feeDetailButton()), UIViewRef(toTaTitleLabel()), toTaReviewView(),
                               UIViewRef(multiRideMarkView()), UIViewRef(reviewButton()), UIViewRef(toMeTitleLabel()),
                               UIViewRef(toMeReviewLabel()), UIViewRef(customerServiceButton()), UIViewRef(luckyMoneyButton())}) {
        scroll->addSubview(v);
    }
    // Called after the common views and before installConstraints, so a subclass that overrides
    // installConstraints finds its own views already in the scroll view.
    addOwnViews(scroll);
    installConstraints();
}

// Horizontal positions are tied to the content view and the vertical chain to the scroll view. The
// first keeps the page from scrolling sideways; the second makes the chain from the top label to
// the service button define the scrollable height. Which views join the chain depends on the two
// review lists.
void KLFinishedMainController::installConstraints() {
    auto content = contentView();
    auto scroll = scrollView();
    cb::make(scroll, [&](cb::Maker& m) { m.edges().equalTo(content); });
    cb::make(orderStateLabel(), [&](cb::Maker& m) {
        m.centerX().equalTo(content);
        m.top().equalTo(scroll).offset(30);
    });
    // The mark is placed in either case and merely hidden when it does not apply. Nothing is
    // positioned from it, so hiding it leaves no gap.
    multiRideMarkView()->setHidden(!isMultiRide());
    cb::make(multiRideMarkView(), [&](cb::Maker& m) {
        m.right().equalTo(content);
        m.top().equalTo(scroll).offset(15);
    });
    cb::make(feeDetailButton(), [&](cb::Maker& m) {
        m.centerX().equalTo(content);
        m.top().equalTo(cb::attr(orderStateLabel()).bottom()).offset(20);
    });
    cb::make(toTaTitleLabel(), [&](cb::Maker& m) {
        m.left().equalTo(content).offset(20);
        m.right().equalTo(content).offset(-20);
        m.top().equalTo(cb::attr(feeDetailButton()).bottom()).offset(20);
        m.height().equalTo(20);
    });
    // Holds the lowest view placed so far. Each optional block hangs from it and then puts its own
    // last view here, so whatever follows needs no knowledge of which blocks were present.
    UIViewRef above;
    // Either the review or the button that asks for one takes the place under the title, never
    // both; the other one gets no constraints.
    if (hasToTaReview()) {
        toTaReviewView()->setHidden(false);
        cb::make(toTaReviewView(), [&](cb::Maker& m) {
            m.left().equalTo(content).offset(15);
            m.right().equalTo(content).offset(-15);
            m.top().equalTo(cb::attr(toTaTitleLabel()).bottom()).offset(15);
            // The height it was made with, unless its own content says otherwise.
            m.height().equalTo(60).priorityLow();
        });
        above = toTaReviewView();
    } else {
        cb::make(reviewButton(), [&](cb::Maker& m) {
            m.centerX().equalTo(content);
            m.top().equalTo(cb::attr(toTaTitleLabel()).bottom()).offset(15);
            m.width().equalTo(165);
            m.height().equalTo(35);
        });
        above = reviewButton();
    }
    // The two views were built hidden and are shown together. They add 50 of spacing and title
    // (20, 20 and 10) plus the text's height to the page.
    if (hasToMeReview()) {
        toMeTitleLabel()->setHidden(false);
        toMeReviewLabel()->setHidden(false);
        cb::make(toMeTitleLabel(), [&](cb::Maker& m) {
            m.left().equalTo(content).offset(25);
            m.right().equalTo(content).offset(-25);
            m.top().equalTo(cb::attr(above).bottom()).offset(20);
            m.height().equalTo(20);
        });
        cb::make(toMeReviewLabel(), [&](cb::Maker& m) {
            m.left().equalTo(content).offset(25);
            m.right().equalTo(content).offset(-25);
            m.top().equalTo(cb::attr(toMeTitleLabel()).bottom()).offset(10);
            // An upper bound, not a fixed height: a short text takes only what it needs and the
            // service button moves up, while a longer one is cut off at 60.
            m.height().lessThanOrEqualTo(kToMeTextMaxHeight);
        });
        above = toMeReviewLabel();
    }
    // Being tied to both the view above and the scroll view's bottom, this button closes the
    // chain; without the bottom constraint the scroll view would have no content height. With the
    // review button and no review from the other party, the fixed parts add up to 30 + 20 + 20 +
    // 20 + 15 + 35 + 20 + 20 = 180, to which the heights of the state label, fee button and
    // service button are added.
    cb::make(customerServiceButton(), [&](cb::Maker& m) {
        m.centerX().equalTo(content);
        m.top().equalTo(cb::attr(above).bottom()).offset(20);
        m.bottom().equalTo(scroll).offset(-20);
    });
    // Unplaced, the button would still draw its image at the scroll view's corner.
    luckyMoneyButton()->setHidden(!canShareLuckyMoney());
    if (canShareLuckyMoney()) {
        // Tied to the content view on both axes instead of the scroll view's content, so the
        // button keeps its place while the page scrolls under it and adds nothing to the
        // scrollable height.
        cb::make(luckyMoneyButton(), [&](cb::Maker& m) {
            m.right().equalTo(content).offset(-15);
            m.bottom().equalTo(content).offset(-kLuckyMoneyBottom);
        });
    }
}

// ---- Actions ---------------------------------------------------------------------------------

void KLFinishedMainController::viewFeeDetail() {
    auto navigation = navigationController();
    if (!navigation) return;
    // The breakdown's multi-ride flag follows the presence of "mride_price_info", not
    // isMultiRide(), so it may be set on an order that shows no success mark.
    auto breakdown = KLLinks::costBreakdown({.rideId = KLOrderRoles::rideIdText(*rideInfo_),
                                             .role = roleType(),
                                             .multiRide = platform::hasKey(*rideInfo_, "mride_price_info")});
    // No screen may come back, and then the tap does nothing.
    if (breakdown) navigation->pushViewController(breakdown, true);
}

// Opens the rating screen for the other party. The target stays empty when the record has no user
// object under ratedUserKey() or that object has no "cid"; the screen is asked for all the same.
void KLFinishedMainController::addReview() {
    auto navigation = navigationController();
    if (!navigation) return;
    std::string target;
    if (const Json* user = platform::jsonMember(*rideInfo_, ratedUserKey()); user && user->is_object() && platform::hasKey(*user, "cid")) {
        target = platform::stringValue(*user, "cid").value_or("");
    }
    // Held weakly because the callback can outlive the page, for instance when a reload has
    // replaced it; a late reply then does nothing.
    std::weak_ptr<KLFinishedMainController> weak = weakSelf<KLFinishedMainController>();
    auto rated = [weak] {
        if (auto me = weak.lock()) me->judgeSuccess();
    };
    // judgeObserver_ goes in by address so that the observer can be kept by this page: the rating
    // screen holds it only weakly, and it would vanish at once with no other owner.
    auto screen = KLLinks::ratingScreen({.rideId = KLOrderRoles::rideIdText(*rideInfo_),
                                         .role = roleType(),
                                         .targetCid = target,
                                         .rated = rated,
                                         .listener = &judgeObserver_});
    if (screen) navigation->pushViewController(screen, true);
}

// Reloading is the parent's work, so this has an effect only while the page sits directly inside a
// KLOrderInfoBaseController. Under another parent, or none, the call is ignored.
void KLFinishedMainController::judgeSuccess() {
    if (auto order = std::dynamic_pointer_cast<KLOrderInfoBaseController>(parentViewController())) order->reloadInfos();
}

void KLFinishedMainController::shareLuck() {
    // Without the key nothing is opened. A value that does not read as a string is passed on as an
    // empty link.
    if (!platform::hasKey(*rideInfo_, "shared_lucky_money")) return;
    KLServerLinks::openThroughApplication(platform::stringValue(*rideInfo_, "shared_lucky_money").value_or(""));
}

void KLFinishedMainController::goServiceCenter() {
    // Checked before the service screen is requested, so none is created when there is no
    // navigation controller to show it.
    auto navigation = navigationController();
    if (!navigation) return;
    if (auto service = KLLinks::customerService()) navigation->pushViewController(service, true);
}
