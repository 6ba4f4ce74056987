#pragma once
// The fate ball of a chat opened from an order: a small ball in the chat's lower right corner.
// The first chat of a ride plays the ten-frame animation three times (1 s each) and turns
// static, then translucent after 6 s; a ride whose ball was tapped before ("clickedFateBall_"
// + ride id in user defaults, for good) starts static with its score and turns translucent
// after 3 s. A tap marks the ride, writes the score ("%.0i分": a score of 0 shows "分"), shows
// the ball opaque and opens the pop-up with the ride's match page; closing the pop-up turns
// the ball translucent again 2 s later. One manager for the process.

#include <cstdint>
#include <memory>
#include <string>

#include "chat/screen/KLFateBallAlertView.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class UIButton;
class UIImageView;
class UILabel;
class UIView;

inline constexpr const char* kClickedFateBallKeyPrefix = "clickedFateBall_";

class KLFateBallManager : public NSObject, public KLFateBallAlertViewDelegate {
public:
    // The shared manager with the four values stored.
    static std::shared_ptr<KLFateBallManager> initWithSuperViewRideIdFate_urlFate_score(
        const std::shared_ptr<UIView>& superView, const std::string& rideId, const std::string& fateUrl,
        std::int32_t fateScore);

    // A new ball on the super view, its top left corner at the point.
    void addFateBallViewWithCGPoint(CGPoint point);
    void showFateScoreLable();
    void changeGifImage(bool translucent);
    void chickGifBtn();
    void closeFateBallAlertView() override;

    const std::string& fate_url() const { return fateUrl_; }
    std::int32_t fate_score() const { return fateScore_; }
    const std::string& rideId() const { return rideId_; }
    const std::shared_ptr<UIImageView>& gifImageView() const { return gifImageView_; }
    const std::shared_ptr<UIView>& superView() const { return superView_; }
    // The score label once shown, else nullptr.
    const std::shared_ptr<UILabel>& scoreLabel() const { return scoreLabel_; }
    // The pop-up of the last tap, else nullptr.
    const std::shared_ptr<KLFateBallAlertView>& alertView() const { return alertView_; }

    // Whether the ride's ball was tapped before.
    static bool rideWasClicked(const std::string& rideId);

private:
    std::string fateUrl_;
    std::int32_t fateScore_ = 0;
    std::string rideId_;
    std::shared_ptr<UIImageView> gifImageView_;
    std::shared_ptr<UIView> superView_;
    std::shared_ptr<UILabel> scoreLabel_;
    std::shared_ptr<UIButton> ballButton_;
    std::shared_ptr<KLFateBallAlertView> alertView_;
};
