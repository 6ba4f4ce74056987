#pragma once
// An older, simpler segmented screen: a row of title buttons with an orange indicator over a
// sideways paged scroll view whose pages the subclass fills. A title can carry a red dot,
// cleared when its page is selected. The titles sit in a 45-point row at the top of the
// content view or, in navigation-bar mode, in the navigation item as its title view (75
// points per title).
//
// Subclasses override buttonClicked and scrollViewDidEndDecelerating, call the base first and
// then read currentPage. The delegate hears of a new page after currentPage changed for a tap,
// before it changes for a swipe.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/scroll/UIScrollView.h"
#include "ui/screens/KLBaseController.h"

class KLSegmentBtn;
class KLSegmentScrollView;
class KLSegmentedViewController;

class KLSegmentedDelegate {
public:
    virtual ~KLSegmentedDelegate() = default;
    virtual void pageDidChanged(const std::shared_ptr<KLSegmentedViewController>& controller) { (void)controller; }
};

class KLSegmentedViewController : public KLBaseController, public UIScrollViewDelegate {
public:
    static constexpr long kTitleButtonTag = 6747;
    static constexpr CGFloat kTitleRowHeight = 45;
    static constexpr CGFloat kNavigationTitleWidth = 75;

    void initWithTitleSegmentedTitlesAndCustomIndex(const std::string& title, const std::vector<std::string>& titles,
                                                    long customIndex);

    void viewDidLoad() override;
    void loadMainViewWithTitle(const std::string& title, const std::vector<std::string>& titles);
    void loadTopBarWithTitles(const std::vector<std::string>& titles);

    virtual void buttonClicked(const std::shared_ptr<KLSegmentBtn>& button);
    void reloadTiltleWithTitle(const std::string& title, long index);
    std::shared_ptr<KLSegmentBtn> getBtnWithIndex(long index) const;
    void showRedDotWithIndex(long index);

    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

    long currentPage() const { return currentPage_; }
    void setCurrentPage(long page) { currentPage_ = page; }
    bool isAnimation() const { return isAnimation_; }
    void setIsAnimation(bool on) { isAnimation_ = on; }
    bool isNavBar() const { return isNavBar_; }
    void setIsNavBar(bool on) { isNavBar_ = on; }
    const std::vector<std::string>& titleArray() const { return titleArray_; }
    void setTitleArray(const std::vector<std::string>& titles) { titleArray_ = titles; }
    const std::string& selfTitle() const { return selfTitle_; }
    void setSelfTitle(const std::string& title) { selfTitle_ = title; }
    const std::shared_ptr<KLSegmentScrollView>& mainScrollerView() const { return mainScrollerView_; }
    std::shared_ptr<KLSegmentedDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSegmentedDelegate>& delegate) { delegate_ = delegate; }
    const UIViewRef& line() const { return line_; }
    const UIViewRef& titleView() const { return titleView_; }
    CGFloat segmentVeiwWith() const { return segmentVeiwWith_; }

private:
    void selectOnly(long index);

    UIViewRef line_;
    long titleNum_ = 0;
    std::string selfTitle_;
    UIViewRef titleView_;
    CGFloat segmentVeiwWith_ = 0;
    bool isAnimation_ = false;
    bool isNavBar_ = false;
    std::shared_ptr<KLSegmentScrollView> mainScrollerView_;
    std::vector<std::string> titleArray_;
    long currentPage_ = 0;
    std::weak_ptr<KLSegmentedDelegate> delegate_;
};
