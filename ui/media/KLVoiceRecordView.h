#pragma once
// The voice bubble: a button whose width grows with the note's length, blinking while a note is
// recorded and stepping a three-step wave icon while one plays. Small (lists and cards) or
// large (the voice-note screen). Owners size it from sizeThatFits and add their own tap action.

#include <memory>

#include "platform/foundation/runloop/NSTimer.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

class KLVoiceRecordView : public UIButton {
public:
    enum Style : long { Small = 0, Large = 1 };

    // The small style; initWithStyle picks one.
    void initWithFrame(const CGRect& frame) override;
    void initWithStyle(long style);
    ~KLVoiceRecordView() override;

    void setRecordDuration(double seconds);
    void showRecordingBlink();
    void stopRecordingBlink();
    void showPlayingBlink();
    void stopPlayingBlink();
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

    long style() const { return style_; }
    double widthWithDuration() const { return widthWithDuration_; }
    long playWifiIndex() const { return playWifiIndex_; }
    const std::shared_ptr<UIImageView>& icon() const { return icon_; }
    const std::shared_ptr<UILabel>& durationLabel() const { return durationLabel_; }
    bool hasTimer() const { return timer_ && timer_->isValid(); }

    // The alpha the next blink goes to (one switch for every bubble).
    static CGFloat nextBlinkAlpha();

private:
    struct Metrics;
    const Metrics& metrics() const;
    void stopTimer();
    void blink();
    void stepWave();
    void showWaveStep();

    long style_ = Small;
    std::shared_ptr<UIImageView> icon_;
    std::shared_ptr<UILabel> durationLabel_;
    std::shared_ptr<NSTimer> timer_;
    double widthWithDuration_ = 0;
    long playWifiIndex_ = 3;
};
using KLVoiceRecordViewRef = std::shared_ptr<KLVoiceRecordView>;
