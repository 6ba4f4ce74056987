#pragma once
// The bottom of the private chat: the input bar and the panels that take the keyboard's place.
// It owns the emoji panel (made when first shown, released when hidden), the flag that tells
// the keyboard-hide handler the keyboard leaves for that panel, the table's content inset as
// the screen drew it (every later change keeps its top, left and right), and the last text
// within the input limit (2000 GB18030 bytes; 2001 loses its last character, more is undone;
// marked text waits). The bar moves with the keyboard and the panel, and the fate ball above
// it follows; the table's bottom inset follows the bar, and the list scrolls to its end.
// Once per app version, 0.5 s after the bar is added, a tip above its location button says
// "点击可以发送位置哦". The tip floats over the window, so it goes when the screen is left by any
// road (the back arrow, the system back, a tab switch), and it never shows on a screen leaving.
//
// Of the screen it asks: its content view, bottom bar, table, input bar and fate ball, to
// scroll to the bottom, and to be the delegate of the input bar, its text view and the emoji
// panel.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIGeometry.h"

class GrowingTextView;
class KLPopoverView;
class NSNotification;
class SPrivateChatViewController;
class ZBEmojiView;

class ChatInputPanels : public NSObject {
public:
    using Screen = std::shared_ptr<SPrivateChatViewController>;

    const std::shared_ptr<ZBEmojiView>& emojiView() const { return emojiView_; }
    const std::string& lastAcceptedText() const { return lastAcceptedText_; }
    const UIEdgeInsets& tableInset() const { return tableInset_; }
    void setTableInset(const UIEdgeInsets& inset) { tableInset_ = inset; }

    // 20 points while the status bar is the in-call one (40 points high), else 0.
    static CGFloat statusBarExtra();

    // The screen's new input bar over its bottom bar (40 points higher under the in-call
    // status bar), the screen its delegate and its text view's; a dividing line along the
    // bottom bar's top. Then the version tip.
    void placeInputBar(const Screen& screen);

    void keyboardWillShow(const Screen& screen, const std::shared_ptr<NSNotification>& notification);
    void keyboardWillHide(const Screen& screen, const std::shared_ptr<NSNotification>& notification);
    void showEmoji(const Screen& screen);
    void hideEmoji(const Screen& screen, bool animated);
    // The emoji button: the panel goes (and the keyboard comes) or the panel comes.
    void toggleEmoji(const Screen& screen);

    // The input limit on every change of the text.
    void textDidChange(const Screen& screen, const std::shared_ptr<GrowingTextView>& view);
    // The text view grows or shrinks: the bar keeps its bottom.
    void textWillChangeHeight(const Screen& screen, const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                              CGFloat newHeight);

    // The screen is leaving: the version tip, shown or due, goes.
    void dismissVersionTip();
    const std::weak_ptr<KLPopoverView>& versionTip() const { return versionTip_; }

private:
    void showVersionTip(const Screen& screen);
    void moveInputBarTo(const Screen& screen, CGFloat y, double duration);
    void setTableBottomInset(const Screen& screen, CGFloat bottom);

    std::shared_ptr<ZBEmojiView> emojiView_;
    std::weak_ptr<KLPopoverView> versionTip_;
    UIEdgeInsets tableInset_{};
    bool otherPanelShown_ = false;
    std::string lastAcceptedText_;
};
