#pragma once
// Content views shown one at a time under a strip of overlapping tabs, like a browser's: the
// selected tab is in front, white with an orange title, and the thin line along the strip's
// bottom stops at its edges so that it opens onto its content. A tap on a tab shows its
// content and tells the delegate (also when it was selected already). Tabs are 98 x 33, 80
// apart (so they overlap by 18), starting 12 points left of the view's edge.
//
// An index without a tab highlights nothing and leaves the content area as it was; removing a
// tab keeps the selected index. An index to remove that has no tab changes nothing.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class UIImageView;
class UITapGestureRecognizer;

class KLBrowserTabViewDelegate {
public:
    virtual ~KLBrowserTabViewDelegate() = default;
    virtual void tabChanged(long selectedIndex) { (void)selectedIndex; }
};

class KLBrowserTabView : public UIView {
public:
    static constexpr CGFloat kTabWidth = 98;
    static constexpr CGFloat kTabHeight = 33;
    static constexpr CGFloat kTabStep = 80;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    void addTabViewWithTitle(const UIViewRef& view, const std::string& title);
    void removeTabAtIndex(std::size_t index);
    std::size_t selectedIndex() const { return selectedIndex_; }
    // Stores, reloads, then tells the delegate.
    void setSelectedIndex(std::size_t index);
    // The action of every tab.
    void tabTouchedEvent(std::shared_ptr<UITapGestureRecognizer> recognizer);

    std::shared_ptr<KLBrowserTabViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLBrowserTabViewDelegate>& delegate) { delegate_ = delegate; }
    const UIViewRef& tabBar() const { return tabBar_; }
    const UIViewRef& backgroundView() const { return backgroundView_; }
    const UIViewRef& lineLeft() const { return lineLeft_; }
    const UIViewRef& lineRight() const { return lineRight_; }
    const std::vector<UIViewRef>& contentViews() const { return contentViews_; }
    const std::vector<std::string>& contentTitles() const { return contentTitles_; }
    // The tab views in the strip, by index (nullptr for none).
    std::shared_ptr<UIImageView> tabAtIndex(std::size_t index) const;

private:
    void build();
    void reload();

    std::vector<UIViewRef> contentViews_;
    std::vector<std::string> contentTitles_;
    std::size_t selectedIndex_ = 0;
    UIViewRef tabBar_;
    UIViewRef backgroundView_;
    UIViewRef lineLeft_;
    UIViewRef lineRight_;
    std::weak_ptr<KLBrowserTabViewDelegate> delegate_;
};
