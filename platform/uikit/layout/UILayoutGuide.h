#pragma once
// A rectangle that takes part in constraints like a view but draws nothing and takes no
// touches. A guide belongs to one view (UIView::addLayoutGuide) and lives in its coordinates.
//
// A free guide is placed by the constraints that mention it. A guide anchored to the top or
// bottom edge of its view spans the view's width and is `length` high there: the top and
// bottom layout guides of a controller (the bars' heights) are such guides, and constraints
// read as `view.top == topGuide.bottom + 10`. Changing the length is a cheap update.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/uikit/view/UIView.h"

namespace platform::layout {
class Engine;
struct ItemRecord;
}  // namespace platform::layout

class UILayoutGuide : public NSObject {
public:
    UILayoutGuide();
    ~UILayoutGuide() override;

    // The view the guide belongs to, or nullptr.
    UIViewRef owningView() const { return owningView_.lock(); }

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(const std::string& identifier) { identifier_ = identifier; }

    // Where the last layout pass put it, in the owning view's coordinates.
    CGRect layoutFrame() const { return layoutFrame_; }

    // UIRectEdgeNone (free, the default), UIRectEdgeTop or UIRectEdgeBottom; other values
    // count as none.
    UIRectEdge anchoredEdge() const { return anchoredEdge_; }
    void setAnchoredEdge(UIRectEdge edge);
    // The height of an anchored guide (0 by default; negative values count as 0).
    CGFloat length() const { return length_; }
    void setLength(CGFloat length);

private:
    friend class UIView;
    friend class platform::layout::Engine;

    std::weak_ptr<UIView> owningView_;
    std::string identifier_;
    CGRect layoutFrame_ = CGRectZero;
    UIRectEdge anchoredEdge_ = UIRectEdgeNone;
    CGFloat length_ = 0;
    // The engine the guide takes part in (not a fitting pass) and its entry there.
    platform::layout::Engine* engine_ = nullptr;
    platform::layout::ItemRecord* record_ = nullptr;
};
