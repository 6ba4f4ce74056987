#pragma once
// The screen on which a user records, replays, replaces or deletes one voice note and hands it
// back to the screen that opened it: as data, or uploaded first (the server gives the note's
// address), optionally offering to make it the user's personal voice.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/NSData.h"
#include "ui/KLAlertView.h"
#include "ui/media/KLVoiceInputView.h"
#include "ui/screens/KLBaseController.h"

class NSURL;
class UIButton;
class KLBarButtonItem;
class KLVoiceRecordView;

// The address the profile editor keeps for a note the user deleted: no note.
inline constexpr const char kVoiceNoteDeletedAddress[] = "_SYS_DELETE";

class KLVoiceMsgControllerDelegate {
public:
    virtual ~KLVoiceMsgControllerDelegate() = default;
    // The note (no data when there is none), its seconds, and its address once uploaded.
    virtual void voiceMsgSettedWithDataDurationURL(const std::optional<NSData>& data, double duration,
                                                   const std::shared_ptr<NSURL>& url) {
        (void)data, (void)duration, (void)url;
    }
    virtual void voiceMsgNeedSetToPersonal(bool needSet) { (void)needSet; }
};

class KLVoiceMsgController : public KLBaseController, public KLVoiceInputViewDelegate, public KLAlertDelegate {
public:
    // No note.
    void init() override;
    void initWithData(const std::optional<NSData>& data, double duration);
    void initWithURL(const std::shared_ptr<NSURL>& url, double duration);

    void setNeedGetURL(bool on) { needGetURL_ = on; }
    void setNeedAskToSetPersonal(bool on) { needAskToSetPersonal_ = on; }
    std::shared_ptr<KLVoiceMsgControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLVoiceMsgControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void reloadWithData(const std::optional<NSData>& data, double duration, const std::shared_ptr<NSURL>& url);

    // The panel's reports.
    void voiceInputTouchedDown() override;
    void voiceRecordFinishedWithData(const std::optional<NSData>& data, double duration, bool success) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // The screen's actions.
    void back();
    void confirm();
    void deleteNote();
    void playOrStop();

    // What it holds and shows.
    bool holdsNote() const;
    const std::optional<NSData>& voiceData() const { return voiceData_; }
    const std::shared_ptr<NSURL>& voiceURL() const { return voiceURL_; }
    double duration() const { return duration_; }
    bool isOriginEmpty() const { return isOriginEmpty_; }
    bool needSetPersonal() const { return needSetPersonal_; }
    const std::shared_ptr<KLVoiceRecordView>& recordedView() const { return recordedView_; }
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<KLVoiceInputView>& voiceInputView() const { return inputView_; }
    const std::shared_ptr<KLBarButtonItem>& confirmItem() const { return confirmItem_; }
    // The one playing switch of every voice-note screen.
    static bool isPlaying();

private:
    void layoutBubble();
    void showDialog(const std::string& content, const std::string& cancel, const std::string& confirm, long tag);
    void commit();
    void uploadFinished(const NSErrorPtr& error, const std::optional<Json>& reply);
    void leave();
    void setConfirmEnabled(bool on);
    bool confirmEnabled() const;

    std::weak_ptr<KLVoiceMsgControllerDelegate> delegate_;
    bool needGetURL_ = false;
    bool needAskToSetPersonal_ = false;
    std::optional<NSData> voiceData_;
    std::shared_ptr<NSURL> voiceURL_;
    double duration_ = 0;
    std::shared_ptr<KLVoiceRecordView> recordedView_;
    std::shared_ptr<UIButton> deleteButton_;
    std::shared_ptr<KLVoiceInputView> inputView_;
    std::shared_ptr<KLBarButtonItem> confirmItem_;
    bool isOriginEmpty_ = true;
    bool preEnable_ = false;
    bool needSetPersonal_ = false;
};
using KLVoiceMsgControllerRef = std::shared_ptr<KLVoiceMsgController>;
