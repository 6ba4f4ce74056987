#pragma once
// The chat's input bar (the last object of the nib "KLChatInputToolbar"): the growing text
// view (1-3 lines, return key "Send", placeholder "说点什么呢"), the emoji button, and the
// location and send buttons sharing one place: the send button shows only in the send state.
// The bar decides nothing about sending; it tells its delegate of the three buttons.
//
// Deleting from the emoji keyboard removes the last composed character: a whole emoji (the
// list's two-unit ones and any other), never half of a surrogate pair.

#include <memory>
#include <string>

#include "chat/cells/ChatUtils.h"
#include "platform/uikit/view/UIView.h"

class GrowingTextView;
class KLChatInputToolbar;
class UIButton;
class ZBEmojiView;

class KLChatInputToolbarDelegate {
public:
    virtual ~KLChatInputToolbarDelegate() = default;
    virtual void chatInputToolbarDidPressEmojiButton(const std::shared_ptr<KLChatInputToolbar>& bar,
                                                     const std::shared_ptr<UIButton>& button) {
        (void)bar, (void)button;
    }
    virtual void chatInputToolbarDidPressLocationButton(const std::shared_ptr<KLChatInputToolbar>& bar,
                                                        const std::shared_ptr<UIButton>& button) {
        (void)bar, (void)button;
    }
    virtual void chatInputToolbarDidPressSendButton(const std::shared_ptr<KLChatInputToolbar>& bar,
                                                    const std::shared_ptr<UIButton>& button) {
        (void)bar, (void)button;
    }
};

class KLChatInputToolbar : public UIView {
public:
    static constexpr const char* kNibName = "KLChatInputToolbar";
    static constexpr CGFloat kHeight = 50;
    static constexpr const char* kEmojiImage = "icon_im_emoji";
    static constexpr const char* kLocationImage = "icon_im_sendlocation";
    static constexpr const char* kPlaceholder = "说点什么呢";
    static constexpr const char* kSendTitle = "发送";
    static constexpr CGFloat kSendFontSize = 13;
    // Every picture the bar shows as it is built.
    static constexpr const char* kImages[] = {kEmojiImage, kLocationImage, ChatUtils::kMsgSendImage,
                                              ChatUtils::kMsgSendPressedImage};

    // The bar as its nib makes it (set up, location state).
    static std::shared_ptr<KLChatInputToolbar> loadFromNib();
    void awakeFromNib() override;

    std::shared_ptr<KLChatInputToolbarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLChatInputToolbarDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<GrowingTextView>& chatTextView() const { return chatTextView_; }
    const std::shared_ptr<UIButton>& locationBtn() const { return locationBtn_; }
    const std::shared_ptr<UIButton>& emojiBtn() const { return emojiBtn_; }
    const std::shared_ptr<UIButton>& sendBtn() const { return sendBtn_; }

    std::string textInput() const;
    void setTextInput(const std::string& text);
    bool hasInputText() const { return !textInput().empty(); }
    void clearText();
    bool isInputFirstResponder() const;
    void resignInputFirstResponder();
    void triggerEmojiSelected(const std::string& emoji);
    void triggerEmojiDeletedByEmojiView(const std::shared_ptr<ZBEmojiView>& emojiView);
    void readyToSendMessage();
    void enterSendState();
    void exitSendState();
    bool isInSendState() const;

    void emojiBtnPressed(std::shared_ptr<UIButton> button);
    void locationButtonPressed(std::shared_ptr<UIButton> button);
    void sendBtnPressed(std::shared_ptr<UIButton> button);

    // The text less its last composed character (a whole emoji or surrogate pair).
    static std::string withoutLastCharacter(const std::string& text);

    void layoutSubviews() override;

private:
    void build();

    std::weak_ptr<KLChatInputToolbarDelegate> delegate_;
    std::shared_ptr<GrowingTextView> chatTextView_;
    std::shared_ptr<UIButton> locationBtn_;
    std::shared_ptr<UIButton> emojiBtn_;
    std::shared_ptr<UIButton> sendBtn_;
};
