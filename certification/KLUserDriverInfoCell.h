#pragma once
// The car cell of a driver (nib "KLDriverCarInfoCell"): a card with the car photo (tap to zoom),
// the brand logo, the model name and the colour with the masked plate. Filled from a user
// record's driver information; a nil record leaves the cell as it was.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"

class KLImageViewForCheck;
class UIImageView;
class UILabel;
class DriverEntity;
class UserInfoEntity;
class UserSimpleEntity;

inline constexpr const char* kDriverCarInfoCellNib = "KLDriverCarInfoCell";

class KLUserDriverInfoCellDelegate {
public:
    virtual ~KLUserDriverInfoCellDelegate() = default;
    // show: the zoom viewer opens (true) or closes (false).
    virtual void carPhotoViewShow(const std::shared_ptr<UIImageView>& photoView, bool show) {
        (void)photoView, (void)show;
    }
};

class KLUserDriverInfoCell : public UITableViewCell {
public:
    void awakeFromNib() override;

    void configCellWithUserInfoEntity(const std::shared_ptr<UserInfoEntity>& user);
    void configCellWithUserEntity(const std::shared_ptr<UserSimpleEntity>& user);
    void configCellWithCarPhotoUrl(const std::string& photoUrl, const std::string& logoUrl, const std::string& typeName,
                                   const std::string& color, const std::string& plate);
    // Fills the cell from the record and answers its height.
    CGFloat heightOfCellByUserInfoEntity(const std::shared_ptr<UserInfoEntity>& user);
    CGFloat heightOfCellByUserEntity(const std::shared_ptr<UserSimpleEntity>& user);

    // The model name shown for a type name: the brand alone for "brand-", else the whole name.
    static std::string shownModelName(const std::string& typeName);

    std::shared_ptr<KLUserDriverInfoCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLUserDriverInfoCellDelegate>& delegate) { delegate_ = delegate; }

    UIViewRef carInfoView;
    std::shared_ptr<KLImageViewForCheck> carPhotoImageView;
    std::shared_ptr<UIImageView> carLogoImageView;
    std::shared_ptr<UILabel> carNameLabel;
    std::shared_ptr<UILabel> carColorAndNumberLabel;

private:
    void loadImages();
    void configWithDriver(std::shared_ptr<DriverEntity> driver);
    CGFloat laidOutHeight();

    std::weak_ptr<KLUserDriverInfoCellDelegate> delegate_;
    std::string photoUrl_, logoUrl_;
};
