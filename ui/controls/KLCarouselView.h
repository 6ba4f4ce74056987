#pragma once
// A row of web images shown one page at a time: it turns to the next page by itself every 5 s,
// swipes without end in both directions (after the last page comes the first), marks the
// current page with dots (hidden for fewer than two pages) and reports a tap to its delegate
// with the page shown. A drag stops the turning; its end starts it again every 8 s until the
// next reload. Every layout pass reloads: the first page again, the 5-s turning again.
//
// The data source and the delegate are held weakly (the screen that owns the carousel is
// them), and so is the carousel by its turning timer: a carousel that is released stops. A
// negative page count counts as none; a strip without width does not turn.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIView.h"
#include "ui/LoopScrollView.h"

class NSTimer;
class UIImageView;
class UIPageControl;
class KLCarouselView;

class KLCarouselDatasource {
public:
    virtual ~KLCarouselDatasource() = default;
    virtual long numberOfPage(const std::shared_ptr<KLCarouselView>& carousel) = 0;
    // The address of the page's image.
    virtual std::string imageOfCarouselAtIndex(const std::shared_ptr<KLCarouselView>& carousel, long index) = 0;
};

class KLCarouselDelegate {
public:
    virtual ~KLCarouselDelegate() = default;
    virtual void caroselDidSelect(const std::shared_ptr<KLCarouselView>& carousel, long index) {
        (void)carousel, (void)index;
    }
};

class KLCarouselView : public UIView, public UIScrollViewDelegate {
public:
    static constexpr double kTurnInterval = 5;
    static constexpr double kTurnIntervalAfterDrag = 8;

    ~KLCarouselView() override;
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    void reloadData();
    // The timer's action: the next page, animated.
    void scrollNext();
    // The tap's action.
    void tapOn();
    void layoutSubviews() override;

    std::shared_ptr<KLCarouselDatasource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<KLCarouselDatasource>& dataSource) { dataSource_ = dataSource; }
    std::shared_ptr<KLCarouselDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLCarouselDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<LoopScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIPageControl>& pageControl() const { return pageControl_; }
    // The turning timer, or nullptr while none runs.
    const std::shared_ptr<NSTimer>& turningTimer() const { return timer_; }
    // The image views on the strip, in page order.
    std::vector<std::shared_ptr<UIImageView>> pageViews() const;

    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndScrollingAnimation(const UIScrollViewRef& scrollView) override;

private:
    void build();
    void startTimer(double interval);
    void stopTimer();

    std::shared_ptr<LoopScrollView> scrollView_;
    std::shared_ptr<UIPageControl> pageControl_;
    std::vector<std::shared_ptr<UIImageView>> reuse_;
    std::shared_ptr<NSTimer> timer_;
    long pages_ = 0;
    std::weak_ptr<KLCarouselDatasource> dataSource_;
    std::weak_ptr<KLCarouselDelegate> delegate_;
};
