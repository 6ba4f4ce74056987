#pragma once
// The content of the grabbed-order pop-up (the nib "AttentionXib"): the order's message with
// its two bracketed values in orange, then the driver who took the order (avatar, name,
// gender, a badge when fully certified, car model, stars and score) and the car photo. Without
// a photo to show, the card ends under the driver's row.
//
// The message "预计[08:30]出发，车费[25元]" shows as "预计 08:30 出发，车费 25元 " with both values in
// orange; a message whose brackets are not two pairs in order shows unchanged. The gender
// icon sits 5 points after the name and the badge 5 points after the gender icon; when the
// badge would pass the right margin both move left and the name is narrowed.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/view/UIView.h"

class SimpleRideEntity;
class UIImageView;
class UILabel;

inline constexpr const char* kAttentionXibName = "AttentionXib";

class AttentionView : public UIView {
public:
    // The nib's outlets.
    std::shared_ptr<UILabel> dateLabel() const { return dateLabel_.lock(); }
    std::shared_ptr<UIImageView> headImage() const { return headImage_.lock(); }
    std::shared_ptr<UIImageView> genderImageView() const { return genderImageView_.lock(); }
    std::shared_ptr<UIImageView> vipIcon() const { return vipIcon_.lock(); }
    std::shared_ptr<UILabel> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<UILabel> carTypeLabel() const { return carTypeLabel_.lock(); }
    UIViewRef starBackView() const { return starBackView_.lock(); }
    std::shared_ptr<UILabel> scoreLabel() const { return scoreLabel_.lock(); }
    UIViewRef driverInfoBackView() const { return driverInfoBackView_.lock(); }
    std::shared_ptr<UIImageView> carPhotoImage() const { return carPhotoImage_.lock(); }

    const std::shared_ptr<SimpleRideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(const std::shared_ptr<SimpleRideEntity>& entity);
    void loadMainView();

    // The message split as shown: the joined text and the two values' places (UTF-16), or
    // nullopt when it is shown unchanged.
    struct SplitMessage {
        std::string text;
        std::size_t firstLocation = 0, firstLength = 0;
        std::size_t secondLocation = 0, secondLength = 0;
    };
    static std::optional<SplitMessage> splitMessage(const std::string& message);

    // Built by the nib.
    void connect(const std::shared_ptr<UILabel>& date, const std::shared_ptr<UIImageView>& head,
                 const std::shared_ptr<UIImageView>& gender, const std::shared_ptr<UIImageView>& vip,
                 const std::shared_ptr<UILabel>& name, const std::shared_ptr<UILabel>& carType, const UIViewRef& stars,
                 const std::shared_ptr<UILabel>& score, const UIViewRef& driverInfo,
                 const std::shared_ptr<UIImageView>& carPhoto);

private:
    void placeIcons(bool verified);

    std::weak_ptr<UILabel> dateLabel_;
    std::weak_ptr<UIImageView> headImage_;
    std::weak_ptr<UIImageView> genderImageView_;
    std::weak_ptr<UIImageView> vipIcon_;
    std::weak_ptr<UILabel> nameLabel_;
    std::weak_ptr<UILabel> carTypeLabel_;
    std::weak_ptr<UIView> starBackView_;
    std::weak_ptr<UILabel> scoreLabel_;
    std::weak_ptr<UIView> driverInfoBackView_;
    std::weak_ptr<UIImageView> carPhotoImage_;
    std::shared_ptr<SimpleRideEntity> rideEntity_;
};
