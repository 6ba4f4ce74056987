#pragma once
// The hold-to-talk panel: a round microphone button to hold while speaking (up to 60 s); the
// finger dragged off the button shows the cancel hint, lifted outside it cancels. It drives
// the shared voice-note manager and tells its delegate when a recording starts and ends.

#include <memory>
#include <optional>

#include "platform/foundation/values/NSData.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIView.h"

class KLVoiceInputViewDelegate {
public:
    virtual ~KLVoiceInputViewDelegate() = default;
    virtual void voiceInputTouchedDown() {}
    // The note's AMR data (none when cancelled, too short or failed), its seconds, and whether
    // there is a note.
    virtual void voiceRecordFinishedWithData(const std::optional<NSData>& data, double duration, bool success) {
        (void)data, (void)duration, (void)success;
    }
};

class KLVoiceInputView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;

    std::shared_ptr<KLVoiceInputViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLVoiceInputViewDelegate>& delegate) { delegate_ = delegate; }

    // Resets the panel, then passes the result on.
    void finishWithData(const std::optional<NSData>& data, double duration, bool success);
    void reloadToInit();

    const std::shared_ptr<UILabel>& upTextLabel() const { return upTextLabel_; }
    const std::shared_ptr<UIButton>& startButton() const { return startButton_; }
    const std::shared_ptr<UILabel>& downTextLabel() const { return downTextLabel_; }

private:
    void touchDown();
    void touchUpInside();
    void touchUpOutside();
    void dragExit();
    void dragEnter();

    std::shared_ptr<UILabel> upTextLabel_;
    std::shared_ptr<UIButton> startButton_;
    std::shared_ptr<UILabel> downTextLabel_;
    std::weak_ptr<KLVoiceInputViewDelegate> delegate_;
};
using KLVoiceInputViewRef = std::shared_ptr<KLVoiceInputView>;
