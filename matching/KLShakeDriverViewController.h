#pragma once
// Shake a driver (the initial screen of the storyboard "ShakeDrivers"): the user shakes the
// phone and the server picks a driver who travels the user's way, shown as a card with a
// button to the driver's profile. The server counts the day's shakes: the screen starts from
// the home information's "today_shake_times" and then follows each reply; with none left a
// shake sends nothing, removes the result area for the rest of the screen's life and shakes
// "今天摇太多了，明儿再来吧！". While a request runs shaking is off (no sound, no rocking, nothing
// sent). A found driver beeps, adds a card and refreshes the home information; none found
// says "此次没有摇到车主,再接再厉" and hides the result area.

#include <cstdint>
#include <memory>

#include "platform/services/media/AudioServices.h"
#include "ui/screens/KLBaseController.h"

class KLShakeResultView;
class ShakeDriverEntityInfo;
class UIImageView;
class UILabel;

class KLShakeDriverViewController : public KLBaseController {
public:
    static constexpr const char* kStoryboardName = "ShakeDrivers";
    static constexpr std::int64_t kDriversCountCap = 500;
    static constexpr double kLabelShakeDelay = 0.5;

    ~KLShakeDriverViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool canBecomeFirstResponder() const override { return true; }
    void motionBegan(UIEventSubtype motion, const UIEventRef& event) override;
    void motionEnded(UIEventSubtype motion, const UIEventRef& event) override;
    void motionCancelled(UIEventSubtype, const UIEventRef&) override {}

    void back();
    void checkDriverShakedOut();
    void initShakeConfig();
    void updateLeftTimesLabel(std::int64_t times);
    void animatePhone();
    void shakeLeftTimesLabel();
    void sendShakeDriverRequest();
    void playShakeStartSound();
    void playShakeResultSound();
    // "有%@位车主与您顺路,\n马上摇一摇,看看有什么意外惊喜吧" with the count ("500+" above 500).
    static std::string driversCountText(std::int64_t count);

    bool isShakeEnabled() const { return shakeEnabled_; }
    std::int64_t shakesLeft() const { return shakesLeft_; }
    const std::shared_ptr<ShakeDriverEntityInfo>& lastResult() const { return lastResult_; }
    const std::shared_ptr<UIImageView>& deviceImageView() const { return deviceImageView_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<UILabel>& leftTimesLabel() const { return leftTimesLabel_; }
    const std::shared_ptr<UIImageView>& citySketchBgImageView() const { return citySketch_; }
    // nullptr once removed for good.
    std::shared_ptr<KLShakeResultView> shakeResultView() const { return shakeResultView_.lock(); }

private:
    void buildScene();
    void layoutScene();

    bool shakeEnabled_ = true;
    std::int64_t shakesLeft_ = 0;
    std::shared_ptr<ShakeDriverEntityInfo> lastResult_;
    SystemSoundID shakeSound_ = 0;
    SystemSoundID beepSound_ = 0;
    std::shared_ptr<UIImageView> deviceImageView_;
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UILabel> leftTimesLabel_;
    std::shared_ptr<UIImageView> citySketch_;
    std::weak_ptr<KLShakeResultView> shakeResultView_;
};
