#pragma once
// The emoji keyboard that takes the system keyboard's place in the chat: pages of 20 emoji
// (7 columns by 3 rows, the last cell the delete key, tag 1000) over a paging scroll view, the
// page dots below (37 points). The first page is built on the first layout, the others 0.5 s
// later, once.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIPageControl;
class ZBEmojiView;

class ZBEmojiViewDelegate {
public:
    virtual ~ZBEmojiViewDelegate() = default;
    virtual void emojiViewDidSelectedEmoji(const std::shared_ptr<ZBEmojiView>& view, const std::string& emoji) {
        (void)view, (void)emoji;
    }
    virtual void deleteEmojiInEmojiView(const std::shared_ptr<ZBEmojiView>& view) { (void)view; }
};

class ZBEmojiView : public UIView, public UIScrollViewDelegate {
public:
    static constexpr int kEmojiPerPage = 20;
    static constexpr long kDeleteTag = 1000;
    static constexpr CGFloat kPageControlHeight = 37;
    static constexpr CGFloat kHeight = 180;

    void initWithFrame(const CGRect& frame) override;

    const std::vector<std::string>& emojiList() const { return emojiList_; }
    // Tests give a list of their own; the view then starts again.
    void setEmojiList(std::vector<std::string> list);
    int pages() const { return pages_; }
    bool allLoaded() const { return allLoaded_; }
    const std::shared_ptr<UIScrollView>& emojiScrollView() const { return emojiScrollView_; }
    const std::shared_ptr<UIPageControl>& pageControl() const { return pageControl_; }

    std::shared_ptr<ZBEmojiViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZBEmojiViewDelegate>& delegate) { delegate_ = delegate; }

    bool stringIsEmoji(const std::string& text) const;
    void selectedAction(std::shared_ptr<UIButton> button);
    void pageControlAction(std::shared_ptr<UIPageControl> control);
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

    // The buttons of a built page, delete key last.
    std::vector<std::shared_ptr<UIButton>> buttonsOfPage(int page) const;

    void layoutSubviews() override;

private:
    void buildPage(int page);

    std::vector<std::string> emojiList_;
    int pages_ = 0;
    bool allLoaded_ = false;
    bool built_ = false;
    std::vector<bool> pageBuilt_;
    std::shared_ptr<UIScrollView> emojiScrollView_;
    std::shared_ptr<UIPageControl> pageControl_;
    std::vector<std::vector<std::shared_ptr<UIButton>>> pageButtons_;
    std::weak_ptr<ZBEmojiViewDelegate> delegate_;
};
