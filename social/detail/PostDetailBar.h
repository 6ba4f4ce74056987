#pragma once
// The post detail's bottom bar (KLSendMessageView, 55 points) and how it follows the keyboard.
// The bar is built once, after the first load: collapsed, with the greeting button only on
// another user's post (and told whether the author is a friend), a grey line along its top;
// its buttons send the reply, greet the author and open the keyboard. It owns the table's
// content inset as the screen was built (the saved inset); while the keyboard shows the bar
// sits on it and the table's bottom inset makes room (view height − bar's y − 55 − 210); when it
// goes, the unsent text is dropped, the placeholder is "发布留言" again and the bar returns
// (bottom inset: bar height + 155). Both follow the keyboard's animation, 20 points higher under
// the in-call status bar. A text field that grows moves the bar's top, keeping its bottom.
//
// Of the screen it asks: its view, table and bar, whether the post is the user's, the friend
// check, to scroll to the last reply, and to be the delegate of the bar and its text field.

#include <memory>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIGeometry.h"

class GrowingTextView;
class KLPostDetailController;
class KLSendMessageView;
class NSNotification;

class PostDetailBar : public NSObject {
public:
    using Screen = std::shared_ptr<KLPostDetailController>;

    const UIEdgeInsets& savedInset() const { return savedInset_; }
    void keepInset(const UIEdgeInsets& inset) { savedInset_ = inset; }

    // The bar of the screen, added to its view (the table is framed first).
    static std::shared_ptr<KLSendMessageView> build(const Screen& screen);

    void keyboardWillShow(const Screen& screen, const std::shared_ptr<NSNotification>& notification);
    void keyboardWillHide(const Screen& screen, const std::shared_ptr<NSNotification>& notification);
    void textWillChangeHeight(const Screen& screen, const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                              CGFloat newHeight);

private:
    static CGFloat statusBarExtra();
    void setTableBottomInset(const Screen& screen, CGFloat bottom) const;

    UIEdgeInsets savedInset_{0, 0, 0, 0};
};
