#include "certification/KLAuthenticationPhotoViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "booking/KLBookingWebPages.h"
#include "core/model/CarPhotoInfoEntity.h"
#include "certification/CertificationPages.h"
#include "certification/CertificationForm.h"
#include "core/model/ReplacePhotoEntity.h"
#include "core/api/KLServerConfig.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/StringUtil.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/screens/ZBNavigationController.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLAuthenticationPhotoViewController) {
    cls.property("backBeforeTwo", &Self::backBeforeTwo, &Self::setBackBeforeTwo);
}
KELO_CLASS(KLVerifiedBtn) {}

namespace {

constexpr const char* kLockedVehiclePlaceholder = "bj_photo_driving license";

std::string certificationCurrentCid() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->cid : std::string();
}

std::string certificationCurrentToken() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->token : std::string();
}

// The stored current user with a driver record (one is made when missing).
std::shared_ptr<UserInfoEntity> certificationStoredUser() {
    auto user = GlobalObj::userInfoEntity();
    if (user && !user->driverInfo) user->driverInfo = alloc<DriverEntity>();
    return user;
}

std::shared_ptr<CommonConfigsEntity> certificationConfigs() {
    return KLCommonConfigsManager::sharedInstance()->configs();
}

// A slot whose upload failed: no spinner, the default picture, not uploaded.
std::function<void()> certificationSlotReset(const KLAuthenticationPhotoViewRef& slot) {
    return [slot] {
        slot->endLoading();
        slot->mainImageView()->setImage(UIImage::imageNamed(KLAuthenticationPhotoView::kDefaultPlaceholder));
        slot->setUploaded(false);
    };
}

NSAttributedStringRef certificationSlotTitle(const std::string& plain, const std::string& bracket) {
    auto text = NSMutableAttributedString::attributedStringWithString(plain + " " + bracket, {});
    const NSUInteger start = NSString::length(plain) + 1;
    const NSRange range = NSMakeRange(start, NSString::length(bracket));
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(102, 102, 102)), range);
    text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(12)), range);
    text->addAttribute(NSBaselineOffsetAttributeName, Value(1.5), range);
    return text;
}

}  // namespace

// ---- the banner ----

void KLVerifiedBtn::init() {
    initWithFrame(CGRectZero);
    setBackgroundColor(KLPalette::rgb(253, 248, 177));
    setAlpha(0.9);
    auto label = alloc<UILabel>();
    label->init();
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::blackColor());
    label->setTextAlignment(NSTextAlignmentLeft);
    addSubview(label);
    lab_ = label;
    auto left = alloc<UIImageView>();
    // Made without a picture: it shows none.
    left->initWithImage(nullptr);
    addSubview(left);
    leftImag_ = left;
    auto right = alloc<UIImageView>();
    right->initWithImage(UIImage::imageNamed("icon_all_arrow"));
    addSubview(right);
    rightImg_ = right;
}

void KLVerifiedBtn::setDriver_info_state(std::int32_t state) {
    driver_info_state_ = state;
    setNeedsLayout();
}

void KLVerifiedBtn::updateButtonContent() {
    if (auto label = lab()) label->setText(KLStatusInfoModel::fastAuthenticationStatusInfo());
}

void KLVerifiedBtn::layoutSubviews() {
    UIButton::layoutSubviews();
    auto label = lab();
    auto left = leftImag();
    auto right = rightImg();
    if (!label || !left || !right) return;
    const CGSize size = bounds().size;
    CGRect labelFrame = label->frame();
    if (driver_info_state_ == 1) {
        CGRect leftFrame = left->frame();
        leftFrame.origin = CGPointMake(15, (size.height - leftFrame.size.height) / 2);
        left->setFrame(leftFrame);
        left->setHidden(false);
        right->setHidden(true);
        labelFrame.origin.x = CGRectGetMaxX(leftFrame);
        setUserInteractionEnabled(false);
    } else if (driver_info_state_ == 0) {
        labelFrame.origin.x = 15;
        left->setHidden(true);
        CGRect rightFrame = right->frame();
        rightFrame.origin = CGPointMake(size.width - 15 - rightFrame.size.width, (size.height - rightFrame.size.height) / 2);
        right->setFrame(rightFrame);
        right->setHidden(false);
        setUserInteractionEnabled(true);
    }
    updateButtonContent();
    labelFrame.size = CGSizeMake(UIScreen::mainScreen()->bounds().size.width, 35);
    labelFrame.origin.y = (size.height - 35) / 2;
    label->setFrame(labelFrame);
}

// ---- the screen ----

void KLAuthenticationPhotoViewController::init() {
    KLBaseController::init();
    if (auto configs = certificationConfigs()) {
        carPhotoExampleStr_ = configs->car_photo_example_desc;
        carLicenceExmapleStr_ = configs->car_license_example_desc;
        driverLicenceExampleStr_ = configs->driver_license_example_desc;
    }
}

std::string KLAuthenticationPhotoViewController::inviteCodeKey() {
    return NSString::stringWithFormat("inviteCode_%@", certificationCurrentCid());
}

std::shared_ptr<DriverEntity> KLAuthenticationPhotoViewController::driverInfo() {
    auto user = GlobalObj::userInfoEntity();
    driverInfo_ = user && user->driverInfo ? user->driverInfo : alloc<DriverEntity>();
    return driverInfo_;
}

std::shared_ptr<CarPhotoInfoEntity> KLAuthenticationPhotoViewController::carPhotoInfos() {
    auto driver = driverInfo();
    return CarPhotoInfoEntity::carinfoWithDict(driver->carPhotoInfos.empty() ? Value() : driver->carPhotoInfos.back());
}

std::int32_t KLAuthenticationPhotoViewController::overallState() {
    const std::int32_t state = driverInfo()->allVerified;
    return state < 0 || state >= 4 ? 0 : state;
}

bool KLAuthenticationPhotoViewController::hasDriverPassedAllVerified() { return overallState() == KLDriverVerified; }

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
    if (rightNavBtn_) rightNavBtn_->setEnabled(isCarInfoCompleteWithUnverified());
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
    buildViews();
    updatePhotoViewState();
}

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
    carNameLab_->setFrame(CGRectMake(15 + 24 + 15, 0, carNameLab_->frame().size.width, 45));
    carInfoView_->addSubview(carNameLab_);
    carNumberLab_ = alloc<UILabel>();
    carNumberLab_->init();
    carNumberLab_->setFont(UIFont::systemFontOfSize(15));
    carNumberLab_->setTextColor(KLPalette::rgb(61, 61, 61));
    carNumberLab_->setText(NSString::stringWithFormat("[%@]", driver->carPlate));
    carNumberLab_->sizeToFit();
    const CGFloat plateWidth = carNumberLab_->frame().size.width;
    carNumberLab_->setFrame(CGRectMake(width - 15 - plateWidth, 0, plateWidth, 45));
    carInfoView_->addSubview(carNumberLab_);

    auto delegate = std::dynamic_pointer_cast<KLAuthenticationPhotoViewDelegate>(shared_from_this());
    auto slot = [&](long type) {
        auto view = alloc<KLAuthenticationPhotoView>();
        view->initWithPhotoViewType(type);
        view->setDelegate(delegate);
        scrollView_->addSubview(view);
        return view;
    };
    drivingLicenseView_ = slot(KLAuthenticationPhotoView::kVehicleLicence);
    drivingLicenseView_->setTitleAttribute(certificationSlotTitle("行驶证", "[蓝本]"));
    driverLicenseView_ = slot(KLAuthenticationPhotoView::kDriverLicence);
    driverLicenseView_->setTitleAttribute(certificationSlotTitle("驾驶证", "[黑本]"));
    carPhotoView_ = slot(KLAuthenticationPhotoView::kCarPhoto);
    carPhotoView_->setTitle("车辆照片");

    if (overallState() != KLDriverVerified) buildInviteCodeRow();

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
    content->addSubview(priorityBtn_);
}

void KLAuthenticationPhotoViewController::buildInviteCodeRow() {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    inviteCodeView_ = alloc<UIView>();
    inviteCodeView_->initWithFrame(CGRectMake(0, 0, width, 40));
    inviteCodeView_->setBackgroundColor(UIColor::whiteColor());
    inviteCodeView_->layer()->setBorderWidth(0.5);
    inviteCodeView_->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
    scrollView_->addSubview(inviteCodeView_);

    inviteCodeInfoLabel_ = alloc<UILabel>();
    inviteCodeInfoLabel_->initWithFrame(CGRectMake(15, 5, 150, 30));
    auto info = NSMutableAttributedString::attributedStringWithString("邀请码（可选）", {});
    info->addAttributes({{NSForegroundColorAttributeName, Value(KLPalette::rgb(61, 61, 61))},
                         {NSFontAttributeName, Value(UIFont::systemFontOfSize(15))}},
                        NSMakeRange(0, 3));
    info->addAttributes({{NSForegroundColorAttributeName, Value(KLPalette::rgb(102, 102, 102))},
                         {NSFontAttributeName, Value(UIFont::systemFontOfSize(14))}},
                        NSMakeRange(3, 4));
    inviteCodeInfoLabel_->setAttributedText(info);
    inviteCodeView_->addSubview(inviteCodeInfoLabel_);

    inviteCodeTF_ = alloc<UITextField>();
    inviteCodeTF_->initWithFrame(CGRectMake(165, 5, width - 165 - 15, 30));
    inviteCodeTF_->setTextAlignment(NSTextAlignmentRight);
    inviteCodeTF_->setFont(UIFont::systemFontOfSize(14));
    inviteCodeTF_->setTextColor(KLPalette::rgb(61, 61, 61));
    inviteCodeTF_->setReturnKeyType(UIReturnKeyDone);
    inviteCodeTF_->setKeyboardType(UIKeyboardTypeASCIICapable);
    inviteCodeTF_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    inviteCodeTF_->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(shared_from_this()));
    inviteCodeView_->addSubview(inviteCodeTF_);
    refreshInviteRow();
    auto driver = driverInfo();
    if (!driver->invite_code.empty()) inviteCodeTF_->setText(driver->invite_code);
    else getInviteCode();
}

void KLAuthenticationPhotoViewController::refreshInviteRow() {
    if (!inviteCodeTF_) return;
    const bool editable = canInputInviteCode();
    inviteCodeTF_->setUserInteractionEnabled(editable);
    setInviteCodeTFPlaceHolder(editable);
}

void KLAuthenticationPhotoViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    KLUser::currentUser()->on(kUserUpdateEvent, self<NSObject>(),
                              SEL("updatePhotoViewState", &KLAuthenticationPhotoViewController::updatePhotoViewState));
    if (priorityBtn_) priorityBtn_->setDriver_info_state(driverInfo()->driver_info_state);
}

void KLAuthenticationPhotoViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    KLUser::currentUser()->unload(kUserUpdateEvent, this);
}

void KLAuthenticationPhotoViewController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    view()->layoutIfNeeded();
    setScrollViewContentSize();
}

void KLAuthenticationPhotoViewController::updatePhotoViewState() {
    if (!carPhotoView_) return;
    shownState_.reset();
    auto driver = driverInfo();
    const std::int32_t a = overallState();
    const std::int32_t v = DriverEntity::photoStateOf(driver->haveLicensePhoto);
    const std::int32_t d = DriverEntity::photoStateOf(driver->haveDriveLicensePhoto);
    const std::int32_t c = DriverEntity::photoStateOf(driver->havaCarPhoto);
    // A photo "under review" that has no URL was never sent: it shows the application's state.
    auto shown = [a](std::int32_t state, const std::string& url) { return state == 1 && url.empty() ? a : state; };

    if (rightNavBtn_) rightNavBtn_->setHidden(a == KLDriverVerified);

    carPhotoView_->setUserInteractionEnabled(true);
    auto replacement = carPhotoInfos();
    if (c == KLPhotoPassed && replacement && !replacement->carPhotoUrl.empty() && replacement->carPhotoState != 2) {
        carPhotoView_->setStatusPhotoUrlExampleImageNameMessageIsReplace(replacement->carPhotoState, replacement->carPhotoUrl,
                                                                         "examples_car", driver->carPhotoInfo, true);
    } else {
        carPhotoView_->setStatusPhotoUrlExampleImageNameMessageIsReplace(shown(c, driver->carPhotoUrl), driver->carPhotoUrl,
                                                                         "examples_car", driver->carPhotoInfo, false);
    }

    const bool vehicleLocked =
        v == KLPhotoPassed || a == KLDriverVerifying || (v == KLPhotoReviewing && !driver->licensePhotoUrl.empty());
    drivingLicenseView_->setUserInteractionEnabled(!vehicleLocked);
    if (vehicleLocked) {
        drivingLicenseView_->mainImageView()->setImage(UIImage::imageNamed(kLockedVehiclePlaceholder));
        drivingLicenseView_->setStatusWithMessageIsCover(v, "", false);
    } else {
        drivingLicenseView_->setStatusPhotoUrlExampleImageNameMessageIsReplace(
            shown(v, driver->licensePhotoUrl), driver->licensePhotoUrl, "examples_driving", driver->licensePhotoInfo, false);
    }

    const bool driverLocked = a == KLDriverVerifying || (d == KLPhotoReviewing && !driver->driveLicensePhotoUrl.empty()) ||
                              (d == KLPhotoPassed && driver->rep_driver_lic_enable == 0);
    driverLicenseView_->setUserInteractionEnabled(!driverLocked);
    if (driverLocked) {
        driverLicenseView_->mainImageView()->setImage(UIImage::imageNamed(KLAuthenticationPhotoView::kExpiringPlaceholder));
        const auto& rep = driver->rep_driver_lic;
        if (a == KLDriverVerified && rep && !rep->photo_url.empty() && driver->rep_driver_lic_enable == 0) {
            driverLicenseView_->setStatusWithMessageIsCover(rep->photo_state, "", true);
            driverLicenseView_->setUploaded(true);
        } else {
            driverLicenseView_->setStatusWithMessageIsCover(d, "", false);
        }
    } else if (a == KLDriverVerified && driver->rep_driver_lic_enable == 1) {
        driverLicenseView_->setStatusPhotoUrlExampleImageNameMessageIsReplace(KLPhotoExpiring, "", "examples_drive",
                                                                              driver->driverLicensePhotoInfo, true);
    } else {
        driverLicenseView_->setStatusPhotoUrlExampleImageNameMessageIsReplace(shown(d, driver->driveLicensePhotoUrl),
                                                                              driver->driveLicensePhotoUrl, "examples_drive",
                                                                              driver->driverLicensePhotoInfo, false);
    }
    setupStatusView();
}

void KLAuthenticationPhotoViewController::setupStatusView() {
    if (!statusLab_ || statusAry_.size() < 4) return;
    const std::int32_t a = shownState_.value_or(overallState());
    const auto& row = statusAry_[static_cast<std::size_t>(a)];
    statusImage_->setImage(UIImage::imageNamed(row->statusImgName()));
    statusImage_->sizeToFit();
    statusLab_->setText(row->status());
    statusDetailLab_->setText(row->statusDetail());
    if (priorityBtn_) priorityBtn_->updateButtonContent();
    setScrollViewContentSize();
    view()->setNeedsLayout();
}

void KLAuthenticationPhotoViewController::viewWillLayoutSubviews() {
    KLBaseController::viewWillLayoutSubviews();
    if (!scrollView_) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto driver = driverInfo();
    const std::int32_t a = shownState_.value_or(overallState());
    const bool banner = driver->driver_info_state == 0 && a != KLDriverVerified;
    priorityBtn_->setHidden(!banner);
    priorityBtn_->updateButtonContent();

    const CGSize titleSize = statusLab_->sizeThatFits(CGSizeMake(1e6, 35));
    const CGSize iconSize = statusImage_->frame().size;
    const CGFloat iconLeft = (width - iconSize.width - 5 - titleSize.width) / 2;
    const CGFloat iconTop = banner ? 60 : 15;
    statusImage_->setFrame(CGRectMake(iconLeft, iconTop, iconSize.width, iconSize.height));
    statusLab_->setFrame(CGRectMake(iconLeft + iconSize.width + 5, iconTop, titleSize.width, iconSize.height));
    const CGSize detail = statusDetailLab_->sizeThatFits(CGSizeMake(width - 30, 1e6));
    statusDetailLab_->setFrame(CGRectMake(15, iconTop + iconSize.height + 10, width - 30, detail.height));

    CGFloat y = CGRectGetMaxY(statusDetailLab_->frame()) + 15;
    carInfoView_->setFrame(CGRectMake(0, y, width, 45));
    y += 45 + 1;
    const CGFloat halfHeight = width * 0.75 * 0.5 + 20;
    drivingLicenseView_->setFrame(CGRectMake(0, y, width / 2, halfHeight));
    driverLicenseView_->setFrame(CGRectMake(width / 2, y, width / 2, halfHeight));
    y += halfHeight + 15;
    carPhotoView_->setFrame(CGRectMake(0, y, width, width * 0.75 + 20));
    y = CGRectGetMaxY(carPhotoView_->frame());
    if (inviteCodeView_) {
        inviteCodeView_->setFrame(CGRectMake(0, y + 15, width, 40));
        y = CGRectGetMaxY(inviteCodeView_->frame());
    }
    authCommonProblemBtn_->setFrame(CGRectMake(15, y + 20, width - 30, 30));
    scrollView_->setFrame(contentView()->bounds());
    setScrollViewContentSize();
}

void KLAuthenticationPhotoViewController::setScrollViewContentSize() {
    if (!scrollView_ || !authCommonProblemBtn_) return;
    scrollView_->setContentSize(CGSizeMake(0, CGRectGetMaxY(authCommonProblemBtn_->frame()) + 20));
}

void KLAuthenticationPhotoViewController::back() {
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

std::string KLAuthenticationPhotoViewController::exampleUrlOf(const KLAuthenticationPhotoViewRef& slot) {
    auto configs = certificationConfigs();
    if (!configs || !slot) return {};
    switch (slot->photoType()) {
        case KLAuthenticationPhotoView::kVehicleLicence: return configs->car_license_example_url;
        case KLAuthenticationPhotoView::kDriverLicence: return configs->driver_license_example_url;
        case KLAuthenticationPhotoView::kCarPhoto: return configs->car_photo_example_url;
        default: return {};
    }
}

std::string KLAuthenticationPhotoViewController::exampleTextOf(const KLAuthenticationPhotoViewRef& slot) const {
    if (!slot) return {};
    switch (slot->photoType()) {
        case KLAuthenticationPhotoView::kVehicleLicence: return carLicenceExmapleStr_;
        case KLAuthenticationPhotoView::kDriverLicence: return driverLicenceExampleStr_;
        case KLAuthenticationPhotoView::kCarPhoto: return carPhotoExampleStr_;
        default: return {};
    }
}

std::optional<std::string> KLAuthenticationPhotoViewController::photoUrlOf(const KLAuthenticationPhotoViewRef& slot) {
    auto driver = driverInfo();
    // The record's URL fields are plain texts: an empty one counts as none.
    auto some = [](const std::string& url) { return url.empty() ? std::nullopt : std::optional<std::string>(url); };
    switch (slot->photoType()) {
        case KLAuthenticationPhotoView::kVehicleLicence: return some(driver->licensePhotoUrl);
        case KLAuthenticationPhotoView::kDriverLicence: return some(driver->driveLicensePhotoUrl);
        case KLAuthenticationPhotoView::kCarPhoto: return some(driver->carPhotoUrl);
        default: return std::nullopt;
    }
}

int KLAuthenticationPhotoViewController::requestTypeOf(const KLAuthenticationPhotoViewRef& slot) const {
    switch (slot ? slot->photoType() : -1) {
        case KLAuthenticationPhotoView::kVehicleLicence: return kVehicleLicenceUpload;
        case KLAuthenticationPhotoView::kDriverLicence: return kDriverLicenceUpload;
        case KLAuthenticationPhotoView::kCarPhoto: return kCarPhotoUpload;
        default: return 0;
    }
}

void KLAuthenticationPhotoViewController::showPopup(const KLDriverLicenceEditeViewRef& popup) {
    popup_ = popup;
    popup->show();
}

void KLAuthenticationPhotoViewController::imageViewDidClick(const std::shared_ptr<KLAuthenticationPhotoView>& view) {
    if (!view) return;
    clickedImage_ = view;
    type_ = requestTypeOf(view);
    const std::int32_t m = view->status();
    const bool hasUrl = photoUrlOf(view).has_value();
    std::shared_ptr<UIImage> p = hasUrl ? view->mainImageView()->image() : nullptr;
    std::optional<std::string> x = exampleUrlOf(view);
    std::string t = hasUrl ? std::string() : exampleTextOf(view);
    std::int32_t shownState = m;
    const bool isCar = view->title() == "车辆照片";
    auto replacement = carPhotoInfos();
    // The overall state of the record read last.
    const std::int32_t last = driverInfo_ ? driverInfo_->allVerified : overallState();
    const std::int32_t a = last < 0 || last >= 4 ? 0 : last;
    if (view == carPhotoView_ && replacement && !replacement->carPhotoUrl.empty() && a == KLDriverVerified) {
        p = view->mainImageView()->image();
        x.reset();
        t.clear();
        shownState = KLPhotoPassed;
    }
    const auto delegate = std::dynamic_pointer_cast<KLDriverLicenceEditeDelegate>(shared_from_this());
    auto popup = alloc<KLDriverLicenceEditeView>();
    const std::string title = view->title();
    switch (shownState) {
        case KLPhotoReviewing:
            popup->initWithImage(p, x, 1, "", t, std::nullopt, delegate, "关闭", std::nullopt, {});
            break;
        case KLPhotoFailed:
            popup->initWithImage(p, x, 2, view->message(), t, NSString::stringWithFormat("已上传%@", title), delegate, "取消",
                                 std::nullopt, {"重新上传"});
            break;
        case KLPhotoPassed:
            if (isCar && a == KLDriverVerified && replacement && replacement->carPhotoState == 1 &&
                !replacement->carPhotoUrl.empty()) {
                popup->initWithImage(p, x, 1, "", t, std::nullopt, delegate, "关闭", std::nullopt, {});
            } else if (isCar && a == KLDriverVerified) {
                popup->initWithImage(p, x, 3, "", t, std::nullopt, delegate, "关闭", std::nullopt, {"替换车辆照片"});
            } else {
                popup->initWithImage(p, x, 3, "", t, std::nullopt, delegate, "关闭", std::nullopt, {});
            }
            break;
        case KLPhotoExpiring:
            popup->initWithImage(nullptr, driverInfo()->driveLicensePhotoUrl, 4, "", t, std::nullopt, delegate, "关闭",
                                 std::nullopt, {"替换驾驶证"});
            break;
        default:
            if (view->isUploaded()) {
                popup->initWithImage(p, x, view->status(), "", t, NSString::stringWithFormat("已上传%@", title), delegate,
                                     "取消", std::nullopt, {"重新上传"});
            } else {
                popup->initWithImage(p, x, view->status(), "", t, NSString::stringWithFormat("请上传%@", title), delegate,
                                     "取消", std::nullopt, {"拍照", "选择图片"});
            }
            break;
    }
    showPopup(popup);
    if (inviteCodeTF_ && inviteCodeTF_->isFirstResponder()) inviteCodeTF_->resignFirstResponder();
}

void KLAuthenticationPhotoViewController::showUploadPopup(const KLAuthenticationPhotoViewRef& slot, std::int32_t status) {
    const bool known = slot && slot->photoType() >= 0 && slot->photoType() <= 2;
    const std::optional<std::string> url = known ? std::optional<std::string>(exampleUrlOf(slot)) : std::nullopt;
    const std::string text = known ? exampleTextOf(slot) : std::string();
    auto popup = alloc<KLDriverLicenceEditeView>();
    popup->initWithImage(nullptr, url, status, "", text,
                         NSString::stringWithFormat("请上传%@", slot ? slot->title() : std::string()),
                         std::dynamic_pointer_cast<KLDriverLicenceEditeDelegate>(shared_from_this()), "取消", std::nullopt,
                         {"拍照", "选择图片"});
    showPopup(popup);
}

void KLAuthenticationPhotoViewController::licenceEditeClickedButtonWithTitle(
    const std::shared_ptr<KLDriverLicenceEditeView>& view, const std::string& title) {
    if (view) view->dismiss();
    auto slot = clickedImage();
    if (title == "拍照") return presentPicker("CameraPicker");
    if (title == "选择图片") return presentPicker("PhotoPicker");
    if (title == "重新上传") return showUploadPopup(slot, 0);
    if (title == "替换车辆照片") return showUploadPopup(carPhotoView_, 0);
    if (title == "替换驾驶证") return showUploadPopup(driverLicenseView_, 4);
}

void KLAuthenticationPhotoViewController::presentPicker(const std::string& storyboard) {
    auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
    auto picker = std::dynamic_pointer_cast<KLImagePickerController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!picker) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    picker->setCropSize(CGSizeMake(width, width * 0.75));
    picker->setPickerDelegate(std::dynamic_pointer_cast<KLImagePickerDelegate>(shared_from_this()));
    presentViewController(picker, true);
}

void KLAuthenticationPhotoViewController::imagePickerFinished(const std::shared_ptr<KLImagePickerController>& picker,
                                                             const UIImageRef& image) {
    (void)picker;
    auto slot = clickedImage();
    if (!slot || !image) return;
    if (slot == carPhotoView_) {
        if (slot->status() == KLPhotoPassed) return sendCarCoverImage(image);
        return sendOrdinaryImage(image);
    }
    slot->mainImageView()->setImage(image);
    slot->startLoading();
    if (slot == driverLicenseView_ && slot->status() == KLPhotoExpiring) return sendReplaceDriverLicenceRequest(image);
    sendCarVerifyRequest(image);
}

void KLAuthenticationPhotoViewController::uploadImageWithRequestUrl(const std::string& url, const ValueDictionary& params,
                                                                    const UIImageRef& image, Handler success,
                                                                    std::function<void()> elseBlock,
                                                                    std::function<void()> failure) {
    CertificationForm::post(
        url, params, CertificationForm::encodeForUpload(image),
        [success, elseBlock](const Json& reply) {
            const Json* code = reply.is_object() && reply.contains("code") ? &reply["code"] : nullptr;
            std::int64_t value = -1;
            if (code && code->is_number_integer()) value = code->get<std::int64_t>();
            else if (code && code->is_string()) value = Value(code->get<std::string>()).intValue();
            if (code && value == 0) {
                if (success) success(reply);
                return;
            }
            const std::string message =
                reply.is_object() && reply.contains("message") && reply["message"].is_string() ? reply["message"].get<std::string>() : "";
            if (!message.empty()) KLNotifyView::showMessage(message);
            if (elseBlock) elseBlock();
        },
        [failure](const NSErrorPtr& error) {
            if (failure) failure();
            KLNotifyView::showMessage(CertificationForm::failureText(error, "上传失败"));
        });
}

void KLAuthenticationPhotoViewController::licenceUploaded(const KLAuthenticationPhotoViewRef& slot, int type,
                                                          const UIImageRef& image, const Json& reply, bool keepInviteCode) {
    slot->endLoading();
    slot->setUploaded(true);
    const std::string inviteCode = driverInfo()->invite_code;
    auto parsed = UserInfo::fromDictionary(reply);
    if (parsed && parsed->userInfoEntity) {
        auto user = parsed->userInfoEntity;
        if (!user->driverInfo) user->driverInfo = alloc<DriverEntity>();
        const auto& d = *user->driverInfo;
        const std::string url = type == kVehicleLicenceUpload ? d.licensePhotoUrl
                                : type == kDriverLicenceUpload ? d.driveLicensePhotoUrl
                                                               : d.carPhotoUrl;
        if (!url.empty()) ImageCache::sharedImageCache()->storeImage(image, url, true);
        if (keepInviteCode) user->driverInfo->invite_code = inviteCode;
        GlobalObj::setUserInfoEntity(user);
    }
    driverInfo();
    setupStatusView();
    slot->setStatusWithMessageIsCover(0, "", false);
    KLNotifyView::showMessage("上传成功");
    if (rightNavBtn_) rightNavBtn_->setEnabled(isCarInfoCompleteWithUnverified());
}

void KLAuthenticationPhotoViewController::sendCarVerifyRequest(const UIImageRef& image) { sendVerifyForm(image, true); }

void KLAuthenticationPhotoViewController::sendOrdinaryImage(const UIImageRef& image) {
    auto slot = clickedImage();
    if (!slot) return;
    slot->mainImageView()->setImage(image);
    slot->startLoading();
    sendVerifyForm(image, false);
    setScrollViewContentSize();
}

void KLAuthenticationPhotoViewController::sendVerifyForm(const UIImageRef& image, bool keepInviteCode) {
    auto slot = clickedImage();
    if (!slot) return;
    const int type = requestTypeOf(slot);
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = weakSelf<KLAuthenticationPhotoViewController>();
    const ValueDictionary params{
        {"user_cid", certificationCurrentCid()}, {"token", certificationCurrentToken()}, {"type", std::to_string(type)}};
    uploadImageWithRequestUrl(
        "V3/User/v3CarVerify", params, image,
        [weak, slot, type, image, keepInviteCode](const Json& reply) {
            if (auto self = weak.lock()) self->licenceUploaded(slot, type, image, reply, keepInviteCode);
        },
        certificationSlotReset(slot),
        [weak, slot, keepInviteCode] {
            certificationSlotReset(slot)();
            if (auto self = weak.lock(); self && keepInviteCode) self->setScrollViewContentSize();
        });
}

void KLAuthenticationPhotoViewController::sendCarCoverImage(const UIImageRef& image) {
    auto slot = clickedImage();
    if (!slot) return;
    const UIImageRef before = slot->mainImageView()->image();
    slot->mainImageView()->setImage(image);
    slot->startLoading();
    auto replacement = carPhotoInfos();
    const ValueDictionary params{{"user_cid", certificationCurrentCid()},
                                 {"token", certificationCurrentToken()},
                                 {"photo_id", replacement ? replacement->photo_id : std::int64_t{0}}};
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = weakSelf<KLAuthenticationPhotoViewController>();
    auto restore = [slot, before] {
        slot->endLoading();
        slot->mainImageView()->setImage(before);
        slot->setUploaded(false);
    };
    uploadImageWithRequestUrl(
        "V3/BookingDriver/replaceCarPhoto", params, image,
        [weak, slot, image, restore](const Json& reply) {
            auto self = weak.lock();
            const Json* photo = reply.contains("carPhoto") ? &reply["carPhoto"] : nullptr;
            const bool usable = photo && photo->is_object() && photo->contains("carPhotoUrl") &&
                                (*photo)["carPhotoUrl"].is_string() && !(*photo)["carPhotoUrl"].get<std::string>().empty();
            // A reply without the new record is no upload: the list must not get an empty element.
            if (!usable) {
                restore();
                KLNotifyView::showMessage("上传失败");
                return;
            }
            slot->endLoading();
            slot->setUploaded(true);
            if (auto user = certificationStoredUser()) {
                auto& list = user->driverInfo->carPhotoInfos;
                if (!list.empty()) list.pop_back();
                list.push_back(Value::fromJson(*photo));
                if (auto record = CarPhotoInfoEntity::carinfoWithDict(list.back()))
                    ImageCache::sharedImageCache()->storeImage(image, record->carPhotoUrl, true);
                GlobalObj::setUserInfoEntity(user);
            }
            if (!self) return;
            self->driverInfo();
            self->setupStatusView();
            slot->setStatusWithMessageIsCover(KLPhotoReviewing, "", true);
            KLNotifyView::showMessage("上传成功");
        },
        restore, restore);
    setScrollViewContentSize();
}

void KLAuthenticationPhotoViewController::sendReplaceDriverLicenceRequest(const UIImageRef& image) {
    auto slot = clickedImage();
    if (!slot) return;
    const ValueDictionary params{
        {"user_cid", certificationCurrentCid()}, {"token", KLAuth::token().value_or("")}, {"photo_type", "1"}};
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = weakSelf<KLAuthenticationPhotoViewController>();
    uploadImageWithRequestUrl(
        "V3/User/replacePhoto", params, image,
        [weak, slot](const Json& reply) {
            slot->endLoading();
            slot->setUploaded(true);
            auto parsed = ReplacePhotoInfoEntity::fromDictionary(reply);
            if (auto user = certificationStoredUser()) {
                user->driverInfo->rep_driver_lic = parsed ? parsed->photo_info : nullptr;
                user->driverInfo->rep_driver_lic_enable = 0;
                GlobalObj::setUserInfoEntity(user);
            }
            if (auto self = weak.lock()) self->setupStatusView();
            slot->setStatusWithMessageIsCover(KLPhotoReviewing, "", true);
            KLNotifyView::showMessage("上传成功");
        },
        certificationSlotReset(slot),
        [weak, slot] {
            certificationSlotReset(slot)();
            if (auto self = weak.lock()) self->setScrollViewContentSize();
        });
}

// ---- invite code and submission ----

bool KLAuthenticationPhotoViewController::canInputInviteCode() {
    auto driver = driverInfo();
    if (!driver->invite_code.empty()) return false;
    return shownState_.value_or(overallState()) != KLDriverVerifying;
}

void KLAuthenticationPhotoViewController::setInviteCodeTFPlaceHolder(bool editable) {
    if (!inviteCodeTF_) return;
    auto placeholder = NSMutableAttributedString::attributedStringWithString(
        editable ? "请输入" : "未输入", {{NSForegroundColorAttributeName, Value(KLPalette::rgb(61, 61, 61))}});
    inviteCodeTF_->setAttributedPlaceholder(placeholder);
}

void KLAuthenticationPhotoViewController::textFieldDidBeginEditing(const UITextFieldRef& field) {
    if (field != inviteCodeTF_) return;
    UsageAnalytics::primary()->event("d_invitation_click");
    clickInviteCodeBtn();
    view()->endEditing(true);
}

void KLAuthenticationPhotoViewController::clickInviteCodeBtn() {
    auto board = UIStoryboard::storyboardWithName(KLInviteCodeViewController::kStoryboard, nullptr);
    auto screen = std::dynamic_pointer_cast<KLInviteCodeViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!screen) return;
    screen->setDelegate(std::dynamic_pointer_cast<KLInviteCodeViewControllerDelegate>(shared_from_this()));
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void KLAuthenticationPhotoViewController::didInviteCodeSubmitBtn(const std::string& code) {
    if (!inviteCodeTF_) return;
    inviteCodeTF_->setText(code);
    saveInviteCode();
}

void KLAuthenticationPhotoViewController::saveInviteCode() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(inviteCodeTF_ ? inviteCodeTF_->text() : std::string()), inviteCodeKey());
    defaults->synchronize();
}

void KLAuthenticationPhotoViewController::getInviteCode() {
    if (!inviteCodeTF_) return;
    inviteCodeTF_->setText(NSUserDefaults::standardUserDefaults()->objectForKey(inviteCodeKey()).stringValue().value_or(""));
}

bool KLAuthenticationPhotoViewController::isInvitedCodeEmpty() {
    std::string text = inviteCodeTF_ ? inviteCodeTF_->text() : std::string();
    std::erase(text, ' ');
    return text.empty();
}

bool KLAuthenticationPhotoViewController::isInvitedCodeValid() {
    if (isInvitedCodeEmpty()) return true;
    const std::string text = inviteCodeTF_->text();
    return NSString::length(text) >= 5 && StringUtil::isOnlyNumberAndEnglish(text);
}

std::string KLAuthenticationPhotoViewController::inviteCode() {
    const std::string text = inviteCodeTF_ ? inviteCodeTF_->text() : std::string();
    // Letters and digits are one byte each, so five characters are five bytes.
    if (text.size() >= 5 && StringUtil::isOnlyNumberAndEnglish(text)) return text.substr(0, 5);
    return {};
}

void KLAuthenticationPhotoViewController::clickToVerified() {
    auto user = GlobalObj::userInfoEntity();
    const auto profile = user ? user->user_profile_info : nullptr;
    if (!profile || !profile->living_point || !profile->working_point) {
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
    if (!alert) return;
    if (alert == setAdressAler_) {
        if (index != 1) return;
        auto board = UIStoryboard::storyboardWithName("Account", nullptr);
        auto screen = board ? board->instantiateViewControllerWithIdentifier("address") : nullptr;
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
    const ValueDictionary params{{"user_cid", certificationCurrentCid()},
                                 {"token", KLAuth::token().value_or("")},
                                 {"invite_code", inviteCode()}};
    std::weak_ptr<KLAuthenticationPhotoViewController> weak = weakSelf<KLAuthenticationPhotoViewController>();
    CertificationForm::post(
        "V3/User/submitVerifyRequest", params, std::nullopt,
        [weak](const Json& reply) {
            auto self = weak.lock();
            if (!self) return;
            std::int64_t code = -1;
            if (reply.is_object() && reply.contains("code")) {
                const Json& c = reply["code"];
                if (c.is_number_integer()) code = c.get<std::int64_t>();
                else if (c.is_string()) code = Value(c.get<std::string>()).intValue();
            }
            if (code != 0) {
                if (reply.is_object() && reply.contains("message") && reply["message"].is_string())
                    KLNotifyView::showMessage(reply["message"].get<std::string>());
                return;
            }
            self->submitted(reply);
        },
        [](const NSErrorPtr& error) { KLNotifyView::showMessage(CertificationForm::failureText(error, "提交失败")); });
}

void KLAuthenticationPhotoViewController::submitted(const Json& reply) {
    auto object = [](const Json& in, const char* key) -> const Json* {
        return in.is_object() && in.contains(key) && in[key].is_object() ? &in[key] : nullptr;
    };
    auto text = [](const Json* in, const char* key) -> std::string {
        if (!in || !in->contains(key)) return {};
        const Json& v = (*in)[key];
        if (v.is_string()) return v.get<std::string>();
        if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
        return {};
    };
    const Json* outer = object(reply, "driverInfo");
    const Json* info = outer ? object(*outer, "driverinfo") : nullptr;
    if (auto user = certificationStoredUser()) {
        auto& d = *user->driverInfo;
        d.allVerified = static_cast<std::int32_t>(Value(text(info, "allVerified")).intValue());
        d.invite_code = text(info, "invite_code");
        d.havaCarPhoto = std::to_string(Value(text(info, "havecarphoto")).intValue());
        d.haveDriveLicensePhoto = std::to_string(Value(text(info, "havedriverlicensephoto")).intValue());
        d.haveLicensePhoto = std::to_string(Value(text(info, "havelicensephoto")).intValue());
        GlobalObj::setUserInfoEntity(user);
    }
    KLNotifyView::showMessage("提交成功");
    auto driver = driverInfo();
    if (overallState() == KLDriverVerified) {
        carPhotoView_->setStatusWithMessageIsCover(KLPhotoReviewing, "", true);
    } else {
        shownState_ = KLDriverVerifying;
        auto shown = [](const std::string& stored) {
            return DriverEntity::photoStateOf(stored) == KLPhotoPassed ? KLPhotoPassed : KLPhotoReviewing;
        };
        carPhotoView_->setStatusWithMessageIsCover(shown(driver->havaCarPhoto), "", false);
        driverLicenseView_->setStatusWithMessageIsCover(shown(driver->haveDriveLicensePhoto), "", false);
        driverLicenseView_->mainImageView()->setImage(UIImage::imageNamed(KLAuthenticationPhotoView::kExpiringPlaceholder));
        driverLicenseView_->setUserInteractionEnabled(false);
        drivingLicenseView_->setStatusWithMessageIsCover(shown(driver->haveLicensePhoto), "", false);
        drivingLicenseView_->mainImageView()->setImage(UIImage::imageNamed(kLockedVehiclePlaceholder));
        drivingLicenseView_->setUserInteractionEnabled(false);
        if (priorityBtn_) {
            priorityBtn_->setDriver_info_state(driver->driver_info_state);
            priorityBtn_->updateButtonContent();
            priorityBtn_->setHidden(false);
        }
    }
    refreshInviteRow();
    setupStatusView();
    if (rightNavBtn_) rightNavBtn_->setEnabled(false);
    view()->setNeedsLayout();
}
