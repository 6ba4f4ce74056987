#pragma once
// "评价分享" (storyboard "AllJudge", scene "KLJudgeShare"): a received review as a card (the
// reviewer's avatar and name, the text, the current user's avatar and name on a stretched
// backdrop); "分享" turns the card into a JPEG (quality 0.8) and hands it to the share sheet.
// The reviewer is "driver_info" for role 1, "passenger_info" for role 2, else the driver when
// the review names one.

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/uikit/view/UIView.h"
#include "ui/screens/KLBaseController.h"

class SNSShareObject;
class UIImage;
class UIImageView;
class UILabel;

// Draws its image stretched over its whole bounds; nothing without one.
class KLJudgeShareBackImageView : public UIView {
public:
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(const std::shared_ptr<UIImage>& image);
    void drawRect(const CGRect& rect) override;

private:
    std::shared_ptr<UIImage> image_;
};

class KLJudgeShareController : public KLBaseController {
public:
    static constexpr double kJpegQuality = 0.8;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void share();

    const std::optional<Json>& judement() const { return judement_; }
    void setJudement(const std::optional<Json>& value) { judement_ = value; }
    Value judementValue() const { return judement_ ? Value::fromJson(*judement_) : Value(); }
    void setJudementValue(const Value& value);
    long role() const { return role_; }
    void setRole(long value) { role_ = value; }

    // The reviewer's record for the role (an empty object without one).
    static Json reviewer(const Json& judement, long role);
    // The share object made last.
    const std::shared_ptr<SNSShareObject>& lastShare() const { return lastShare_; }

    std::shared_ptr<KLJudgeShareBackImageView> backgroundImageView;
    std::shared_ptr<UILabel> fromLabel;
    std::shared_ptr<UIImageView> fromAvatar;
    std::shared_ptr<UIImageView> senderBackground;
    std::shared_ptr<UILabel> contentLabel;
    std::shared_ptr<UILabel> toLabel;
    UIViewRef toAvatarBgCircleView;
    std::shared_ptr<UIImageView> toAvatar;
    UIViewRef shareContent;
    UIViewRef fromBackgroundView;
    UIViewRef toBackgroundView;

private:
    void buildCard();
    void fill();

    std::optional<Json> judement_;
    long role_ = 0;
    std::shared_ptr<SNSShareObject> lastShare_;
};
