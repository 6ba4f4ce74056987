#include "certification/KLUserDriverInfoCell.h"

#include "certification/KLColorPicker.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/media/KLImageViewForCheck.h"

KELO_CLASS(KLUserDriverInfoCell) {}

namespace {

constexpr CGFloat kDriverCardMargin = 10;
constexpr CGFloat kDriverCardHeight = 90;

[[maybe_unused]] const bool kDriverCarInfoCellNibRegistered = [] {
    platform::registerNib(kDriverCarInfoCellNib, [](const id&, const ValueDictionary&) {
        const CGFloat width = 375;
        auto cell = alloc<KLUserDriverInfoCell>();
        cell->initFromNib(CGRectMake(0, 0, width, kDriverCardHeight + 2 * kDriverCardMargin));
        auto card = alloc<UIView>();
        card->initFromNib(CGRectMake(15, kDriverCardMargin, width - 30, kDriverCardHeight));
        card->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        card->setBackgroundColor(UIColor::whiteColor());
        auto photo = alloc<KLImageViewForCheck>();
        photo->initFromNib(CGRectMake(10, 10, 93, 70));
        photo->setContentMode(UIViewContentModeScaleAspectFill);
        photo->setClipsToBounds(true);
        auto logo = alloc<UIImageView>();
        logo->initFromNib(CGRectMake(115, 14, 24, 24));
        logo->setContentMode(UIViewContentModeScaleAspectFit);
        auto name = alloc<UILabel>();
        name->initFromNib(CGRectMake(147, 14, width - 30 - 157, 24));
        name->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        name->setFont(UIFont::systemFontOfSize(15));
        name->setTextColor(KLPalette::rgb(51, 51, 51));
        auto colorAndNumber = alloc<UILabel>();
        colorAndNumber->initFromNib(CGRectMake(115, 50, width - 30 - 125, 20));
        colorAndNumber->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        colorAndNumber->setFont(UIFont::systemFontOfSize(14));
        colorAndNumber->setTextColor(KLPalette::rgb(102, 102, 102));
        for (const UIViewRef& view : std::vector<UIViewRef>{photo, logo, name, colorAndNumber}) card->addSubview(view);
        cell->contentView()->addSubview(card);
        cell->carInfoView = card;
        cell->carPhotoImageView = photo;
        cell->carLogoImageView = logo;
        cell->carNameLabel = name;
        cell->carColorAndNumberLabel = colorAndNumber;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLUserDriverInfoCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    if (!carInfoView) return;
    auto layer = carInfoView->layer();
    layer->setCornerRadius(4);
    layer->setShadowColor(KLPalette::rgb(179, 179, 179)->CGColor());
    layer->setShadowOffset(CGSizeMake(1, 1));
    layer->setShadowOpacity(0.5);
    layer->setShadowRadius(0.5);
    std::weak_ptr<KLUserDriverInfoCell> weak = self<KLUserDriverInfoCell>();
    carPhotoImageView->showBlock = [weak] {
        auto cell = weak.lock();
        if (!cell) return;
        UsageAnalytics::primary()->event("taxi_details_driver_carphoto");
        if (auto d = cell->delegate()) d->carPhotoViewShow(cell->carPhotoImageView, true);
    };
    carPhotoImageView->dismissBlock = [weak] {
        auto cell = weak.lock();
        if (!cell) return;
        if (auto d = cell->delegate()) d->carPhotoViewShow(cell->carPhotoImageView, false);
        cell->loadImages();
    };
}

std::string KLUserDriverInfoCell::shownModelName(const std::string& typeName) {
    const auto parts = NSString::componentsSeparatedByString(typeName, "-");
    if (!parts.empty() && parts.back().empty()) return parts.front();
    return typeName;
}

void KLUserDriverInfoCell::configWithDriver(std::shared_ptr<DriverEntity> driver) {
    if (!driver) driver = alloc<DriverEntity>();
    configCellWithCarPhotoUrl(driver->carPhotoUrl, driver->carlogo, driver->carTypeName, driver->carColor, driver->carPlate);
}

void KLUserDriverInfoCell::configCellWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& user) {
    if (user) configWithDriver(user->driverInfo);
}

void KLUserDriverInfoCell::configCellWithUserEntity(const std::shared_ptr<UserSimpleEntity>& user) {
    if (user) configWithDriver(user->driverInfo);
}

void KLUserDriverInfoCell::configCellWithCarPhotoUrl(const std::string& photoUrl, const std::string& logoUrl,
                                                     const std::string& typeName, const std::string& color,
                                                     const std::string& plate) {
    photoUrl_ = photoUrl;
    logoUrl_ = logoUrl;
    if (carPhotoImageView) carPhotoImageView->setImageUrl(photoUrl);
    loadImages();
    if (carNameLabel) carNameLabel->setText(shownModelName(typeName));
    if (carColorAndNumberLabel) {
        carColorAndNumberLabel->setText(NSString::stringWithFormat("%@  %@", KLColorPicker::colorName(Value(color)).value_or(""),
                                                                   ApplicationUtils::formatCarNumber(plate)));
    }
}

void KLUserDriverInfoCell::loadImages() {
    if (carLogoImageView) UIImageView_WebCache::setImageWithURL(carLogoImageView, logoUrl_, carLogoImageView->image());
    if (carPhotoImageView) {
        UIImageView_WebCache::setImageWithURL(carPhotoImageView, photoUrl_, UIImage::imageNamed("bj_photo_default"));
    }
}

CGFloat KLUserDriverInfoCell::heightOfCellByUserInfoEntity(const std::shared_ptr<UserInfoEntity>& user) {
    configCellWithUserInfoEntity(user);
    return laidOutHeight();
}

CGFloat KLUserDriverInfoCell::heightOfCellByUserEntity(const std::shared_ptr<UserSimpleEntity>& user) {
    configCellWithUserEntity(user);
    return laidOutHeight();
}

CGFloat KLUserDriverInfoCell::laidOutHeight() {
    layoutIfNeeded();
    const CGFloat content = carInfoView ? CGRectGetMaxY(carInfoView->frame()) + kDriverCardMargin : bounds().size.height;
    return content + 1;
}
