/*
 * Builds a trip row in code and fills it from an order, as seen by the driver or by the passenger.
 * Loading either registered nib name runs makeMyTripCell, which sizes the cell, has buildLayout
 * create and pin the subviews, and ends in awakeFromNib for the fixed styling. After that
 * configCellWithRideItemInfoEntity can be called again and again on the same cell. The outlets are
 * weak and some exist in only one of the two layouts, so each is locked and tested before use. The
 * taps act on the order given last.
 */
#include "trip/lists/KLMyTripCell.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <cstdio>

#include "core/model/DriverEntity.h"
#include "core/model/MapPointEntity.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserItemInfoEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "core/util/ApplicationUtils.h"
#include "matching/KLMultiRideListController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/session/KLFriendManger.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLMyTripCell) {}

namespace {

UIColorRef tripCellStateGrey() { return KLPalette::rgb(179, 179, 179); }
UIColorRef tripCellOrange() { return KLPalette::rgb(255, 139, 15); }
UIColorRef tripCellIntercityBlue() { return KLPalette::rgb(97, 178, 235); }
UIColorRef tripCellCarBackground() { return KLPalette::rgb(250, 250, 250); }
UIColorRef tripCellBadgeRed() { return KLPalette::rgb(238, 72, 60); }


std::shared_ptr<UIImageView> tripCellImage(const UIViewRef& parent, const char* name = nullptr) {
    auto view = alloc<UIImageView>();
    view->initWithFrame(CGRectZero);
    if (name) view->setImage(UIImage::imageNamed(name));
    parent->addSubview(view);
    return view;
}

// Gets the installed constraint behind a builder constraint, so that its constant can be changed
// later without remaking the layout. It is null when the builder installed none, which is why the
// handles are tested before a constant is set.
NSLayoutConstraintRef tripCellHandle(const cb::ConstraintRef& constraint) {
    return constraint && !constraint->layoutConstraints().empty() ? constraint->layoutConstraints().front() : nullptr;
}

std::shared_ptr<KLMyTripCell> makeMyTripCell(bool withCarInfo) {
    auto cell = alloc<KLMyTripCell>();
    // The frame takes the full screen width and the height of the chosen layout, so the height
    // given here and the subviews made by buildLayout must be asked for with the same flag.
    cell->initFromNib(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, KLMyTripCell::heightIfHasCarInfo(withCarInfo)));
    cell->buildLayout(withCarInfo);
    return cell;
}

// The value is never read; its initialiser matters, as it registers both factories while the
// program's statics are set up, before a table can ask for either name. Each load answers an array
// holding one new cell, the way a nib answers its top-level objects.
[[maybe_unused]] const bool kMyTripCellNibsRegistered = [] {
    platform::registerNib(KLTripRow::kNibWithCarInfo, [](const id&, const ValueDictionary&) { return std::vector<id>{makeMyTripCell(true)}; });
    platform::registerNib(KLTripRow::kNibWithoutCarInfo, [](const id&, const ValueDictionary&) { return std::vector<id>{makeMyTripCell(false)}; });
    return true;
}();

// A user's driver record, where there is one.
const DriverEntity* tripCellDriverInfo(const std::shared_ptr<UserItemInfoEntity>& user) {
    // The pointer is borrowed from the user record, so it must not be kept longer than that record
    // lives.
    return user && user->driverinfo ? user->driverinfo.get() : nullptr;
}

std::string tripCellAddress(const std::shared_ptr<MapPointEntity>& point, bool withCity) {
    if (!point) return {};
    // Within one city the short address is enough. With the city asked for, a point in "杭州" with
    // short address "东站" reads "杭州 东站". A missing point gives empty text.
    if (!withCity) return point->short_address;
    const std::string city = point->city ? point->city->city_name : std::string();
    return city + " " + point->short_address;
}

}  // namespace

void KLMyTripCell::buildLayout(bool withCarInfo) {
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    // The order of the calls matters: the avatar is what the name is pinned to, and the name is
    // what the status title, the time and the order-again button are pinned to.
    const UIViewRef avatar = buildAvatar(content);
    const UIViewRef name = buildNameLine(content, avatar);
    buildStatusTitle(content, name);
    buildTimeAndPrice(content, avatar, name);
    const auto endWidth = buildAddresses(content);
    if (withCarInfo) {
        buildCarLine(content);
    } else {
        // The order-again button and its count: only this layout has them.
        endPointWidthConstraint = endWidth;
        buildOrderAgainButton(content, name);
    }
    // Has to come last: it rounds and colours the subviews through their outlets, and those are
    // empty until the steps above have run.
    awakeFromNib();
}

// The avatar, its voice-note mark and its unread count.
UIViewRef KLMyTripCell::buildAvatar(const UIViewRef& content) {
    auto avatar = tripCellImage(content);
    avatar->setContentMode(UIViewContentModeScaleAspectFill);
    // The outlet is weak; being in the content view's subviews is what keeps the image view alive.
    // The same holds for the other outlets.
    avatarImageView = avatar;
    cb::ConstraintRef avatarWidth;
    cb::make(avatar, [&](cb::Maker& m) {
        m.left().equalTo(15);
        m.top().equalTo(12);
        avatarWidth = m.width().equalTo(40);
        m.height().equalTo(40);
    });
    avatarImageViewWidthConstraint = tripCellHandle(avatarWidth);

    auto voice = tripCellImage(content, "icon_avatar_voice");
    voice->setHidden(true);
    voiceIcon = voice;
    cb::make(voice, [&](cb::Maker& m) {
        // Hangs 2 points over the avatar's lower right corner. The avatar ends at 55 across and 52
        // down, so the mark covers 41 to 57 across and 38 to 54 down.
        m.right().equalTo(cb::attr(avatar).right()).offset(2);
        m.bottom().equalTo(cb::attr(avatar).bottom()).offset(2);
        m.size().equalTo(CGSizeMake(16, 16));
    });

    auto badge = UILabel_Plain::label(content, 10, UIColor::whiteColor());
    badge->setTextAlignment(NSTextAlignmentCenter);
    badge->setHidden(true);
    messageNumLabel = badge;
    cb::make(badge, [&](cb::Maker& m) {
        // Centred just inside the avatar's upper right corner, at 53 across and 14 down, so the
        // 16-point badge covers 45 to 61 and 6 to 22.
        m.centerX().equalTo(cb::attr(avatar).right()).offset(-2);
        m.centerY().equalTo(cb::attr(avatar).top()).offset(2);
        m.size().equalTo(CGSizeMake(16, 16));
    });
    return avatar;
}

// The other party's name, gender, certification badge, friend mark and review stars.
UIViewRef KLMyTripCell::buildNameLine(const UIViewRef& content, const UIViewRef& avatar) {
    auto name = UILabel_Plain::label(content, 15, KLPalette::textMain());
    nameLabel = name;
    cb::make(name, [&](cb::Maker& m) {
        m.left().equalTo(cb::attr(avatar).right()).offset(10);
        m.top().equalTo(12);
        m.height().equalTo(20);
        // The width follows the text up to 150 points, which keeps a long name from pushing the
        // marks after it out of the row. The name starts at 65, so the gender mark starts at 219
        // at the latest.
        m.width().lessThanOrEqualTo(150);
    });
    auto gender = tripCellImage(content, "icon_male");
    genderImageView = gender;
    cb::make(gender, [&](cb::Maker& m) {
        m.left().equalTo(cb::attr(name).right()).offset(4);
        m.centerY().equalTo(name);
        m.size().equalTo(CGSizeMake(12, 12));
    });
    auto certified = tripCellImage(content, "f0_icon_v_orange_small");
    certified->setHidden(true);
    certifiedImageView = certified;
    cb::make(certified, [&](cb::Maker& m) {
        m.left().equalTo(cb::attr(gender).right()).offset(4);
        m.centerY().equalTo(name);
        m.size().equalTo(CGSizeMake(14, 14));
    });
    auto friendTag = UILabel_Plain::label(content, 10, UIColor::whiteColor());
    friendTag->setText("好友");
    friendTag->setTextAlignment(NSTextAlignmentCenter);
    friendTag->setBackgroundColor(tripCellOrange());
    friendTag->setHidden(true);
    friendTagLabel = friendTag;
    cb::ConstraintRef space;
    cb::make(friendTag, [&](cb::Maker& m) {
        // Pinned to the gender mark, not to the certification badge, because a hidden badge would
        // still take its space. The distance is kept as a handle and changed when the badge shows.
        space = m.left().equalTo(cb::attr(gender).right()).offset(5);
        m.centerY().equalTo(name);
        m.size().equalTo(CGSizeMake(26, 14));
    });
    certifiedImageSpace = tripCellHandle(space);

    auto stars = alloc<UIView>();
    stars->initWithFrame(CGRectZero);
    content->addSubview(stars);
    for (int i = 0; i < 5; ++i) {
        auto star = tripCellImage(stars, "F0_icon_star_small_gray");
        // The tag is how starsWithNum finds each star again. Stars are 12 wide and 13 apart, so
        // the fifth runs from 52 to 64, the width given to the holder below.
        star->setTag(kFirstStarTag + i);
        star->setFrame(CGRectMake(i * 13, 0, 12, 12));
    }
    stars->setHidden(true);
    starsView = stars;
    cb::make(stars, [&](cb::Maker& m) {
        m.left().equalTo(cb::attr(friendTag).right()).offset(6);
        m.centerY().equalTo(name);
        m.size().equalTo(CGSizeMake(64, 12));
    });
    return name;
}

// The status title at the right of the name line, and the intercity mark before it.
void KLMyTripCell::buildStatusTitle(const UIViewRef& content, const UIViewRef& name) {
    auto state = UILabel_Plain::label(content, 14, tripCellStateGrey());
    state->setTextAlignment(NSTextAlignmentRight);
    tripStateLabel = state;
    // No width is set, so the title is as wide as its text and the intercity mark, pinned to its
    // left edge, moves with it.
    cb::make(state, [&](cb::Maker& m) {
        m.right().equalTo(-15);
        m.centerY().equalTo(name);
        m.height().equalTo(20);
    });
    auto intercity = UILabel_Plain::label(content, 10, UIColor::whiteColor());
    intercity->setText("城际");
    intercity->setTextAlignment(NSTextAlignmentCenter);
    intercity->setHidden(true);
    interCityRideLabel = intercity;
    cb::make(intercity, [&](cb::Maker& m) {
        m.right().equalTo(cb::attr(state).left()).offset(-6);
        m.centerY().equalTo(name);
        m.size().equalTo(CGSizeMake(30, 16));
    });
}

void KLMyTripCell::buildTimeAndPrice(const UIViewRef& content, const UIViewRef& avatar, const UIViewRef& name) {
    auto time = UILabel_Plain::label(content, 12, KLPalette::textSecondary());
    timeLabel = time;
    cb::ConstraintRef timeLeading;
    cb::make(time, [&](cb::Maker& m) {
        timeLeading = m.left().equalTo(cb::attr(avatar).right()).offset(10);
        // The name ends at 32, so the time runs from 36 to 52 and closes level with the bottom of
        // the avatar.
        m.top().equalTo(cb::attr(name).bottom()).offset(4);
        m.height().equalTo(16);
    });
    timeLabelLeadingSpaceConstraint = tripCellHandle(timeLeading);
    auto price = UILabel_Plain::label(content, 15, tripCellOrange());
    price->setTextAlignment(NSTextAlignmentRight);
    priceLabel = price;
    cb::make(price, [&](cb::Maker& m) {
        m.right().equalTo(-15);
        m.centerY().equalTo(time);
        m.height().equalTo(20);
    });
}

// The start and end addresses; answers the end's width, which the order-again layout narrows.
std::shared_ptr<NSLayoutConstraint> KLMyTripCell::buildAddresses(const UIViewRef& content) {
    auto startIcon = tripCellImage(content, "f5_icon_start");
    auto start = UILabel_Plain::label(content, 14, KLPalette::textMain());
    startPoint = start;
    // The icon is pinned to the label's centre, so both views must already be in the tree here.
    // The label's left of 33 leaves 8 points after the 10-point icon.
    cb::make(startIcon, [&](cb::Maker& m) {
        m.left().equalTo(15);
        m.centerY().equalTo(start);
        m.size().equalTo(CGSizeMake(10, 10));
    });
    cb::make(start, [&](cb::Maker& m) {
        m.left().equalTo(33);
        m.right().equalTo(-15);
        m.top().equalTo(62);
        m.height().equalTo(18);
    });
    auto endIcon = tripCellImage(content, "f5_icon_end");
    auto end = UILabel_Plain::label(content, 14, KLPalette::textMain());
    endPoint = end;
    cb::make(endIcon, [&](cb::Maker& m) {
        m.left().equalTo(15);
        m.centerY().equalTo(end);
        m.size().equalTo(CGSizeMake(10, 10));
    });
    cb::ConstraintRef endWidth;
    cb::make(end, [&](cb::Maker& m) {
        m.left().equalTo(33);
        // Tied to the start's width with a constant of 0, instead of to the right edge, so that
        // one number narrows it. On a 320-point row the start is 320 - 33 - 15 = 272 wide, and a
        // constant of -10 makes the end 262.
        endWidth = m.width().equalTo(cb::attr(start).width()).offset(0);
        m.top().equalTo(84);
        m.height().equalTo(18);
    });
    return tripCellHandle(endWidth);
}

void KLMyTripCell::buildCarLine(const UIViewRef& content) {
    auto holder = alloc<UIView>();
    holder->initWithFrame(CGRectZero);
    holder->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(holder);
    carInfoView = holder;
    cb::make(holder, [&](cb::Maker& m) {
        m.left().right().equalToSuperview();
        // The end address closes at 102, which leaves 4 points above this line. The label sits
        // inside the holder so that the holder's background can colour the full width of the row.
        m.top().equalTo(106);
        m.height().equalTo(20);
    });
    auto car = UILabel_Plain::label(holder, 12, KLPalette::textSecondary());
    carInfoLabel = car;
    cb::make(car, [&](cb::Maker& m) {
        m.left().equalTo(15);
        m.right().equalTo(-15);
        m.top().bottom().equalToSuperview();
    });
}

void KLMyTripCell::buildOrderAgainButton(const UIViewRef& content, const UIViewRef& name) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle("再接一单", UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->setAccessibilityLabel("再接一单");
    button->setHidden(true);
    button->addTarget(self<NSObject>(), SEL("goMutli", &KLMyTripCell::goMutli), UIControlEventTouchUpInside);
    content->addSubview(button);
    multiButton = button;
    cb::make(button, [&](cb::Maker& m) {
        // Takes the same place as the status title, right edge and centre line alike, so only one
        // of the two may show; the configuring code hides the title whenever it shows the button.
        m.right().equalTo(-15);
        m.centerY().equalTo(name);
        m.size().equalTo(CGSizeMake(64, 24));
    });
    auto count = UILabel_Plain::label(content, 10, UIColor::whiteColor());
    // Added after the button, so it is drawn over the button's corner. The white border sets it
    // off from the orange beneath.
    count->setBackgroundColor(tripCellBadgeRed());
    count->setTextAlignment(NSTextAlignmentCenter);
    count->setHidden(true);
    count->layer()->setBorderWidth(1);
    count->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    count->setClipsToBounds(true);
    oneMoreOrderNumLabel = count;
    cb::ConstraintRef width, height;
    cb::make(count, [&](cb::Maker& m) {
        m.centerX().equalTo(cb::attr(button).right()).offset(-2);
        m.centerY().equalTo(cb::attr(button).top()).offset(2);
        // 16 is only the starting size; both handles are kept because the badge is resized to its
        // text for each count.
        width = m.width().equalTo(16);
        height = m.height().equalTo(16);
    });
    badgeWidth_ = tripCellHandle(width);
    badgeHeight_ = tripCellHandle(height);
}

void KLMyTripCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    // The casts bring image views and a label to one type, so that a single loop can style them.
    // Clipping is needed as well as the radius, or the image and the text background would keep
    // square corners.
    for (const auto& view : {std::static_pointer_cast<UIView>(genderImageView.lock()), std::static_pointer_cast<UIView>(certifiedImageView.lock()),
                             std::static_pointer_cast<UIView>(friendTagLabel.lock())}) {
        if (!view) continue;
        view->layer()->setCornerRadius(2);
        view->setClipsToBounds(true);
    }
    if (auto intercity = interCityRideLabel.lock()) {
        intercity->setBackgroundColor(tripCellIntercityBlue());
        intercity->layer()->setCornerRadius(4);
        intercity->setClipsToBounds(true);
    }
    // Empty in the layout with the car line, which makes no button.
    if (auto button = multiButton.lock()) {
        button->layer()->setCornerRadius(4);
        button->setBackgroundColor(tripCellOrange());
    }
}

void KLMyTripCell::setHighlighted(bool highlighted, bool animated) {
    // The base goes first, because it is the call that may clear the backgrounds; colours set
    // before it would be lost.
    KLTableViewCell::setHighlighted(highlighted, animated);
    // The highlight must not clear the two coloured marks.
    if (auto badge = messageNumLabel.lock()) badge->setBackgroundColor(tripCellBadgeRed());
    if (auto intercity = interCityRideLabel.lock()) intercity->setBackgroundColor(tripCellIntercityBlue());
}

void KLMyTripCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    // Circles, by the sizes the layout gave.
    for (const auto& view : {std::static_pointer_cast<UIView>(messageNumLabel.lock()), std::static_pointer_cast<UIView>(avatarImageView.lock())}) {
        if (!view) continue;
        // The radius must be read after the base has laid out, when the frames are known. An
        // avatar 40 high gets 20, a badge 16 high gets 8.
        view->layer()->setCornerRadius(view->frame().size.height / 2);
        view->setClipsToBounds(true);
    }
}

void KLMyTripCell::configWithRideItem(const ValueDictionary& order, int roleType, bool isHistoryTrip) {
    // Goes through JSON so that a raw dictionary and a parsed order are read by the same entity
    // code and fill the row alike.
    configCellWithRideItemInfoEntity(RideItemInfoEntity::fromDictionary(Value(order).toJson()), roleType, isHistoryTrip);
}

// Fills the row for one order. roleType 2 is the driver, who is shown the passenger; any other
// value is shown the driver. The cell may still hold another order's state, so marks are set to
// hidden or shown by the new order, not just switched on. A null order is stored and clears the
// status title, then nothing else is touched.
void KLMyTripCell::configCellWithRideItemInfoEntity(const std::shared_ptr<RideItemInfoEntity>& order, long roleType, bool isHistoryTrip) {
    rideItemInfoEntity_ = order;
    roleType_ = roleType;
    isHistoryTrip_ = isHistoryTrip;
    auto state = tripStateLabel.lock();
    if (state) state->setText("");
    if (!order) return;

    if (auto time = timeLabel.lock()) time->setText(ApplicationUtils::staticDateFormatWithTimeString(order->plan_start_time));
    if (auto price = priceLabel.lock()) {
        char text[64] = "";
        // Finished orders show no price, so the text stays empty. Otherwise the driver sees the
        // amount received and the passenger the price, with two decimals: 12.5 becomes "￥12.50".
        // The buffer's size bounds the write.
        if (!isHistoryTrip) std::snprintf(text, sizeof text, "￥%.2f", roleType == 2 ? order->driver_received_price : order->price);
        price->setText(text);
    }
    // An intercity order gets city names in its addresses in both lists, but the mark only in the
    // finished one.
    const bool intercity = order->type == KLRideTypeInterCity;
    if (auto start = startPoint.lock()) start->setText(tripCellAddress(order->from_poi, intercity));
    if (auto end = endPoint.lock()) end->setText(tripCellAddress(order->to_poi, intercity));
    if (auto mark = interCityRideLabel.lock()) mark->setHidden(!(intercity && isHistoryTrip));
    if (state) {
        // Grey has to be set before the title is asked for: titleWithStatusRoleType turns the
        // label orange for some states and never back to grey, so a reused row would otherwise
        // stay orange. An unknown status gives no title and becomes empty text.
        state->setTextColor(tripCellStateGrey());
        state->setText(titleWithStatusRoleType(order, roleType).value_or(""));
    }
    auto gender = genderImageView.lock();
    // Shown again here, since an earlier order without a driver may have hidden it.
    if (gender) gender->setHidden(false);
    auto avatar = avatarImageView.lock();
    auto name = nameLabel.lock();
    auto showUser = [&](const UserItemInfoEntity& user) {
        const bool male = user.isMale();
        // The gendered picture fills the avatar until the user's own image has loaded.
        if (avatar) UIImageView_WebCache::setImageWithURL(avatar, user.logourl, UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour"));
        if (gender) gender->setImage(UIImage::imageNamed(male ? "icon_male" : "icon_female"));
        if (name) name->setText(user.name);
    };

    std::shared_ptr<UserItemInfoEntity> other;
    if (roleType == 2) {
        other = order->passenger_user_info;
        if (other) showUser(*other);
        // The mark needs a voice note with an address; a note whose url is empty counts as none.
        if (auto voice = voiceIcon.lock()) voice->setHidden(!(other && other->voice_msg && !other->voice_msg->url.empty()));
        if (auto car = carInfoLabel.lock()) car->setText("");
        if (auto stars = starsView.lock()) stars->setHidden(order->passenger_be_reviewed != 1);
        if (order->passenger_be_reviewed == 1) starsWithNum(order->as_passenger_review_score);
        // Another order can be offered only while this one is unfinished, its ride has not
        // started, it carries price data for sharing, and it is not already part of a shared ride.
        // One flag then decides the button, the count, the status title and the end's width, so
        // these cannot disagree.
        const bool again = !isHistoryTrip && order->status != "onride" && order->mride_price_info && !order->multi_ride;
        if (auto button = multiButton.lock()) button->setHidden(!again);
        // A count of 0 hides the badge, so a row that offers nothing also loses the count of the
        // order it showed before.
        showOneMoreOrderViewWithNum(again ? order->multi_ride_count : 0);
        if (state) state->setHidden(again);
        if (endPointWidthConstraint) endPointWidthConstraint->setConstant(again ? -10 : 0);
    } else {
        other = order->driver_user_info;
        // A record without a cid is treated like no driver at all, and the row says that one is
        // still being matched.
        if (other && !other->cid.empty()) {
            showUser(*other);
        } else {
            if (avatar) {
                // An image load begun for an earlier order could finish later and cover the blank
                // picture, so it is cancelled before the picture is set.
                UIImageView_WebCache::cancelCurrentImageLoad(avatar);
                avatar->setImage(UIImage::imageNamed("icon_myorder_userblank"));
            }
            if (auto voice = voiceIcon.lock()) voice->setHidden(true);
            if (gender) gender->setHidden(true);
            if (name) name->setText("匹配车主中...");
        }
        auto car = carInfoLabel.lock();
        // Text and background are reset first, because they are filled in again only when the
        // order has a driver record.
        if (car) car->setText("");
        if (auto holder = carInfoView.lock()) holder->setBackgroundColor(UIColor::whiteColor());
        if (order->driver_user_info) {
            const DriverEntity* driver = tripCellDriverInfo(order->driver_user_info);
            const std::string type = driver ? driver->carTypeName : std::string();
            const std::string plate = driver ? ApplicationUtils::formatCarNumber(driver->carPlate) : std::string();
            // carColor is text. atoll answers 0 when it does not begin with a number, the same
            // value used when there is no driver record.
            const std::string colour = ApplicationUtils::getColorWithNum(driver ? std::atoll(driver->carColor.c_str()) : 0);
            if (car) car->setText("Ta的车   " + type + "[" + plate + "]" + colour);
            if (auto holder = carInfoView.lock()) holder->setBackgroundColor(tripCellCarBackground());
        }
        if (auto stars = starsView.lock()) stars->setHidden(order->driver_be_reviewed != 1);
        if (order->driver_be_reviewed == 1) starsWithNum(order->as_driver_review_score);
    }

    // other is whichever party the row shows, so from here on the same steps serve both roles. It
    // may be null, and then there is no record, no badge and no friend mark.
    const DriverEntity* record = tripCellDriverInfo(other);
    const bool verified = record && record->allVerified == 3;
    if (auto badge = certifiedImageView.lock()) badge->setHidden(!verified);
    // The friend mark follows the gender mark by 5 points, or by 22 to clear the badge: a gap of
    // 4, the badge's 14 and another gap of 4. The stars are pinned to the friend mark and move
    // along.
    if (certifiedImageSpace) certifiedImageSpace->setConstant(verified ? 22 : 5);
    if (auto tag = friendTagLabel.lock()) tag->setHidden(!(other && KLFriendManger::isMyFriend(other->cid)));
}

// Answers the status text and, as a side effect, turns the status label orange for the states that
// still wait for someone to act. The other states leave the colour alone, so the caller sets the
// default beforehand.
std::optional<std::string> KLMyTripCell::titleWithStatusRoleType(const std::shared_ptr<RideItemInfoEntity>& order, long roleType) {
    if (!order) return std::nullopt;
    auto state = tripStateLabel.lock();
    auto orange = [&] {
        if (state) state->setTextColor(tripCellOrange());
    };
    // Asks whether the other party has been reviewed: the driver when roleType is 1, the passenger
    // for any other value.
    const bool reviewed = roleType == 1 ? order->driver_be_reviewed == 1 : order->passenger_be_reviewed == 1;
    const std::string& status = order->status;
    // The comma runs orange() first and then returns the text on its right.
    if (status == "new") return orange(), std::optional<std::string>("待抢单");
    if (status == "replied") return orange(), std::optional<std::string>("待支付");
    if (status == "paid") return orange(), std::optional<std::string>("待搭乘");
    if (status == "onride") {
        // A review already given wins over a closed one. With neither, for example status "onride"
        // and reviewClosed 0, the title is "待评价" in orange. Closed reviews give empty text, which
        // is a known state and so not nullopt.
        if (reviewed) return "已评价";
        if (order->reviewClosed == 1) return "";
        return orange(), std::optional<std::string>("待评价");
    }
    if (status == "cancelled") return "已取消";
    if (status == "offride") return "我已下车";
    return std::nullopt;
}

void KLMyTripCell::starsWithNum(long count) {
    auto stars = starsView.lock();
    if (!stars) return;
    // Every star is set on each call, so nothing remains from an earlier score. A count of 3 makes
    // the first three yellow and the last two grey; 0 or less makes all grey, 5 or more all
    // yellow. Whether the stars show is decided by the caller.
    for (long i = 0; i < 5; ++i) {
        if (auto star = std::dynamic_pointer_cast<UIImageView>(stars->viewWithTag(kFirstStarTag + i)))
            star->setImage(UIImage::imageNamed(i < count ? "F0_icon_star_small_yellow" : "F0_icon_star_small_gray"));
    }
}

void KLMyTripCell::showOneMoreOrderViewWithNum(long count) {
    auto label = oneMoreOrderNumLabel.lock();
    if (!label) return;
    label->setHidden(count == 0);
    // Counts up to 99 are written out; from 100 on dots stand in, which keeps the badge small.
    label->setText(count < 100 ? std::to_string(count) : std::string("···"));
    // A round badge as wide as its text needs.
    const CGSize text = label->sizeThatFits(CGSizeMake(100, 100));
    // The larger side plus 6 points serves for both width and height, so the badge stays a circle.
    // Text measuring 6 by 12 gives max(12, 18) = 18 and a radius of 9; text of 18 by 12 gives 24
    // and 12.
    const CGFloat side = std::max(text.width + 6, text.height + 6);
    if (badgeWidth_) badgeWidth_->setConstant(side);
    if (badgeHeight_) badgeHeight_->setConstant(side);
    label->layer()->setCornerRadius(side / 2);
    setNeedsLayout();
}

// Opens the link of the row's order through the application's own routing, with the role fixed at
// 2 whatever role the row was filled for. Without an order there is no id to open, so nothing
// happens.
void KLMyTripCell::goChat(const std::shared_ptr<NSObject>&) {
    if (!rideItemInfoEntity_) return;
    KLServerLinks::openThroughApplication("kelorusomi://order?role=2&rid=" + std::to_string(rideItemInfoEntity_->_id));
}

void KLMyTripCell::goMutli(const std::shared_ptr<NSObject>&) {
    // Counted before the order is tested, so the event records each tap, including one that opens
    // nothing.
    UsageAnalytics::primary()->event("d_home_order_again");
    if (!rideItemInfoEntity_) return;
    // The next screen gets a new ride carrying just the id and the two end points of this order;
    // its other fields keep their defaults.
    auto ride = alloc<RideEntity>();
    ride->_id = rideItemInfoEntity_->_id;
    ride->from_poi = rideItemInfoEntity_->from_poi;
    ride->to_poi = rideItemInfoEntity_->to_poi;
    auto list = alloc<KLMultiRideListController>();
    list->init();
    list->setRideItem(ride);
    // A cell has no navigation controller of its own, so the root one does the push; when there is
    // none, the list is dropped.
    if (auto root = KLURLHandler::rootNavigationController()) root->pushViewController(list, true);
}

// Lights up a band across the screen as high as this row's content. The top is fixed at 110 and
// not taken from the cell's position, so the band stays there whichever row is asked and however
// far the table has scrolled.
void KLMyTripCell::showDeleteOrderGuideView() {
    KLHoleGuideManager::defaultManager()->showGuide_MyOrder_FocusViewOnRect(
        CGRectMake(0, 110, UIScreen::mainScreen()->bounds().size.width, contentView()->frame().size.height));
}
