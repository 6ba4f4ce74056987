#pragma once
// The row of one passenger order in the driver-side order lists (the hall's pages, the route
// searching page, the 1+1, nearby-passenger and scene lists, the same-way passengers): who
// posted it (avatar, name or masked phone, gender, certification badge, friend tag, voice
// mark), how well it matches or how long ago it was posted, the 1+1 / return / parcel mark,
// start and end with the end's business area, the departure with its time-type mark, the
// driver's price and a bottom line with the server's price text or why the order can no longer
// be taken. An order that can no longer be taken is drawn grey. The avatar opens the
// passenger's profile.
//
// The layout comes from the nib "KLBookOrderNewCell" (registered here): a white card on grey
// 245 with the bottom line under it; the named layout constants below move its parts.
// configWithRideItem fills the cell; the lists fill the distance labels and the business
// button themselves. The cell reads only the parsed item and loads only the avatar.

#include <memory>
#include <string>

#include "ui/KLTableViewCell.h"

class KLLabel;
class RideItemInfoEntity;
class UIButton;
class UIImageView;
class UILabel;

class KLBookOrderTableViewCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLBookOrderNewCell";
    // The list's kind, for the profile link and the scene variant: 21 a tourism scene list,
    // 10 the same-way passengers, else 0.
    long orderFromType() const { return orderFromType_; }
    void setOrderFromType(long type) { orderFromType_ = type; }
    const std::string& orderUserCid() const { return orderUserCid_; }
    void setOrderUserCid(std::string cid) { orderUserCid_ = std::move(cid); }
    bool isFemale() const { return isFemale_; }

    // Fills the whole cell; nil leaves it as it is.
    void configWithRideItem(const std::shared_ptr<RideItemInfoEntity>& item);
    // The takeable look (YES) or the grey one.
    void setEnabed(bool enabled);
    void configPriceViewWithRide(const RideItemInfoEntity& item, const UIColorRef& color);
    // "待抢单" for a new order, else "可加入" on orange: a scene list seen by a passenger.
    void configOrderStatusWithRide(const RideItemInfoEntity& item);
    void configPassengerSceneOrderList(const RideItemInfoEntity& item);
    // The status in the price place where a passenger sees other passengers' orders: "可加入"
    // white on orange for an order taken as 1+1 that may still be joined; else on clear
    // "待抢单" for a new order, "可加入" for a taken intercity or tourism order, "已成行" for
    // any other taken one.
    void configPassengerStatusWithRide(const RideItemInfoEntity& item);
    // The label of a taken order that cannot be joined, by its ride type.
    void configurePriceLabelWithType(std::int64_t rideType);
    void updateColorWithRideItem(const RideItemInfoEntity& item);
    void hideDistanceAndBusinessAddr();
    // The avatar's action: the passenger's profile.
    void viewProfile();

    // The views.
    UIViewRef cellContentView() const { return contentView(); }
    const std::shared_ptr<UIImageView>& photoImage() const { return photoImage_; }
    const std::shared_ptr<UIButton>& photoBtn() const { return photoBtn_; }
    const std::shared_ptr<UILabel>& nameLable() const { return nameLable_; }
    const std::shared_ptr<UIImageView>& sexImage() const { return sexImage_; }
    const std::shared_ptr<UIImageView>& certifiedImageView() const { return certifiedImageView_; }
    const std::shared_ptr<UILabel>& friendTagLabel() const { return friendTagLabel_; }
    const std::shared_ptr<UIImageView>& voiceIcon() const { return voiceIcon_; }
    const std::shared_ptr<UILabel>& driverTagLabel() const { return driverTagLabel_; }
    const std::shared_ptr<KLLabel>& priceLable() const { return priceLable_; }
    const std::shared_ptr<UILabel>& createTimeLable() const { return createTimeLable_; }
    const std::shared_ptr<KLLabel>& matchLevelView() const { return matchLevelView_; }
    const UIViewRef& middleView() const { return middleView_; }
    const std::shared_ptr<UIImageView>& startAddrIconImageView() const { return startAddrIcon_; }
    const std::shared_ptr<UILabel>& startAddrLable() const { return startAddrLable_; }
    const std::shared_ptr<UILabel>& startAddrDistance() const { return startAddrDistance_; }
    const std::shared_ptr<UIImageView>& endAddrIconImageView() const { return endAddrIcon_; }
    const std::shared_ptr<UILabel>& endAddrLable() const { return endAddrLable_; }
    const std::shared_ptr<UILabel>& endAddrDistance() const { return endAddrDistance_; }
    const std::shared_ptr<UIButton>& businessAddrBtn() const { return businessAddrBtn_; }
    const std::shared_ptr<UILabel>& startDateLable() const { return startDateLable_; }
    const std::shared_ptr<UIImageView>& timeTypeImage() const { return timeTypeImage_; }
    const std::shared_ptr<UIImageView>& togetherImageView() const { return togetherImageView_; }
    const UIViewRef& spaceView() const { return spaceView_; }
    const UIViewRef& bottomView() const { return bottomView_; }
    const std::shared_ptr<UILabel>& priceTextLabel() const { return priceTextLabel_; }

    // The layout constants (points); a change lays the cell out again.
    CGFloat certifiedImageSpace() const { return certifiedImageSpace_; }
    void setCertifiedImageSpace(CGFloat value);
    // Widths of the distance labels and the business button: at most this, else their text's.
    CGFloat startAddrDistanceConsWidth() const { return startAddrDistanceConsWidth_; }
    void setStartAddrDistanceConsWidth(CGFloat value);
    CGFloat endAddRdistanceConsWidth() const { return endAddRdistanceConsWidth_; }
    void setEndAddRdistanceConsWidth(CGFloat value);
    CGFloat businessAddrBtnConsWidth() const { return businessAddrBtnConsWidth_; }
    void setBusinessAddrBtnConsWidth(CGFloat value);
    CGFloat bottomViewConsHeight() const { return bottomViewConsHeight_; }
    void setBottomViewConsHeight(CGFloat value);
    CGFloat driverTagConsW() const { return driverTagConsW_; }
    void setDriverTagConsW(CGFloat value);
    CGFloat priceTextToDriverTagLeading() const { return priceTextToDriverTagLeading_; }
    void setPriceTextToDriverTagLeading(CGFloat value);

    void awakeFromNib() override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated) override;

    // Builds the nib's views (the nib's builder calls it).
    void buildFromNib();

private:
    void configStatus(const RideItemInfoEntity& item);

    long orderFromType_ = 0;
    std::string orderUserCid_;
    bool isFemale_ = false;

    std::shared_ptr<UIImageView> photoImage_;
    std::shared_ptr<UIButton> photoBtn_;
    std::shared_ptr<UILabel> nameLable_;
    std::shared_ptr<UIImageView> sexImage_;
    std::shared_ptr<UIImageView> certifiedImageView_;
    std::shared_ptr<UILabel> friendTagLabel_;
    std::shared_ptr<UIImageView> voiceIcon_;
    std::shared_ptr<UILabel> driverTagLabel_;
    std::shared_ptr<KLLabel> priceLable_;
    std::shared_ptr<UILabel> createTimeLable_;
    std::shared_ptr<KLLabel> matchLevelView_;
    UIViewRef middleView_;
    std::shared_ptr<UIImageView> startAddrIcon_;
    std::shared_ptr<UILabel> startAddrLable_;
    std::shared_ptr<UILabel> startAddrDistance_;
    std::shared_ptr<UIImageView> endAddrIcon_;
    std::shared_ptr<UILabel> endAddrLable_;
    std::shared_ptr<UILabel> endAddrDistance_;
    std::shared_ptr<UIButton> businessAddrBtn_;
    std::shared_ptr<UILabel> startDateLable_;
    std::shared_ptr<UIImageView> timeTypeImage_;
    std::shared_ptr<UIImageView> togetherImageView_;
    UIViewRef spaceView_;
    UIViewRef bottomView_;
    std::shared_ptr<UILabel> priceTextLabel_;

    CGFloat certifiedImageSpace_ = 5;
    CGFloat startAddrDistanceConsWidth_ = 60;
    CGFloat endAddRdistanceConsWidth_ = 60;
    CGFloat businessAddrBtnConsWidth_ = 110;
    CGFloat bottomViewConsHeight_ = 27;
    CGFloat driverTagConsW_ = 0;
    CGFloat priceTextToDriverTagLeading_ = 0;
};
