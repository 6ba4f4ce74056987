/*
 * Lets the user choose the two ends of a commute, home and company, and stores them in the
 * profile. The factory fills the ride type and both ends before the view loads; viewDidLoad then
 * builds the panel and shows the ends already set. A tap records which end is being chosen and
 * pushes the picker, whose answer comes back through searchDidFinished, updates that end and
 * re-evaluates the save button. Everything is held as start and end; the ride type decides which
 * of them is home, both when comparing with the stored profile and when naming the request
 * parameters.
 */
#include "profile/me/AdressSettingViewController.h"

#include <cstdio>
#include <cstdlib>

#include "booking/KLAddressView.h"
#include "core/api/ErrorEntity.h"
#include "core/api/HttpManager.h"
#include "core/model/MapPointEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/NSError.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/location/CLLocation.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

// The names are plain strings bound to getters, so renaming a getter leaves the published name as
// it was.
KELO_CLASS(AdressSettingViewController) {
    cls.readonly("rideType", &Self::rideType);
    cls.readonly("start_longitude", &Self::start_longitude);
    cls.readonly("start_latitude", &Self::start_latitude);
    cls.readonly("start_address", &Self::start_address);
    cls.readonly("start_long_address", &Self::start_long_address);
    cls.readonly("end_longitude", &Self::end_longitude);
    cls.readonly("end_latitude", &Self::end_latitude);
    cls.readonly("end_address", &Self::end_address);
    cls.readonly("end_long_address", &Self::end_long_address);
}

namespace {

constexpr long kLeaveAlertTag = 1;
constexpr long kOncePerDayAlertTag = 2;
constexpr int kAddressOncePerDayCode = 1612;
constexpr long kAddressLineTag = 76802;  // the panel's three lines, drawn again at each layout

// The flag is never read; it exists so that its initializer registers the storyboard during static
// initialization, before the factory asks for the scene by the same name.
[[maybe_unused]] const bool kAddressSettingRegistered = [] {
    platform::registerStoryboard(AdressSettingViewController::kStoryboardName)
        .scene("AdressSettingViewController", [] { return alloc<AdressSettingViewController>(); })
        .initialScene("AdressSettingViewController");
    return true;
}();

// Home is the start for ride types 1 and 4, the end for 2 and 5.
bool startIsCompany(std::int64_t rideType) { return rideType == 2 || rideType == 5; }
// Type 3, for instance, is not a commute: hasModifiedAddress is then false, so the save button
// stays off and back() leaves without asking.
bool commuteRide(std::int64_t rideType) { return rideType == 1 || rideType == 2 || rideType == 4 || rideType == 5; }

// A value that yields no text becomes an empty string, which this screen reads as "not set": the
// prompt stays visible and the parameter is left out of the save.
std::string adressInfoText(const ValueDictionary& info, const char* key) {
    const Value& value = info[key];
    if (auto text = value.stringValue()) return *text;
    return std::string();
}

// Any missing link (no user, no profile, no point) gives an empty string, so a first address
// counts as a change against it. The local user has to stay in scope while the raw pointers below
// are in use.
std::string storedShortAddress(bool home) {
    auto user = GlobalObj::userInfoEntity();
    const UserProfileEntity* profile = user ? user->user_profile_info.get() : nullptr;
    const MapPointEntity* point = profile ? (home ? profile->living_point : profile->working_point).get() : nullptr;
    return point ? point->short_address : std::string();
}

// "%f" writes six decimals, so 39.9 becomes "39.900000". The ends keep coordinates as text because
// they arrive and are sent that way; openPicker parses them back.
std::string coordinateText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The parent view keeps the label alive: the controller stores only weak pointers to what is
// returned here. The width follows the parent unless the caller resets the mask.
std::shared_ptr<UILabel> adressSettingLabel(const UIViewRef& parent, const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(label);
    return label;
}

}  // namespace

// Returns null when the initial scene is not this class. The fields are set on the finished
// object, and this has to happen before its view loads, since viewDidLoad reads the ride type and
// both short addresses.
std::shared_ptr<AdressSettingViewController> AdressSettingViewController::initWithtargetRideTypeAndadressInfo(
    const std::shared_ptr<adressSetingDelegate>& target, std::int64_t rideType, const ValueDictionary& adressInfo) {
    auto board = UIStoryboard::storyboardWithName(kStoryboardName, nullptr);
    auto screen = std::dynamic_pointer_cast<AdressSettingViewController>(board->instantiateInitialViewController());
    if (!screen) return nullptr;
    screen->rideType_ = rideType;
    // The delegate is held by a shared pointer, so the target stays alive at least as long as this
    // screen refers to it.
    screen->delegate_ = target;
    screen->start_address_ = adressInfoText(adressInfo, "start_adr");
    screen->start_long_address_ = adressInfoText(adressInfo, "start_long_adr");
    screen->start_latitude_ = adressInfoText(adressInfo, "start_la");
    screen->start_longitude_ = adressInfoText(adressInfo, "start_lon");
    screen->end_address_ = adressInfoText(adressInfo, "end_adr");
    screen->end_long_address_ = adressInfoText(adressInfo, "end_long_adr");
    screen->end_latitude_ = adressInfoText(adressInfo, "end_la");
    screen->end_longitude_ = adressInfoText(adressInfo, "end_lon");
    return screen;
}

// The view loads once the screen is in its navigation (its bar comes with it); the content's
// grey 245 is set then.
void AdressSettingViewController::buildLayout() {
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    const CGFloat width = content->bounds().size.width;
    auto panel = alloc<UIView>();
    // The height is left at zero here and in the two halves below; applyPanelHeight gives all
    // three their real size.
    panel->initWithFrame(CGRectMake(0, 10, width, 0));
    panel->setBackgroundColor(UIColor::whiteColor());
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(panel);
    adressBackView_ = panel;

    auto me = self<AdressSettingViewController>();
    // Each end: its icon and name at the left, the prompt or the place at the right, the whole
    // half a control.
    for (int type = 0; type < 2; ++type) {
        auto end = alloc<UIButton>();
        end->initWithFrame(CGRectMake(0, 0, width, 0));
        end->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        end->addTarget(me, type == 0 ? SEL("setStartPoint", &AdressSettingViewController::setStartPoint)
                                     : SEL("setEndPoint", &AdressSettingViewController::setEndPoint),
                       UIControlEventTouchUpInside);
        // The order of adding matters: applyPanelHeight places the buttons by their position among
        // the subviews, so the start, added first, gets the upper half.
        panel->addSubview(end);
        auto icon = alloc<UIImageView>();
        icon->initWithImage(UIImage::imageNamed(type == 0 ? "b2_icon_home" : "b2_icon_work"));
        icon->setFrame(CGRectMake(15, 0, 24, 24));
        end->addSubview(icon);
        auto name = adressSettingLabel(end, CGRectMake(45, 0, 40, 24), 15, KLPalette::textMain());
        // The helper makes labels stretch with their parent; this one has a fixed column of 40
        // points and must not grow under the text beside it.
        name->setAutoresizingMask(UIViewAutoresizingNone);
        // These names, icons and prompts suit a ride from home. viewDidLoad exchanges them when
        // the company is the start.
        name->setText(type == 0 ? "家" : "公司");
        // 110 is the 95 points at the left plus a margin of 15 at the right. The prompt shares
        // this area with the two address lines, so either the prompt or the lines are visible, and
        // showEnd switches between them.
        auto hold = adressSettingLabel(end, CGRectMake(95, 0, width - 110, 24), 15, KLPalette::textPlaceholder());
        hold->setText(type == 0 ? "请选择家的地址" : "请选择公司地址");
        auto place = adressSettingLabel(end, CGRectMake(95, 0, width - 110, 22), 15, KLPalette::textMain());
        auto full = adressSettingLabel(end, CGRectMake(95, 0, width - 110, 18), 12, KLPalette::textSecondary());
        place->setHidden(true);
        full->setHidden(true);
        (type == 0 ? startImage_ : endImage_) = icon;
        (type == 0 ? startLabel_ : endLabel_) = name;
        (type == 0 ? startHoldLabel_ : endHoldLabel_) = hold;
        (type == 0 ? startAdressLabel_ : endAdressLabel_) = place;
        (type == 0 ? startLongAdressLabel_ : endLongAdressLabel_) = full;
    }
}

// Lays out the panel from the current widths and can be called repeatedly: frames are computed
// afresh and the separator lines replaced. The panel is as high as the screen is wide, so a
// 375-point screen gives two halves of 187.5 points each.
void AdressSettingViewController::applyPanelHeight() {
    auto panel = adressBackView();
    if (!panel) return;
    addressBackViewHeight_ = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat w = panel->bounds().size.width;
    const CGFloat h = addressBackViewHeight_;
    panel->setFrame(CGRectMake(panel->frame().origin.x, panel->frame().origin.y, w, h));
    // Copies: the old lines leave the panel below.
    const auto ends = panel->subviews();
    // Counts buttons only. The separator lines are subviews of the same panel and would otherwise
    // shift the halves on a second call.
    int index = 0;
    for (const auto& end : ends) {
        if (!std::dynamic_pointer_cast<UIButton>(end)) continue;
        end->setFrame(CGRectMake(0, index * h / 2, w, h / 2));
        // The middle of a half in that half's own coordinates. With h = 375 it is 93.75, so the
        // 24-point icon starts at 81.75.
        const CGFloat middle = h / 4;
        for (const auto& part : end->subviews()) {
            CGRect frame = part->frame();
            frame.origin.y = middle - frame.size.height / 2;
            part->setFrame(frame);
        }
        ++index;
    }
    // This pass must follow the centring above, which puts both address lines on the same middle.
    // Here the short one goes above it and the long one below: with h = 375 they span 69.75 to
    // 91.75 and 95.75 to 113.75.
    for (int type = 0; type < 2; ++type) {
        auto place = type == 0 ? startAdressLabel() : endAdressLabel();
        auto full = type == 0 ? startLongAdressLabel() : endLongAdressLabel();
        if (place) place->setFrame(CGRectMake(95, h / 4 - 24, w - 110, 22));
        if (full) full->setFrame(CGRectMake(95, h / 4 + 2, w - 110, 18));
    }
    // The old lines have to go before new ones are drawn, or each layout would add three more. The
    // tag tells them from the buttons.
    for (const auto& old : ends) {
        if (old->tag() == kAddressLineTag) old->removeFromSuperview();
    }
    // Top edge, divider and bottom edge. The divider starts 15 points in, level with the icons,
    // and runs to the right edge.
    for (const CGRect& line : {CGRectMake(0, 0, w, 0.5), CGRectMake(15, h / 2, w - 15, 0.5), CGRectMake(0, h - 0.5, w, 0.5)}) {
        if (auto drawn = ApplicationUtils::addLineWithFram(line, panel)) drawn->setTag(kAddressLineTag);
    }
}

void AdressSettingViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    buildLayout();
    applyPanelHeight();
    // Only the captions, icons and prompts change places. The start fields still hold the start of
    // the ride, which here is the company, so the tap handlers and showEnd need no special case.
    if (startIsCompany(rideType_)) {
        if (auto name = startLabel()) name->setText("公司");
        if (auto icon = startImage()) icon->setImage(UIImage::imageNamed("b2_icon_work"));
        if (auto name = endLabel()) name->setText("家");
        if (auto icon = endImage()) icon->setImage(UIImage::imageNamed("b2_icon_home"));
        if (auto hold = startHoldLabel()) hold->setText("请选择公司地址");
        if (auto hold = endHoldLabel()) hold->setText("请选择家的地址");
    }
    auto me = self<AdressSettingViewController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &AdressSettingViewController::back));
    setTitle("地址设置");
    rightBtn_ = ZBNavigationController::setNavigationBarRightItemWithTitle("保存", me, SEL("saveAdress", &AdressSettingViewController::saveAdress));
    // Starts off even when the form passed in both ends. applySaveRule, run after a place has been
    // picked, is what can turn it on.
    if (rightBtn_) rightBtn_->setEnabled(false);
    // An end counts as set by its short address alone, the same test that the save rule and the
    // picker's opening place use.
    for (int type = 0; type < 2; ++type) {
        if (!(type == 0 ? start_address_ : end_address_).empty()) showEnd(type);
    }
}

void AdressSettingViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // The widths may differ from those at load time, so the frames are computed again before the
    // screen shows.
    applyPanelHeight();
}

// Copies the stored texts of one end (0 start, 1 end) into its labels and hides the prompt. Call
// it after the fields have been assigned; nothing here brings the prompt back.
void AdressSettingViewController::showEnd(int type) {
    auto place = type == 0 ? startAdressLabel() : endAdressLabel();
    auto full = type == 0 ? startLongAdressLabel() : endLongAdressLabel();
    auto hold = type == 0 ? startHoldLabel() : endHoldLabel();
    if (place) {
        place->setText(type == 0 ? start_address_ : end_address_);
        place->setHidden(false);
    }
    if (full) {
        full->setText(type == 0 ? start_long_address_ : end_long_address_);
        full->setHidden(false);
    }
    if (hold) hold->setHidden(true);
}

// Compares short addresses only, so new coordinates or a new long address under the same short one
// do not count as a change.
bool AdressSettingViewController::hasModifiedAddress() const {
    if (!commuteRide(rideType_)) return false;
    const bool companyFirst = startIsCompany(rideType_);
    // Matches each end with its stored counterpart: for type 1 the start is compared with home and
    // the end with the company, for type 2 the other way round.
    return start_address_ != storedShortAddress(!companyFirst) || end_address_ != storedShortAddress(companyFirst);
}

// Being modified is not enough: with one end picked and the other still empty the pair differs
// from the profile, yet the button stays off.
void AdressSettingViewController::applySaveRule() {
    if (rightBtn_) rightBtn_->setEnabled(hasModifiedAddress() && !start_address_.empty() && !end_address_.empty());
}

void AdressSettingViewController::openPicker(int at) {
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    if (at >= 0) {
        const bool start = at == 0;
        const CLLocationCoordinate2D point = CLLocationCoordinate2DMake(std::atof((start ? start_latitude_ : end_latitude_).c_str()),
                                                                        std::atof((start ? start_longitude_ : end_longitude_).c_str()));
        // An out-of-range coordinate, such as a latitude above 90, is not passed on, and the
        // picker opens without a default place.
        if (CLLocationCoordinate2DIsValid(point)) {
            auto location = KLLocation::initWithCoordinate(point);
            location->setAddress(start ? start_long_address_ : end_long_address_);
            location->setShort_address(start ? start_address_ : end_address_);
            picker->setDefaultLocation(location);
        }
    }
    // The answer comes back through searchDidFinished, so the delegate is set before the picker is
    // pushed.
    picker->setSearchDelegate(self<AdressSettingViewController>());
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

void AdressSettingViewController::setStartPoint() {
    // Has to be recorded before the picker opens: the callback does not say which end it is for,
    // and searchDidFinished relies on this value. It stays 0 even when the picker opens at the
    // other end's place.
    selectedType_ = 0;
    // The start's own place, else the end's.
    openPicker(!start_address_.empty() ? 0 : !end_address_.empty() ? 1 : -1);
}

void AdressSettingViewController::setEndPoint() {
    selectedType_ = 1;
    // Unlike the start, an empty end does not borrow the other place.
    openPicker(!end_address_.empty() ? 1 : -1);
}

void AdressSettingViewController::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    // Without a location both ends, the labels and the save button stay as they were.
    if (!location) return;
    const bool start = selectedType_ == 0;
    (start ? start_address_ : end_address_) = location->short_address();
    (start ? start_longitude_ : end_longitude_) = coordinateText(location->coordinate().longitude);
    (start ? start_latitude_ : end_latitude_) = coordinateText(location->coordinate().latitude);
    (start ? start_long_address_ : end_long_address_) = location->address();
    // The four fields above must be assigned first, because showEnd and applySaveRule both read
    // them.
    showEnd(start ? 0 : 1);
    applyPanelHeight();
    applySaveRule();
}

void AdressSettingViewController::saveAdress() { saveAdressInfo(); }

// Sends both ends as the user's home and company, whichever way the ride runs. The screen closes
// when the server accepts, or after the dialog for its daily limit; with other answers it stays
// open and the picked places are kept.
void AdressSettingViewController::saveAdressInfo() {
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    params.set("user_cid", user ? user->cid : std::string());
    const bool companyFirst = startIsCompany(rideType_);
    // Points at the four strings of one end, so the same code can write either end under either
    // prefix without copying them.
    struct End {
        const std::string *lon, *lat, *shortText, *longText;
    };
    const End start{&start_longitude_, &start_latitude_, &start_address_, &start_long_address_};
    const End end{&end_longitude_, &end_latitude_, &end_address_, &end_long_address_};
    auto put = [&](const std::string& prefix, const End& from) {
        const std::pair<const char*, const std::string*> parts[] = {
            {"_lon", from.lon}, {"_lat", from.lat}, {"_short_address", from.shortText}, {"_long_address", from.longText}};
        // A missing value leaves its parameter out.
        for (const auto& [suffix, value] : parts) {
            if (!value->empty()) params.set(prefix + suffix, *value);
        }
    };
    // Turns the ride's direction back into profile terms. For type 2 the start is the company, so
    // start_latitude_ is sent as "working_lat" and end_latitude_ as "living_lat".
    put("living", companyFirst ? end : start);
    put("working", companyFirst ? start : end);

    // The callbacks hold the screen weakly, so a pending request does not keep it alive; once it
    // is gone, a late answer is dropped without touching the stored user.
    std::weak_ptr<AdressSettingViewController> weak = self<AdressSettingViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/updateUserInfo", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // An answer without a status counts as a failure, since 0 means success.
            const int code = status ? status->code() : -1;
            if (code == 0) {
                auto reply = std::dynamic_pointer_cast<UserInfo>(model);
                // The stored user is replaced before the delegate hears of the save, so whatever
                // it reads from GlobalObj is already the new profile. A reply without a user
                // leaves the old one in place.
                if (reply && reply->userInfoEntity) GlobalObj::setUserInfoEntity(reply->userInfoEntity);
                // The locked pointer keeps this object alive after the pop, so the delegate can
                // still read both ends from it.
                me->leave();
                if (auto target = me->delegate()) target->adressSetingDataBack(me);
                return;
            }
            if (code == kAddressOncePerDayCode) {
                auto alert = alloc<KLAlertView>();
                alert->initWithFrame(CGRectZero);
                alert->setContent("家/公司地址每天只能修改一次。如要选择此路线出行，请返回首页到其他预约下单。");
                alert->setCancelText("知道了");
                alert->setHideConfirm(true);
                alert->setTag(kOncePerDayAlertTag);
                // The screen stays until this dialog is dismissed; alertDissmissedBy then closes
                // it, recognising the dialog by its tag.
                alert->setAlertDelegate(me);
                alert->show();
                return;
            }
            KLNotifyView::showMessage(status && status->message() ? *status->message() : std::string());
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            // The lock is only a test that the screen still exists; its fields are not used.
            if (weak.lock() && error) KLNotifyView::showMessage(error->localizedDescription());
        },
        HttpModelClass::of<UserInfo>());
}

void AdressSettingViewController::back() {
    // Asks only when there is something to lose. One changed end is enough, even if the pair is
    // incomplete and could not be saved yet.
    if (!hasModifiedAddress()) return leave();
    auto alert = alloc<KLAlertView>();
    alert->initWithFrame(CGRectZero);
    alert->setTitle("提示");
    alert->setContent("资料已修改，真的不保存退出？");
    alert->setCancelText("取消");
    alert->setConfirmText("不保存");
    alert->setTag(kLeaveAlertTag);
    alert->setAlertDelegate(self<AdressSettingViewController>());
    alert->show();
}

// Serves both dialogs of this screen, told apart by tag. The unsaved-changes dialog leaves on
// index 1 and keeps the screen on any other; the daily-limit dialog leaves whatever the index.
void AdressSettingViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (!alert) return;
    // The once-a-day dialog has its one button only.
    if ((alert->tag() == kLeaveAlertTag && index == 1) || alert->tag() == kOncePerDayAlertTag) leave();
}

// The common way out for back, both dialogs and a successful save. Without a navigation controller
// it does nothing.
void AdressSettingViewController::leave() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
