/*
 * Builds the subscribe form in code, fills its two ends, and turns the chosen time and points into
 * one request whose reply id goes to the delegate. The address pages and the time sheet answer
 * through delegate callbacks that write startMapPoint_, endMapPoint_ and startTime_; the search
 * reads these members, not the button titles. selectedType_ carries the end being edited from the
 * tap to the page's answer. isInterCityOrder_ selects the address page, title format, request
 * path, reply key and banner type, so set it before the view loads. Replies and animations hold
 * the controller weakly and do nothing once it is gone.
 */
#include "matching/KLOrderSearchSettingController.h"

#include <nlohmann/json.hpp>

#include "booking/KLBookingSheets.h"
#include "booking/KLDatePickerModel.h"
#include "booking/KLTimeView.h"
#include "core/api/KLPhpClient.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/model/SysAdEventEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLOrderSearchSettingController) {
    cls.property("isInterCityOrder", &Self::isInterCityOrder, &Self::setIsInterCityOrder);
}

namespace {

constexpr double kSearchSettingSwapDuration = 0.5;

// The frame is in the parent's coordinates. The flexible width keeps both side margins fixed when
// the parent grows, so callers set the margins through the first frame.
std::shared_ptr<UIButton> searchSettingButton(const UIViewRef& parent, const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initWithFrame(frame);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->setTitleColor(KLPalette::rgb(102, 102, 102), UIControlStateNormal);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(button);
    return button;
}

// Null for a missing or non-dictionary value, so a stored entry with only one usable end still
// fills that end and leaves the other on its placeholder.
std::shared_ptr<MapPointEntity> searchSettingPoint(const Value& stored) {
    if (!stored.dictionary()) return nullptr;
    return MapPointEntity::fromDictionary(stored.toJson());
}

}  // namespace

// An empty cid counts as logged out: otherwise the bare prefix would become one key shared by
// every such user. Reading and saving both skip storage on nullopt.
std::optional<std::string> KLOrderSearchSettingController::intercityInfosKey() {
    if (!KLAuth::isLoggedIn()) return std::nullopt;
    auto cid = KLAuth::userCid();
    if (!cid || cid->empty()) return std::nullopt;
    return std::string(kIntercityInfosKeyPrefix) + *cid;
}

void KLOrderSearchSettingController::setStartTime(std::optional<std::string> time) { startTime_ = std::move(time); }

// Frames are worked out once from the content width at load time; the autoresizing masks carry
// later width changes. Children are placed in their card's coordinates, not the content's.
void KLOrderSearchSettingController::buildScene() {
    const UIViewRef content = contentView();
    const CGFloat width = content->bounds().size.width;
    timeView_ = alloc<UIView>();
    timeView_->initWithFrame(CGRectMake(10, 15, width - 20, 50));
    timeView_->setBackgroundColor(UIColor::whiteColor());
    timeView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(timeView_);
    // With a content width of 320 the card is 300 wide and the button 270, which leaves 15 points
    // on either side.
    timeBtn_ = searchSettingButton(timeView_, CGRectMake(15, 0, width - 50, 50));
    timeBtn_->setTitle("请选择出发时间", UIControlStateNormal);
    timeBtn_->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);

    addrsView_ = alloc<UIView>();
    addrsView_->initWithFrame(CGRectMake(10, 80, width - 20, 100));
    addrsView_->setBackgroundColor(UIColor::whiteColor());
    addrsView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(addrsView_);
    // Two 50-point rows fill the 100-point card. At a content width of 320 the buttons span 15 to
    // 235 and the switch button 245 to 295 of the card's 300, so they do not overlap.
    startBtn_ = searchSettingButton(addrsView_, CGRectMake(15, 0, width - 100, 50));
    endBtn_ = searchSettingButton(addrsView_, CGRectMake(15, 50, width - 100, 50));
    switchBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    switchBtn_->initWithFrame(CGRectMake(width - 20 - 55, 25, 50, 50));
    switchBtn_->setImage(UIImage::imageNamed("icon_address_switch"), UIControlStateNormal);
    // Only the left margin may stretch, so the switch button keeps its distance to the card's
    // right edge.
    switchBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    addrsView_->addSubview(switchBtn_);

    searchBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    searchBtn_->initWithFrame(CGRectMake(10, 200, width - 20, 44));
    searchBtn_->setBackgroundColor(KLPalette::accent());
    searchBtn_->setTitle("搜索订单", UIControlStateNormal);
    searchBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    searchBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(searchBtn_);

    // The banner starts 20 points below the search button (200 + 44 + 20 = 264) with no height.
    // Clipping hides its children until layoutAdView gives it one, and their flexible masks then
    // make the image and the link button fill it.
    adView_ = alloc<UIView>();
    adView_->initWithFrame(CGRectMake(0, 264, width, 0));
    adView_->setClipsToBounds(true);
    adView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(adView_);
    adImageView_ = alloc<UIImageView>();
    adImageView_->initWithFrame(adView_->bounds());
    adImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    adView_->addSubview(adImageView_);
    adLinkBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    adLinkBtn_->initWithFrame(adView_->bounds());
    adLinkBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    adView_->addSubview(adLinkBtn_);

    timeBtn_->addTarget(self<NSObject>(), SEL("clickTimeBtn", &KLOrderSearchSettingController::clickTimeBtn), UIControlEventTouchUpInside);
    adLinkBtn_->addTarget(self<NSObject>(), SEL("clickAdLinkBtn", &KLOrderSearchSettingController::clickAdLinkBtn),
                          UIControlEventTouchUpInside);
    // Both address buttons share one action; the colon in the selector passes the sender, by which
    // clickAddrBtn tells them apart.
    startBtn_->addTarget(self<NSObject>(), SEL("clickAddrBtn:", &KLOrderSearchSettingController::clickAddrBtn), UIControlEventTouchUpInside);
    endBtn_->addTarget(self<NSObject>(), SEL("clickAddrBtn:", &KLOrderSearchSettingController::clickAddrBtn), UIControlEventTouchUpInside);
    switchBtn_->addTarget(self<NSObject>(), SEL("clickSwitchBtn", &KLOrderSearchSettingController::clickSwitchBtn),
                          UIControlEventTouchUpInside);
    searchBtn_->addTarget(self<NSObject>(), SEL("clickSearchBtn", &KLOrderSearchSettingController::clickSearchBtn),
                          UIControlEventTouchUpInside);
}

// buildScene has to come first, since the later steps use the views without a null check. The
// banner request comes last and needs only the views and the intercity flag.
void KLOrderSearchSettingController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    buildScene();
    initView();
    initData();
    requestAdData();
}

void KLOrderSearchSettingController::initView() {
    for (const UIViewRef& view : {timeView_, addrsView_}) {
        view->layer()->setCornerRadius(4);
        view->layer()->setBorderWidth(1);
        view->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
        // Without clipping, the square corners of the subviews could paint over the rounded ones.
        view->setClipsToBounds(true);
    }
    searchBtn_->layer()->setCornerRadius(4);
    searchBtn_->setClipsToBounds(true);
    setTitle("发布路线");
}

// The intercity form does not fall back to the current location: logged out, or with nothing
// stored, both ends stay null. The city form fills only the start, and only when a location is
// already known. The titles are written in every case, which is what puts the placeholders on the
// buttons.
void KLOrderSearchSettingController::initData() {
    if (isInterCityOrder_) {
        if (auto key = intercityInfosKey()) {
            const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(*key);
            if (stored.dictionary()) {
                startMapPoint_ = searchSettingPoint(stored["start_point"]);
                endMapPoint_ = searchSettingPoint(stored["end_point"]);
            }
        }
    } else if (auto here = KLLocationService::defaultService()->currentLocation()) {
        startMapPoint_ = here->transform2MapPoint();
    }
    updateAddressButton();
}

// An empty short address counts as no point, the same test checkInfo makes, so a placeholder on a
// button means the search will ask for that end. With city "杭州" and address "西湖", the intercity
// form shows "杭州 西湖" and the city form "西湖".
void KLOrderSearchSettingController::updateAddressButton() {
    auto title = [&](const std::shared_ptr<MapPointEntity>& point, const char* placeholder) {
        if (!point || point->short_address.empty()) return std::string(placeholder);
        if (isInterCityOrder_) return (point->city ? point->city->city_name : std::string()) + " " + point->short_address;
        return point->short_address;
    };
    for (const auto& [button, point, placeholder] :
         {std::tuple{startBtn_, startMapPoint_, "请输入起点"}, std::tuple{endBtn_, endMapPoint_, "请输入终点"}}) {
        const std::string text = title(point, placeholder);
        // The highlighted state has its own title, so both must change together or a pressed
        // button would show the previous address.
        button->setTitle(text, UIControlStateNormal);
        button->setTitle(text, UIControlStateHighlighted);
    }
}

// Comparing the sender is enough even after a swap, because swapping exchanges the points and not
// the buttons: startBtn_ stays the start.
void KLOrderSearchSettingController::clickAddrBtn(const std::shared_ptr<UIButton>& sender) {
    selectAddressWithPointTypeIsInterCityRide(sender == startBtn_ ? 0 : 1, isInterCityOrder_);
}

// Type 1 is the end, anything else the start. The type is stored before the page opens because the
// answering callbacks do not say which end they are for.
void KLOrderSearchSettingController::selectAddressWithPointTypeIsInterCityRide(long type, bool intercity) {
    selectedType_ = type;
    auto nav = navigationController();
    if (!nav) return;
    if (intercity) {
        auto board = UIStoryboard::storyboardWithName(kInterCityAdressStoryboard, nullptr);
        // The cast gives null when the storyboard's first controller is of another class; then
        // nothing is pushed.
        auto page = board ? std::dynamic_pointer_cast<KLDetailAdressController>(board->instantiateInitialViewController()) : nullptr;
        if (!page) return;
        page->setDelegate(std::dynamic_pointer_cast<KLDetailAdressControllerDelegate>(self<NSObject>()));
        nav->pushViewController(page, true);
        return;
    }
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    const auto& point = type == 1 ? endMapPoint_ : startMapPoint_;
    // A point can exist and still be empty, since addressSearchDidFinished creates both ends at
    // once. Only one with an address is worth offering as the picker's starting place.
    if (point && !point->short_address.empty()) picker->setDefaultLocation(point->transform2Location());
    picker->setSearchDelegate(std::dynamic_pointer_cast<LocateSearchDelegate>(self<NSObject>()));
    nav->pushViewController(picker, true);
}

void KLOrderSearchSettingController::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    addressSearchDidFinished(location);
}

// The page is popped before the location is looked at, so a null location still closes it and
// leaves the points' contents as they were. searchDidFinished does no popping of its own.
void KLOrderSearchSettingController::detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page,
                                                                     const KLLocationRef& location) {
    if (page && page->navigationController()) page->navigationController()->popViewControllerAnimated(true);
    addressSearchDidFinished(location);
}

// Both ends are created before the null check, so after any answer neither pointer is null and
// only short_address tells whether an end was chosen. The chosen end is overwritten in place; the
// other keeps its contents.
void KLOrderSearchSettingController::addressSearchDidFinished(const std::shared_ptr<KLLocation>& location) {
    if (!startMapPoint_) startMapPoint_ = alloc<MapPointEntity>();
    if (!endMapPoint_) endMapPoint_ = alloc<MapPointEntity>();
    if (!location) return;
    auto& point = selectedType_ == 1 ? endMapPoint_ : startMapPoint_;
    point->short_address = location->short_address();
    // "%f" writes six decimals, so 120.15 is kept as "120.150000". The request sends these strings
    // unchanged and treats an empty one as missing.
    point->longitude = NSString::stringWithFormat("%f", {location->coordinate().longitude});
    point->latitude = NSString::stringWithFormat("%f", {location->coordinate().latitude});
    point->long_address = location->address();
    // A fresh city replaces the old one, so no field of the previous choice is left behind.
    auto city = alloc<ProvinceCityEntity>();
    city->city_name = location->keloCityName();
    city->_id = location->cityId();
    city->baidu_city_id = location->baiduCityId();
    point->setCity(city);
    updateAddressButton();
}

void KLOrderSearchSettingController::clickSwitchBtn() { swapStartAndEndAddress(); }

// The animation only moves the buttons; the data changes when it ends. With A as start and B as
// end, startBtn_ slides down still reading A, then jumps back to the top row and reads B. The
// switch button is disabled meanwhile, because a second tap would capture frames in mid-flight and
// restore the buttons to the wrong places.
void KLOrderSearchSettingController::swapStartAndEndAddress() {
    const CGRect startFrame = startBtn_->frame();
    const CGRect endFrame = endBtn_->frame();
    switchBtn_->setEnabled(false);
    std::weak_ptr<KLOrderSearchSettingController> weak = self<KLOrderSearchSettingController>();
    UIView::animateWithDuration(
        kSearchSettingSwapDuration,
        [weak, startFrame, endFrame] {
            if (auto me = weak.lock()) {
                me->startBtn_->setFrame(endFrame);
                me->endBtn_->setFrame(startFrame);
            }
        },
        [weak, startFrame, endFrame](bool) {
            // The finished flag is ignored, so a cut-short animation also restores the frames,
            // swaps the points and enables the button again.
            auto me = weak.lock();
            if (!me) return;
            me->switchBtn_->setEnabled(true);
            // The frames go back before the titles are rewritten, so each button ends in its own
            // row and the result looks the same as where the animation stopped.
            me->startBtn_->setFrame(startFrame);
            me->endBtn_->setFrame(endFrame);
            std::swap(me->startMapPoint_, me->endMapPoint_);
            me->updateAddressButton();
        });
}

void KLOrderSearchSettingController::clickTimeBtn() { startSetTime(); }

// Every call makes a new model and picker, so nothing carries over from a cancelled sheet except
// startTime_, which only a confirmed choice changes.
void KLOrderSearchSettingController::startSetTime() {
    auto model = alloc<KLDatePickerModel>();
    if (isInterCityOrder_) model->initWithInterCityConfig();
    else model->initWithUrbanConfig();
    const std::string fallback = model->calculatePlanStartTimeByRideType(7);
    const std::string shown = startTime_ && KLPlanTimeIsAhead(*startTime_, 0) ? *startTime_ : fallback;
    datePicker_ = KLDatePicker::datePicker();
    if (!datePicker_) return;
    datePicker_->setPickerModel(model);
    // Without the time-type row, then the line form's own height (the row would resize it).
    datePicker_->setShowTimeTypeChooseView(false);
    CGRect frame = datePicker_->frame();
    frame.size.height = 300;
    datePicker_->setFrame(frame);
    datePicker_->showWithDefaultTime(shown);
    datePicker_->setDelegate(std::dynamic_pointer_cast<KLDatePickerDelegate>(self<NSObject>()));
    // The hidden field is made once and reused, while the picker is new each time, so its input
    // view must be replaced on every opening. Making the field first responder then brings the
    // picker up where the keyboard would be.
    if (!hideDatePickerTF_) hideDatePickerTF_ = KLBookingSheets::makeHiddenField(contentView(), datePicker_);
    hideDatePickerTF_->setInputView(datePicker_);
    hideDatePickerTF_->becomeFirstResponder();
}

// The sheet closes whichever button was pressed, but only index 1 stores the time. Any other index
// keeps the earlier choice and title.
void KLOrderSearchSettingController::KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) {
    if (hideDatePickerTF_) hideDatePickerTF_->resignFirstResponder();
    if (index != 1 || !picker || !picker->pickerModel()) return;
    startTime_ = picker->pickerModel()->selectedDateString();
    // The formatted text is for the button alone; startTime_ keeps the raw string that the request
    // sends.
    const std::string title = ApplicationUtils::staticDateFormatWithTimeString(*startTime_);
    for (UIControlState state : {UIControlStateNormal, UIControlStateHighlighted}) {
        timeBtn_->setTitle(title, state);
        timeBtn_->setTitleColor(KLPalette::rgb(102, 102, 102), state);
    }
}

// Not a pure test: the first missing choice opens its chooser and the method returns false.
// Nothing resumes the search after the choice, so the driver taps search again, and a form lacking
// several choices asks for one per tap.
bool KLOrderSearchSettingController::checkInfo() {
    if (!startTime_) {
        clickTimeBtn();
        return false;
    }
    if (!startMapPoint_ || startMapPoint_->short_address.empty()) {
        selectAddressWithPointTypeIsInterCityRide(0, isInterCityOrder_);
        return false;
    }
    if (!endMapPoint_ || endMapPoint_->short_address.empty()) {
        selectAddressWithPointTypeIsInterCityRide(1, isInterCityOrder_);
        return false;
    }
    return true;
}

void KLOrderSearchSettingController::clickSearchBtn() {
    if (checkInfo()) searchIntercityOrder();
}

// Serves both kinds of line despite its name. checkInfo must have passed first, because the two
// points are dereferenced without a test.
void KLOrderSearchSettingController::searchIntercityOrder() {
    ValueDictionary params;
    if (auto user = GlobalObj::userInfoEntity(); user && !user->cid.empty()) params.set("user_cid", user->cid);
    params.set("plan_start_time", startTime_.value_or(""));
    // Builds the keys of one end from its prefix: "start" gives "start_longitude",
    // "start_address", "start_baidu_city_id" and so on. The address is set without a test because
    // checkInfo has already refused an empty one.
    auto put = [&params](const char* side, const MapPointEntity& point) {
        const std::string prefix(side);
        if (!point.longitude.empty()) params.set(prefix + "_longitude", point.longitude);
        if (!point.latitude.empty()) params.set(prefix + "_latitude", point.latitude);
        params.set(prefix + "_address", point.short_address);
        if (!point.long_address.empty()) params.set(prefix + "_long_address", point.long_address);
        if (point.city) params.set(prefix + "_baidu_city_id", std::to_string(point.city->baidu_city_id));
    };
    put("start", *startMapPoint_);
    put("end", *endMapPoint_);
    // Copied so that the reply is read by the kind of line that was requested, even if the flag
    // changes while waiting.
    const bool intercity = isInterCityOrder_;
    std::weak_ptr<KLOrderSearchSettingController> weak = self<KLOrderSearchSettingController>();
    KLPhpClient::request(intercity ? "/BookingDriver/subscribeInterCityLine" : "/BookingDriver/subscribeCityLine", params,
                         [weak, intercity](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             auto me = weak.lock();
                             if (!me) return;
                             if (error) {
                                 KLNotifyView::showMessage(error->localizedDescription());
                                 return;
                             }
                             if (!reply) return;
                             // Only code 0 counts as success. Any other code shows the server's
                             // message if there is one, and the form keeps its choices for another
                             // try.
                             if (KLPhpClient::replyHasCode(reply, 0)) {
                                 if (intercity) me->saveDriverIntercityInfos();
                                 const char* key = intercity ? "driver_intercity_line_id" : "driver_city_line_id";
                                 // The id sits under a different key for each kind of line, so
                                 // this key must match the path chosen above.
                                 me->gotoCityRideListOrderFromType(platform::integerValue(*reply, key), intercity ? 7 : 8);
                             } else if (auto message = ServerReply::message(*reply)) {
                                 KLNotifyView::showMessage(*message);
                             }
                         });
}

// The counterpart of initData, which reads the same "start_point" and "end_point" keys; change
// them in both places. The whole entry is replaced, so only the latest pair is kept.
void KLOrderSearchSettingController::saveDriverIntercityInfos() {
    auto key = intercityInfosKey();
    if (!key || !startMapPoint_ || !endMapPoint_) return;
    ValueDictionary infos;
    infos.set("start_point", Value::fromJson(startMapPoint_->toDictionary()));
    infos.set("end_point", Value::fromJson(endMapPoint_->toDictionary()));
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(infos), *key);
    defaults->synchronize();
}

// Does no navigation itself. The delegate is held weakly, so if it is gone the id is dropped.
void KLOrderSearchSettingController::gotoCityRideListOrderFromType(std::int64_t lineId, std::int64_t) {
    if (auto delegate = settingDelegate()) delegate->subscribe(std::to_string(lineId));
}

// The banner is hidden before the request goes out, so an error, a bad code or an empty list needs
// no clean-up: each just returns. Only the first entry of the list is used.
void KLOrderSearchSettingController::requestAdData() {
    setHideAdView(true);
    ValueDictionary params;
    params.set("role", 2);
    if (KLAuth::isLoggedIn()) {
        if (auto cid = KLAuth::userCid()) params.set("user_cid", *cid);
    }
    params.set("ad_type", isInterCityOrder_ ? "driver_intercity_search" : "driver_search");
    std::weak_ptr<KLOrderSearchSettingController> weak = self<KLOrderSearchSettingController>();
    KLPhpClient::request("/Menu/getSysEventList", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me || error || !reply || !KLPhpClient::replyHasCode(reply, 0)) return;
        const Json* list = platform::jsonMember(*reply, "list");
        if (!list || !list->is_array() || list->empty()) return;
        me->sysAdEventEntity_ = SysAdEventEntity::fromDictionary(list->front());
        if (me->sysAdEventEntity_ && !me->sysAdEventEntity_->image_url.empty()) me->setHideAdView(false);
    });
}

// Passing false does not show the banner at once. It starts the image load, and only a loaded
// image reveals it, so no empty strip appears. Without an entity or image address, false acts like
// true.
void KLOrderSearchSettingController::setHideAdView(bool hide) {
    if (hide || !sysAdEventEntity_ || sysAdEventEntity_->image_url.empty()) {
        adView_->setHidden(true);
        adViewHeightCons_ = 0;
        layoutAdView();
        return;
    }
    std::weak_ptr<KLOrderSearchSettingController> weak = self<KLOrderSearchSettingController>();
    UIImageView_WebCache::setImageWithURL(adImageView_, sysAdEventEntity_->image_url, nullptr, 0,
                                          [weak](const UIImageRef& image, const NSErrorPtr& error, ImageCacheType, const std::string&) {
                                              auto me = weak.lock();
                                              if (!me || error || !image) return;
                                              me->adView_->setHidden(false);
                                              // The height follows the screen width at 7.5 to 1: a
                                              // 375-point screen gives 50 points.
                                              me->adViewHeightCons_ = UIScreen::mainScreen()->bounds().size.width / 7.5;
                                              me->layoutAdView();
                                          });
}

// A banner without a link is just a picture, and the tap does nothing; the same holds when no page
// is made for the link.
void KLOrderSearchSettingController::clickAdLinkBtn() {
    if (!sysAdEventEntity_ || sysAdEventEntity_->url.empty()) return;
    auto page = KLServerLinks::webPageFor(sysAdEventEntity_->url);
    if (page && navigationController()) navigationController()->pushViewController(page, true);
}

// adViewHeightCons_ is a plain number and not a live constraint, so this must be called after each
// change to it. Only the height is altered, and the subviews follow through their masks.
void KLOrderSearchSettingController::layoutAdView() {
    CGRect frame = adView_->frame();
    frame.size.height = adViewHeightCons_;
    adView_->setFrame(frame);
    contentView()->setNeedsUpdateConstraints();
}
