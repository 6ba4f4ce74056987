#pragma once
// The screen on which a passenger (booking) or a driver (route) writes the message that goes
// with a booking or a route: a text of at most 50 characters, the server's preset phrases as
// chips (a tap appends one, joined by "；"), and a voice note. Presented modally in a
// navigation controller: "取消" reports nothing, "提交" reports the text, the voice note (data
// and/or address) and its length to the delegate, and closes.
//
// "提交" is enabled when a voice note and a valid text are held, or a voice note while no text
// was handed in, or a valid text while no voice note was handed in. A valid text is not blank
// and at most 50 UTF-16 units long; an empty text also counts when one was handed in and may
// be erased (canNotErase off).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "booking/KLMessagesView.h"
#include "platform/foundation/values/NSData.h"
#include "platform/uikit/text/UITextView.h"
#include "shell/links/KLMessageEditorLink.h"
#include "ui/media/KLVoiceMsgController.h"
#include "ui/screens/KLBaseController.h"

class KLTextInputView;
class KLVoiceMsgButton;
class KLBarButtonItem;

inline constexpr const char* kRouteBaseCommentListPath = "/Route/getRouteBaseCommentList";
inline constexpr const char* kTakeAWordListPath = "/BookingPassenger/getTakeAWordList";

class KLLeaveMessageController : public KLBaseController,
                                 public KLMessagesViewDelegate,
                                 public KLVoiceMsgControllerDelegate,
                                 public UITextViewDelegate {
public:
    static constexpr std::int64_t kMaxTextLength = 50;

    void initWithRideTypeAsDriver(std::int64_t type, bool asDriver);
    void setMsg(const std::string& msg) { msg_ = msg; }
    // Data and address exclude each other: setting one clears the other.
    void setVoiceDuration(const std::optional<NSData>& voice, double duration);
    void setVoiceURLDuration(const std::optional<std::string>& url, double duration);
    void setNeedGetURL(bool on) { needGetURL_ = on; }
    void setCanNotErase(bool on) { canNotErase_ = on; }
    std::shared_ptr<KLMessageDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLMessageDelegate>& delegate) { delegate_ = delegate; }

    // The passenger's phrase kind: 2 intercity, 3 tourism, 0 otherwise.
    static std::int64_t messageTypeWithRideType(std::int64_t rideType);

    void viewDidLoad() override;
    void back();
    void commit();
    void touchLeaveMsg();
    void fetchMsgsListAsDriver();
    void fetchMsgsListAsPassenger();
    bool checkCommitEnable();

    void textViewDidChange(const UITextViewRef& textView) override;
    void messageViewDidAddMsg(const std::shared_ptr<KLMessagesView>& view, const std::string& msg) override;
    void voiceMsgSettedWithDataDurationURL(const std::optional<NSData>& data, double duration,
                                           const std::shared_ptr<NSURL>& url) override;
    void voiceMsgNeedSetToPersonal(bool needSet) override { needSetPersonal_ = needSet; }

    const std::shared_ptr<KLTextInputView>& inputText() const { return inputText_; }
    const KLMessagesViewRef& messagesView() const { return messagesView_; }
    const std::shared_ptr<KLVoiceMsgButton>& voiceRow() const { return toLeaveMsg_; }
    const std::shared_ptr<KLBarButtonItem>& commitItem() const { return commitItem_; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    void loadNavigation();
    void loadMainView();
    void receivePhrases(const std::optional<Json>& reply);
    void close();

    std::shared_ptr<KLTextInputView> inputText_;
    KLMessagesViewRef messagesView_;
    std::shared_ptr<KLVoiceMsgButton> toLeaveMsg_;
    std::shared_ptr<KLBarButtonItem> commitItem_;
    std::int64_t type_ = 0;
    bool isDriverMessages_ = false;
    std::vector<std::string> messages_;
    std::optional<NSData> voiceData_;
    std::optional<std::string> url_;
    double duration_ = 0;
    bool needSetPersonal_ = false;
    bool isTextInited_ = false;
    bool isVoiceInited_ = false;
    std::string msg_;
    bool needGetURL_ = false;
    bool canNotErase_ = false;
    std::weak_ptr<KLMessageDelegate> delegate_;
};
using KLLeaveMessageControllerRef = std::shared_ptr<KLLeaveMessageController>;
