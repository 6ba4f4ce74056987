#pragma once
// A compact reply row (nib "KLPostReplyView"): a round icon, a name, a text and a time, with
// sample texts until a caller fills them; a tap anywhere runs touchedBlock. stackReplyViews
// puts that many rows, 70 pt each, one under the other into a container (tags 100, 101, ...).

#include <functional>
#include <memory>

#include "platform/uikit/view/UIView.h"

class UIImageView;
class UILabel;
class UITapGestureRecognizer;

class KLPostReplyView : public UIView {
public:
    static constexpr const char* kNibName = "KLPostReplyView";
    static constexpr CGFloat kRowHeight = 70;
    static constexpr long kFirstTag = 100;

    void awakeFromNib() override;
    void tapped();

    std::weak_ptr<UIImageView> userIcon;
    std::weak_ptr<UILabel> userName;
    std::weak_ptr<UILabel> replyTextLab;
    std::weak_ptr<UILabel> replyTimeLab;
    std::function<void()> touchedBlock;

    // The detail screen's setReplyViewWithRepliesCount:withSuperView:.
    static void stackReplyViews(long count, const UIViewRef& container);

private:
    std::shared_ptr<UITapGestureRecognizer> tap_;
};
