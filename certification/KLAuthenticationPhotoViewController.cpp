/*
 * Runs the driver's certification screen: it builds a scrolling page, fills it from the stored
 * user record and passes taps, pictures and the invite code on to helper objects. viewDidLoad
 * builds the views and fills them through updatePhotoViewState, which user update events call
 * again while the screen is visible; viewWillLayoutSubviews then places everything from top to
 * bottom. A submission starts in clickToVerified or in the alert raised by back, goes out in
 * sendVerifiedRequest and, if accepted, ends in submitted. That last step sets shownState_, which
 * takes precedence over the stored state until the next user update clears it.
 */
#include "certification/KLAuthenticationPhotoViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "booking/KLBookingWebPages.h"
#include "certification/CertificationInviteRow.h"
#include "certification/CertificationPages.h"
#include "certification/CertificationPhotoPopups.h"
#include "certification/CertificationSlots.h"
#include "certification/CertificationSubmission.h"
#include "certification/CertificationUploads.h"
#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLServerLinks.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLAuthenticationPhotoViewController) {
    // popBackView reads this flag to decide whether to go back one screen or two.
    cls.property("backBeforeTwo", &Self::backBeforeTwo, &Self::setBackBeforeTwo);
}

namespace {

NSAttributedStringRef certificationSlotTitle(const std::string& plain, const std::string& bracket) {
    auto text = NSMutableAttributedString::attributedStringWithString(plain + " " + bracket, {});
    // Offsets count NSString units, not UTF-8 bytes. For "行驶证" and "[蓝本]" the plain part has 3
    // units and the space one, so the range starts at 4 and is 4 long; byte lengths would point
    // past the text.
    const NSUInteger start = NSString::length(plain) + 1;
    const NSRange range = NSMakeRange(start, NSString::length(bracket));
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(102, 102, 102)), range);
    text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(12)), range);
    // The bracket is set smaller than the rest, so it is lifted a little to sit better beside the
    // larger characters.
    text->addAttribute(NSBaselineOffsetAttributeName, Value(1.5), range);
    return text;
}

}  // namespace

// Both helpers exist from construction on, so the methods below use them without null checks. The
// invite row's view is a different matter: it stays unset until build runs.
KLAuthenticationPhotoViewController::KLAuthenticationPhotoViewController()
    : popups_(alloc<CertificationPhotoPopups>()), inviteRow_(alloc<CertificationInviteRow>()) {}

KLAuthenticationPhotoViewController::~KLAuthenticationPhotoViewController() = default;

void KLAuthenticationPhotoViewController::init() {
    KLBaseController::init();
    // Without a configuration the example texts keep their defaults. They are read once here, so a
    // configuration that arrives later does not change them.
    if (auto configs = KLCommonConfigsManager::sharedInstance()->configs()) {
        carPhotoExampleStr_ = configs->car_photo_example_desc;
        carLicenceExmapleStr_ = configs->car_license_example_desc;
        driverLicenceExampleStr_ = configs->driver_license_example_desc;
    }
}

std::string KLAuthenticationPhotoViewController::inviteCodeKey() { return CertificationInviteRow::draftKey(); }

// Looks the record up again on each call, because the global user object may have been replaced,
// and remembers the result in driverInfo_. If there is no user or driver it returns a fresh empty
// entity, so callers can use it without a null check; anything written to that entity is lost with
// the next call.
std::shared_ptr<DriverEntity> KLAuthenticationPhotoViewController::driverInfo() {
    auto user = GlobalObj::userInfoEntity();
    driverInfo_ = user && user->driverInfo ? user->driverInfo : alloc<DriverEntity>();
    return driverInfo_;
}

std::shared_ptr<CarPhotoInfoEntity> KLAuthenticationPhotoViewController::carPhotoInfos() {
    auto driver = driverInfo();
    // The last entry of the list counts; a driver without car photos yields an entity made from an
    // empty value.
    return CarPhotoInfoEntity::carinfoWithDict(driver->carPhotoInfos.empty() ? Value() : driver->carPhotoInfos.back());
}

// Limits the state to 0 to 3 because setupStatusView uses it as an index into the four status
// rows. A 4 or a -1 from the record becomes 0, while 3 stays 3.
std::int32_t KLAuthenticationPhotoViewController::overallState() {
    const std::int32_t state = driverInfo()->allVerified;
    return state < 0 || state >= 4 ? 0 : state;
}

bool KLAuthenticationPhotoViewController::hasDriverPassedAllVerified() { return overallState() == KLDriverVerified; }

// Tells whether the driver can apply now: no photo was refused, the driver is not verified yet and
// all three photo URLs are present. One refused photo is enough for false even with three URLs,
// since that photo has to be replaced first. The result also decides whether the navigation bar
// button is enabled.
bool KLAuthenticationPhotoViewController::isCarInfoCompleteWithUnverified() {
    auto driver = driverInfo();
    const std::int32_t states[] = {DriverEntity::photoStateOf(driver->haveLicensePhoto),
                                   DriverEntity::photoStateOf(driver->haveDriveLicensePhoto),
                                   DriverEntity::photoStateOf(driver->havaCarPhoto)};
    if (std::any_of(std::begin(states), std::end(states), [](std::int32_t s) { return s == KLPhotoFailed; })) return false;
    return overallState() == KLDriverNotVerified && !driver->carPhotoUrl.empty() && !driver->licensePhotoUrl.empty() &&
           !driver->driveLicensePhotoUrl.empty();
}

void KLAuthenticationPhotoViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车主认证");
    contentView()->setBackgroundColor(KLPalette::pageBackground());
    ApplicationUtils::updateUserInfo();
    auto me = self<UIViewController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLAuthenticationPhotoViewController::back));
    rightNavBtn_ = ZBNavigationController::setNavigationBarRightItemWithTitle(
        "申请认证", me, SEL("clickToVerified", &KLAuthenticationPhotoViewController::clickToVerified));
    // This is more than appearance: back reads the enabled state to learn whether a finished
    // application is waiting to be sent.
    if (rightNavBtn_) rightNavBtn_->setEnabled(isCarInfoCompleteWithUnverified());
    // The order of the rows is their meaning, as the overall state is the index: state 0 shows the
    // first row and state 3 the last. A new row in the middle would shift the texts of those after
    // it.
    statusAry_ = {
        KLStatusInfoModel::authWithStatusImgNameStatusStatusDetail(
            "icon_state_unrecognized_circle", "未认证", "请上传以下认证资料后，提交认证申请！\n审核通过后即可开始接单。"),
        KLStatusInfoModel::authWithStatusImgNameStatusStatusDetail("icon_state_review_circle", "审核中",
                                                                   "资料已提交，我们将在3-5个工作日内反馈。"),
        KLStatusInfoModel::authWithStatusImgNameStatusStatusDetail("icon_state_failure_circle", "未通过",
                                                                   "您没有通过车主认证，请调整后重新提交。"),
        KLStatusInfoModel::authWithStatusImgNameStatusStatusDetail("icon_state_success_circle", "已认证",
                                                                   "您已经通过车主认证，可以接单了！"),
    };
    // The views have to exist before the state is shown; updatePhotoViewState returns without
    // effect while there is no car photo slot.
    buildViews();
    updatePhotoViewState();
}

// Creates the views and their fixed contents. Many get no frame here or just a provisional one,
// because viewWillLayoutSubviews places them once the text heights are known.
void KLAuthenticationPhotoViewController::buildViews() {
    auto content = contentView();
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(content->bounds());
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAlwaysBounceVertical(true);
    content->addSubview(scrollView_);

    statusImage_ = alloc<UIImageView>();
    statusImage_->initWithImage(UIImage::imageNamed("icon_state_unrecognized_circle"));
    scrollView_->addSubview(statusImage_);
    statusLab_ = alloc<UILabel>();
    statusLab_->init();
    statusLab_->setFont(UIFont::systemFontOfSize(17));
    statusLab_->setTextColor(KLPalette::rgb(61, 61, 61));
    scrollView_->addSubview(statusLab_);
    statusDetailLab_ = alloc<UILabel>();
    statusDetailLab_->init();
    statusDetailLab_->setNumberOfLines(0);
    statusDetailLab_->setFont(UIFont::systemFontOfSize(14));
    statusDetailLab_->setTextColor(KLPalette::rgb(102, 102, 102));
    statusDetailLab_->setTextAlignment(NSTextAlignmentCenter);
    scrollView_->addSubview(statusDetailLab_);

    auto driver = driverInfo();
    carInfoView_ = alloc<UIView>();
    carInfoView_->initWithFrame(CGRectMake(0, 0, width, 45));
    carInfoView_->setBackgroundColor(UIColor::whiteColor());
    scrollView_->addSubview(carInfoView_);
    carLogo_ = alloc<UIImageView>();
    carLogo_->initWithFrame(CGRectMake(15, (45 - 24) / 2.0, 24, 24));
    if (!driver->carlogo.empty()) UIImageView_WebCache::setImageWithURL(carLogo_, driver->carlogo);
    carInfoView_->addSubview(carLogo_);
    carNameLab_ = alloc<UILabel>();
    carNameLab_->init();
    carNameLab_->setFont(UIFont::systemFontOfSize(15));
    carNameLab_->setTextColor(KLPalette::rgb(61, 61, 61));
    carNameLab_->setText(driver->carTypeName);
    carNameLab_->sizeToFit();
    // The name starts at 54, after the margin, the 24 wide logo and another gap. sizeToFit has to
    // come before this line, since the width is read from the frame it sets.
    carNameLab_->setFrame(CGRectMake(15 + 24 + 15, 0, carNameLab_->frame().size.width, 45));
    carInfoView_->addSubview(carNameLab_);
    carNumberLab_ = alloc<UILabel>();
    carNumberLab_->init();
    carNumberLab_->setFont(UIFont::systemFontOfSize(15));
    carNumberLab_->setTextColor(KLPalette::rgb(61, 61, 61));
    carNumberLab_->setText(NSString::stringWithFormat("[%@]", driver->carPlate));
    carNumberLab_->sizeToFit();
    const CGFloat plateWidth = carNumberLab_->frame().size.width;
    // Aligned to the right by its measured width: on a screen 375 wide, a plate 80 wide starts at
    // 280.
    carNumberLab_->setFrame(CGRectMake(width - 15 - plateWidth, 0, plateWidth, 45));
    carInfoView_->addSubview(carNumberLab_);

    // shared_from_this needs a controller that is already owned by a shared pointer, so this can't
    // move into the constructor. The slots keep the delegate weakly, so controller and slots don't
    // keep each other alive.
    auto delegate = std::dynamic_pointer_cast<KLAuthenticationPhotoViewDelegate>(shared_from_this());
    auto slot = [&](long type) {
        auto view = alloc<KLAuthenticationPhotoView>();
        view->initWithPhotoViewType(type);
        view->setDelegate(delegate);
        scrollView_->addSubview(view);
        return view;
    };
    // The two similar names are easy to swap: drivingLicenseView_ is the slot for the vehicle
    // licence, driverLicenseView_ the one for the driver's own licence.
    drivingLicenseView_ = slot(KLAuthenticationPhotoView::kVehicleLicence);
    drivingLicenseView_->setTitleAttribute(certificationSlotTitle("行驶证", "[蓝本]"));
    driverLicenseView_ = slot(KLAuthenticationPhotoView::kDriverLicence);
    driverLicenseView_->setTitleAttribute(certificationSlotTitle("驾驶证", "[黑本]"));
    carPhotoView_ = slot(KLAuthenticationPhotoView::kCarPhoto);
    carPhotoView_->setTitle("车辆照片");

    // Decided once, when the page is built. For a certified driver the row has no view, which the
    // layout and the invite code methods have to allow for.
    if (overallState() != KLDriverVerified) inviteRow_->build(self<KLAuthenticationPhotoViewController>(), scrollView_);

    authCommonProblemBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    authCommonProblemBtn_->setTitle(" 认证常见问题", UIControlStateNormal);
    authCommonProblemBtn_->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
    authCommonProblemBtn_->setTitleColor(KLPalette::rgb(255, 139, 15), UIControlStateNormal);
    authCommonProblemBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    authCommonProblemBtn_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    authCommonProblemBtn_->addTarget(
        self<NSObject>(), SEL("goToAuthCommonProblemWeb", &KLAuthenticationPhotoViewController::goToAuthCommonProblemWeb),
        UIControlEventTouchUpInside);
    scrollView_->addSubview(authCommonProblemBtn_);

    priorityBtn_ = alloc<KLVerifiedBtn>();
    priorityBtn_->init();
    priorityBtn_->setFrame(CGRectMake(0, 0, width, 45));
    priorityBtn_->setDriver_info_state(driver->driver_info_state);
    priorityBtn_->addTarget(self<NSObject>(),
                            SEL("fastVerifiedApproach", &KLAuthenticationPhotoViewController::fastVerifiedApproach),
                            UIControlEventTouchUpInside);
    // Added to the content view and not to the scroll view, so it stays in place while the page
    // moves beneath it.
    content->addSubview(priorityBtn_);
}

void KLAuthenticationPhotoViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // Listens just while the screen is visible; viewWillDisappear ends it with the matching
    // unload. Keep the two paired, or the handler would be registered again with each appearance.
    KLUser::currentUser()->on(kUserUpdateEvent, self<NSObject>(),
                              SEL("updatePhotoViewState", &KLAuthenticationPhotoViewController::updatePhotoViewState));
    // Updates that came while another screen was in front did not reach this one, so the button's
    // state is read from the record again.
    if (priorityBtn_) priorityBtn_->setDriver_info_state(driverInfo()->driver_info_state);
}

void KLAuthenticationPhotoViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    KLUser::currentUser()->unload(kUserUpdateEvent, this);
}

void KLAuthenticationPhotoViewController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    // The content size comes from the frame of the lowest button, so the layout must be finished
    // before it is computed.
    view()->layoutIfNeeded();
    setScrollViewContentSize();
}

void KLAuthenticationPhotoViewController::updatePhotoViewState() {
    if (!carPhotoView_) return;
    // The stored record takes over again from here. Without the reset, a driver who had just
    // submitted would go on seeing the review state after a decision had come in.
    shownState_.reset();
    CertificationSlots::showStored(*this);
    setupStatusView();
}

void KLAuthenticationPhotoViewController::setupStatusView() {
    // Covers calls made before the page is built and guarantees that the index below, at most 3
    // from overallState, finds a row.
    if (!statusLab_ || statusAry_.size() < 4) return;
    const std::int32_t a = shownState_.value_or(overallState());
    const auto& row = statusAry_[static_cast<std::size_t>(a)];
    statusImage_->setImage(UIImage::imageNamed(row->statusImgName()));
    // The layout takes the icon's size from its frame, so the frame must follow the new picture.
    statusImage_->sizeToFit();
    statusLab_->setText(row->status());
    statusDetailLab_->setText(row->statusDetail());
    if (priorityBtn_) priorityBtn_->updateButtonContent();
    setScrollViewContentSize();
    // The detail texts differ in length and number of lines, which moves everything below them.
    view()->setNeedsLayout();
}

// Places the whole page with one running offset, y, so a part that grows or is absent shifts those
// below it. It can run before the page is built, hence the check for the scroll view.
void KLAuthenticationPhotoViewController::viewWillLayoutSubviews() {
    KLBaseController::viewWillLayoutSubviews();
    if (!scrollView_) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto driver = driverInfo();
    const std::int32_t a = shownState_.value_or(overallState());
    // The fast approval button shows while the record's driver_info_state is 0 and the driver is
    // not certified, with the state just submitted taken into account.
    const bool banner = driver->driver_info_state == 0 && a != KLDriverVerified;
    priorityBtn_->setHidden(!banner);
    priorityBtn_->updateButtonContent();

    const CGSize titleSize = statusLab_->sizeThatFits(CGSizeMake(1e6, 35));
    const CGSize iconSize = statusImage_->frame().size;
    // Icon, gap and word are centred together: at a width of 375, with an icon 20 wide and a word
    // 54 wide, the icon starts at 148 and the word at 173.
    const CGFloat iconLeft = (width - iconSize.width - 5 - titleSize.width) / 2;
    // The button at the top is 45 high, so 60 leaves the same distance of 15 below it as there is
    // to the upper edge without it.
    const CGFloat iconTop = banner ? 60 : 15;
    statusImage_->setFrame(CGRectMake(iconLeft, iconTop, iconSize.width, iconSize.height));
    statusLab_->setFrame(CGRectMake(iconLeft + iconSize.width + 5, iconTop, titleSize.width, iconSize.height));
    const CGSize detail = statusDetailLab_->sizeThatFits(CGSizeMake(width - 30, 1e6));
    statusDetailLab_->setFrame(CGRectMake(15, iconTop + iconSize.height + 10, width - 30, detail.height));

    CGFloat y = CGRectGetMaxY(statusDetailLab_->frame()) + 15;
    carInfoView_->setFrame(CGRectMake(0, y, width, 45));
    y += 45 + 1;
    // The slot places its photo 35 below its own top when its height is three quarters of its
    // width plus 20, and both sizes keep to that. At 375 a half slot is 187.5 by 160.625 and the
    // car photo 375 by 301.25, so titles and photos line up alike.
    const CGFloat halfHeight = width * 0.75 * 0.5 + 20;
    drivingLicenseView_->setFrame(CGRectMake(0, y, width / 2, halfHeight));
    driverLicenseView_->setFrame(CGRectMake(width / 2, y, width / 2, halfHeight));
    y += halfHeight + 15;
    carPhotoView_->setFrame(CGRectMake(0, y, width, width * 0.75 + 20));
    y = CGRectGetMaxY(carPhotoView_->frame());
    // Without an invite row y stays at the end of the car photo, and the question button moves up
    // into the gap.
    if (const auto& invite = inviteRow_->view()) {
        invite->setFrame(CGRectMake(0, y + 15, width, 40));
        y = CGRectGetMaxY(invite->frame());
    }
    authCommonProblemBtn_->setFrame(CGRectMake(15, y + 20, width - 30, 30));
    scrollView_->setFrame(contentView()->bounds());
    // Has to come after the question button is placed, as its lower edge sets the scroll height.
    setScrollViewContentSize();
}

void KLAuthenticationPhotoViewController::setScrollViewContentSize() {
    if (!scrollView_ || !authCommonProblemBtn_) return;
    // A content width of 0 rules out sideways scrolling; the 20 leaves some room under the last
    // button.
    scrollView_->setContentSize(CGSizeMake(0, CGRectGetMaxY(authCommonProblemBtn_->frame()) + 20));
}

void KLAuthenticationPhotoViewController::back() {
    // An enabled button means a complete application that was not sent, so the driver is asked
    // before leaving. Choosing not to send still leaves the screen, through alertDissmissedBy.
    if (rightNavBtn_ && rightNavBtn_->isEnabled()) return showReadyAlert("下次再说", kBackAlertTag);
    popBackView();
}

void KLAuthenticationPhotoViewController::popBackView() {
    auto nav = navigationController();
    if (!nav) return;
    if (!backBeforeTwo_) {
        nav->popViewControllerAnimated(true);
        return;
    }
    const auto& stack = nav->viewControllers();
    if (stack.size() < 3) return;
    // Goes back two screens at once: with four on the stack the target is index 1, while the
    // current screen is index 3. With fewer than three there is no such target, and the check
    // above ends the method.
    nav->popToViewController(stack[stack.size() - 3], true);
}

void KLAuthenticationPhotoViewController::fastVerifiedApproach() {
    UsageAnalytics::primary()->event("taxi_d_certificate_fast");
    auto form = alloc<KLFastVerifiedApproachController>();
    form->setStyleNumber(1);
    form->init();
    form->setDelegate(std::dynamic_pointer_cast<KLFastVerifiedApproachDelegate>(shared_from_this()));
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}

void KLAuthenticationPhotoViewController::didFinishVerified() {
    if (!priorityBtn_) return;
    priorityBtn_->setDriver_info_state(1);
    priorityBtn_->setEnabled(false);
}

void KLAuthenticationPhotoViewController::goToAuthCommonProblemWeb() {
    KLBookingWebPages::open(navigationController(), kCertificationQuestionsPage);
}

// ---- photos ----

KLAuthenticationPhotoViewRef KLAuthenticationPhotoViewController::clickedImage() const { return popups_->clickedImage(); }
int KLAuthenticationPhotoViewController::type() const { return popups_->type(); }
KLDriverLicenceEditeViewRef KLAuthenticationPhotoViewController::popup() const { return popups_->popup(); }

void KLAuthenticationPhotoViewController::imageViewDidClick(const std::shared_ptr<KLAuthenticationPhotoView>& view) {
    // Passes the record remembered by the last driverInfo call instead of looking it up again.
    popups_->slotTapped(self<KLAuthenticationPhotoViewController>(), view, driverInfo_);
}

void KLAuthenticationPhotoViewController::licenceEditeClickedButtonWithTitle(const std::shared_ptr<KLDriverLicenceEditeView>& view,
                                                                            const std::string& title) {
    popups_->buttonTapped(self<KLAuthenticationPhotoViewController>(), view, title);
}

void KLAuthenticationPhotoViewController::imagePickerFinished(const std::shared_ptr<KLImagePickerController>&,
                                                             const UIImageRef& image) {
    popups_->pictureChosen(self<KLAuthenticationPhotoViewController>(), image);
}

void KLAuthenticationPhotoViewController::sendCarVerifyRequest(const UIImageRef& image) {
    CertificationUploads::sendPhoto(self<KLAuthenticationPhotoViewController>(), image, true);
}

void KLAuthenticationPhotoViewController::sendOrdinaryImage(const UIImageRef& image) {
    CertificationUploads::sendCarPhoto(self<KLAuthenticationPhotoViewController>(), image);
}

void KLAuthenticationPhotoViewController::sendCarCoverImage(const UIImageRef& image) {
    CertificationUploads::replaceCarPhoto(self<KLAuthenticationPhotoViewController>(), image);
}

void KLAuthenticationPhotoViewController::sendReplaceDriverLicenceRequest(const UIImageRef& image) {
    CertificationUploads::replaceDriverLicence(self<KLAuthenticationPhotoViewController>(), image);
}

// ---- invite code and submission ----

const UIViewRef& KLAuthenticationPhotoViewController::inviteCodeView() const { return inviteRow_->view(); }
const std::shared_ptr<UILabel>& KLAuthenticationPhotoViewController::inviteCodeInfoLabel() const { return inviteRow_->infoLabel(); }
const UITextFieldRef& KLAuthenticationPhotoViewController::inviteCodeTF() const { return inviteRow_->field(); }

// A code already in the record can't be changed, and none can be entered during a review. Reading
// shownState_ first locks the field right after a submission, even if the stored state still says
// otherwise.
bool KLAuthenticationPhotoViewController::canInputInviteCode() {
    auto driver = driverInfo();
    if (!driver->invite_code.empty()) return false;
    return shownState_.value_or(overallState()) != KLDriverVerifying;
}

void KLAuthenticationPhotoViewController::setInviteCodeTFPlaceHolder(bool editable) { inviteRow_->setPlaceholder(editable); }

// The field works as a button: touching it opens the invite code screen, and endEditing closes the
// keyboard here because the code is typed there.
void KLAuthenticationPhotoViewController::textFieldDidBeginEditing(const UITextFieldRef& field) {
    if (field != inviteRow_->field()) return;
    UsageAnalytics::primary()->event("d_invitation_click");
    clickInviteCodeBtn();
    view()->endEditing(true);
}

void KLAuthenticationPhotoViewController::clickInviteCodeBtn() {
    auto board = UIStoryboard::storyboardWithName(KLInviteCodeViewController::kStoryboard, nullptr);
    // A storyboard that can't be loaded, or one whose first screen has another type, ends up as
    // null, and the tap then has no effect.
    auto screen = std::dynamic_pointer_cast<KLInviteCodeViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!screen) return;
    screen->setDelegate(std::dynamic_pointer_cast<KLInviteCodeViewControllerDelegate>(shared_from_this()));
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void KLAuthenticationPhotoViewController::didInviteCodeSubmitBtn(const std::string& code) {
    const auto& field = inviteRow_->field();
    // The field is missing when the row was never built, as for a driver certified at loading
    // time.
    if (!field) return;
    field->setText(code);
    saveInviteCode();
}

void KLAuthenticationPhotoViewController::saveInviteCode() { inviteRow_->saveDraft(); }
void KLAuthenticationPhotoViewController::getInviteCode() { inviteRow_->loadDraft(); }
bool KLAuthenticationPhotoViewController::isInvitedCodeEmpty() { return inviteRow_->isEmpty(); }
bool KLAuthenticationPhotoViewController::isInvitedCodeValid() { return inviteRow_->isValid(); }
std::string KLAuthenticationPhotoViewController::inviteCode() { return inviteRow_->code(); }

// Checks in a fixed order and stops at the first obstacle: both commute addresses must be set,
// then the invite code must be valid. Each obstacle gets its own message, so the driver deals with
// one at a time.
void KLAuthenticationPhotoViewController::clickToVerified() {
    auto user = GlobalObj::userInfoEntity();
    const auto profile = user ? user->user_profile_info : nullptr;
    if (!profile || !profile->living_point || !profile->working_point) {
        // Built once and reused, because alertDissmissedBy recognises this alert by comparing
        // pointers with the member.
        if (!setAdressAler_) {
            setAdressAler_ = alloc<KLAlertView>();
            setAdressAler_->init();
            setAdressAler_->setTitle(std::string("提示"));
            setAdressAler_->setContent(std::string(kAddressText));
            setAdressAler_->setCancelText(std::string("取消"));
            setAdressAler_->setConfirmText(std::string("马上完善"));
            setAdressAler_->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(shared_from_this()));
        }
        setAdressAler_->show();
        return;
    }
    if (!isInvitedCodeValid()) {
        KLNotifyView::showMessage(kInviteCodeText);
        return;
    }
    if (!isCarInfoCompleteWithUnverified()) return sendVerifiedRequest();
    showReadyAlert("取消", kSubmitAlertTag);
}

// Serves both the submit button and back. The tag has to be set before the alert is shown, as it
// is what tells alertDissmissedBy which of the two asked.
void KLAuthenticationPhotoViewController::showReadyAlert(const std::string& cancel, long tag) {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("申请认证"));
    alert->setContent(std::string(kReadyText));
    alert->setCancelText(cancel);
    alert->setConfirmText(std::string("提交"));
    alert->setTag(tag);
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(shared_from_this()));
    alert->show();
}

void KLAuthenticationPhotoViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // A null alert would equal setAdressAler_ while that is still unset and be taken for the
    // address alert.
    if (!alert) return;
    if (alert == setAdressAler_) {
        // Index 1 is the confirm button; another index counts as a refusal. Here a refusal just
        // closes the alert.
        if (index != 1) return;
        auto screen = KLLinks::commuteAddressEditor(nullptr);
        if (auto nav = navigationController(); nav && screen) nav->pushViewController(screen, true);
        return;
    }
    if (alert->tag() == kSubmitAlertTag) {
        if (index == 1) sendVerifiedRequest();
        return;
    }
    if (alert->tag() == kBackAlertTag) {
        if (index == 1) sendVerifiedRequest();
        else popBackView();
    }
}

void KLAuthenticationPhotoViewController::sendVerifiedRequest() {
    // The request can outlast the screen. A weak pointer lets the controller go in the meantime,
    // and a reply that arrives afterwards is dropped, as is one that was not accepted.
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = weakSelf<KLAuthenticationPhotoViewController>();
    CertificationSubmission::send(inviteCode(), [weak](const Json& reply) {
        auto self = weak.lock();
        if (!self || !CertificationSubmission::accepted(reply)) return;
        self->submitted(reply);
    });
}

void KLAuthenticationPhotoViewController::submitted(const Json& reply) {
    // Stored before the record is read below, so that whatever it changes there is already taken
    // into account.
    CertificationSubmission::storeReply(reply);
    KLNotifyView::showMessage("提交成功");
    auto driver = driverInfo();
    if (overallState() == KLDriverVerified) {
        // A certified driver stays certified; the submission concerns a replaced car photo, so
        // that slot alone changes, to the wording for a replacement under review.
        carPhotoView_->setStatusWithMessageIsCover(KLPhotoReviewing, "", true);
    } else {
        // Shows the review state at once without waiting for the record to catch up;
        // updatePhotoViewState clears it with the next user update.
        shownState_ = KLDriverVerifying;
        CertificationSlots::showSubmitted(*this, *driver);
    }
    // Runs after shownState_ is set because canInputInviteCode depends on it.
    inviteRow_->refresh(self<KLAuthenticationPhotoViewController>());
    // Called directly and not through updatePhotoViewState, which would clear the state just set.
    setupStatusView();
    // Prevents a second submission from the button and lets back leave without asking again.
    if (rightNavBtn_) rightNavBtn_->setEnabled(false);
    view()->setNeedsLayout();
}
