#pragma once
// The collapsible panel order screens lay over the top of their content: a notice (the order's
// message, its phone numbers blue and underlined, with a rule button when it has a "url"), the
// order's voice note and an ad image, stacked in that order on a white strip with a fold tab
// under it. The opener sets message ({"content", "url"?}), voiceMsg ({"url",
// "duration_seconds"}) and ads ({"image_url", "ad_url"?}) before the view loads, adds the view,
// makes the panel a child and brings it to the front; sections without their key are left out,
// and with none the panel draws nothing and makes no tab. Touches pass through wherever the
// panel's subviews do not take them; folding slides the strip up out of the clipped view over
// 0.25 s and leaves the panel's frame as it is.
//
// A tap on the notice dials (through the call chooser) the phone number under the finger, else
// the text's only number, else nothing. The voice bubble plays or stops the note; one flag for
// every panel of the process says a note is playing, cleared when playback ends, is stopped or
// its recording cannot be had. Leaving the screen stops playback.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "ui/screens/KLBaseController.h"

class UIButton;
class UIImageView;
class UILabel;
class UITapGestureRecognizer;
class KLVoiceRecordView;

class KLFloatingAdsController : public KLBaseController {
public:
    static constexpr double kFoldDuration = 0.25;

    KLFloatingAdsController();

    void setMessage(const Json& message);
    void setVoiceMsg(const Json& voiceMsg);
    void setAds(const Json& ads);
    const Json& message() const { return *message_; }
    const Json& voiceMsg() const { return *voiceMsg_; }
    const Json& ads() const { return *ads_; }

    bool collasped() const { return collasped_; }
    void setCollasped(bool collasped);
    void changeCollasped();

    // The shared flag: a note started from a panel is playing.
    static bool voicePlaying();
    static void setVoicePlaying(bool playing);

    void tapOnText(const std::shared_ptr<UITapGestureRecognizer>& tap);
    // The number a tap at this point of the notice dials (nullopt: none).
    std::optional<std::string> numberAtPoint(CGPoint pointInLabel) const;
    void viewLink();
    void touchVoiceRecord();
    void tapOnAds();

    const UIViewRef& container() const { return container_; }
    const std::shared_ptr<UIButton>& collaspedButton() const { return collaspedButton_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<UIButton>& linkButton() const { return linkButton_; }
    const std::shared_ptr<KLVoiceRecordView>& voiceRecordView() const { return voiceRecordView_; }
    const std::shared_ptr<UIImageView>& adImageView() const { return adImageView_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    CGFloat addNoticeRow(CGFloat y, CGFloat width);
    CGFloat addVoiceRow(CGFloat y, CGFloat width);
    CGFloat addAdRow(CGFloat y, CGFloat width);
    void openLink(const std::string& address);

    std::shared_ptr<Json> message_;
    std::shared_ptr<Json> voiceMsg_;
    std::shared_ptr<Json> ads_;
    UIViewRef container_;
    std::shared_ptr<UIButton> collaspedButton_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UIButton> linkButton_;
    std::shared_ptr<KLVoiceRecordView> voiceRecordView_;
    std::shared_ptr<UIImageView> adImageView_;
    bool collasped_ = false;
};
