/*
 * Builds a paged emoji keyboard and hands each tap to a weakly held delegate, as either the chosen
 * emoji or a delete. Setting a list only clears the old views and counts the pages; the views come
 * with the next layout pass that has a usable size. That pass builds the first page at once and
 * leaves the others to a delayed block, which spreads the cost of making the buttons. Taps find
 * their emoji through the button's tag, an index into the current list, while the scroll view and
 * the page control keep each other's position in step.
 */
#include "chat/screen/ZBEmojiView.h"

#include <algorithm>

#include "chat/cells/ChatUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/screens/SSwitchEntranceController.h"

KELO_CLASS(ZBEmojiView) {}

namespace {

// The grid has 7 × 3 = 21 cells and the last one is the delete key, so kEmojiPerPage has to be 20:
// a larger value would leave emoji out, a smaller one would show some twice.
constexpr int kEmojiColumns = 7;
constexpr int kEmojiRows = 3;
constexpr double kRestOfPagesDelay = 0.5;

}  // namespace

void ZBEmojiView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithRed(253 / 255.0, 253 / 255.0, 253 / 255.0, 1));
    setEmojiList(ChatUtils::getEmojiArray());
}

// Starts over for a new list. The page count rounds up: at 20 a page, 41 emoji give (41 + 19) / 20
// = 3 pages, and an empty list gives 0.
void ZBEmojiView::setEmojiList(std::vector<std::string> list) {
    emojiList_ = std::move(list);
    pages_ = static_cast<int>((emojiList_.size() + kEmojiPerPage - 1) / kEmojiPerPage);
    allLoaded_ = false;
    built_ = false;
    const auto previous = subviews();  // a copy: removing changes the list
    for (const auto& subview : previous) subview->removeFromSuperview();
    emojiScrollView_.reset();
    pageControl_.reset();
    // Both vectors are sized to the page count here because buildPage and buttonsOfPage index them
    // after checking the page against pages_ alone.
    pageBuilt_.assign(static_cast<std::size_t>(pages_), false);
    pageButtons_.assign(static_cast<std::size_t>(pages_), {});
    setNeedsLayout();
}

bool ZBEmojiView::stringIsEmoji(const std::string& text) const {
    return std::find(emojiList_.begin(), emojiList_.end(), text) != emojiList_.end();
}

void ZBEmojiView::layoutSubviews() {
    UIView::layoutSubviews();
    if (built_) return;
    const CGSize size = bounds().size;
    // Returns before built_ is set, so a view laid out without room for the grid is tried again at
    // its next layout.
    if (size.width <= 0 || size.height <= kPageControlHeight) return;
    built_ = true;

    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 0, size.width, 0.5));
    line->setBackgroundColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1));
    addSubview(line);

    emojiScrollView_ = alloc<UIScrollView>();
    emojiScrollView_->initWithFrame(CGRectMake(0, 0, size.width, size.height - kPageControlHeight));
    emojiScrollView_->setPagingEnabled(true);
    emojiScrollView_->setContentSize(CGSizeMake(size.width * pages_, size.height - kPageControlHeight));
    emojiScrollView_->setShowsHorizontalScrollIndicator(false);
    emojiScrollView_->setBackgroundColor(UIColor::clearColor());
    emojiScrollView_->setDelegate(self<ZBEmojiView>());
    addSubview(emojiScrollView_);
    if (pages_ > 0) buildPage(0);

    pageControl_ = alloc<UIPageControl>();
    pageControl_->initWithFrame(CGRectMake(0, size.height - kPageControlHeight, size.width, kPageControlHeight));
    pageControl_->setNumberOfPages(pages_);
    pageControl_->setPageIndicatorTintColor(UIColor::colorWithWhite(0.6, 1));
    pageControl_->setCurrentPageIndicatorTintColor(UIColor::colorWithWhite(0.4, 1));
    pageControl_->setBackgroundColor(UIColor::clearColor());
    pageControl_->addTarget(self<ZBEmojiView>(), SEL("pageControlAction:", &ZBEmojiView::pageControlAction),
                            UIControlEventValueChanged);
    addSubview(pageControl_);

    if (!allLoaded_) {
        // The block holds the view weakly: a panel released within the delay is not kept alive,
        // and the block then does nothing. It starts at page 1, as page 0 is already there.
        std::weak_ptr<ZBEmojiView> weak = self<ZBEmojiView>();
        SSwitchEntranceController::setDelayPerformBlock(
            [weak] {
                auto me = weak.lock();
                if (!me) return;
                for (int page = 1; page < me->pages_; ++page) me->buildPage(page);
            },
            kRestOfPagesDelay);
        // Marks the other pages as scheduled, not as built; pageBuilt_ tells which exist.
        allLoaded_ = true;
    }
}

// Fills one page, at most once per list. It needs emojiScrollView_ to exist, since the buttons are
// added to it.
void ZBEmojiView::buildPage(int page) {
    if (page < 0 || page >= pages_ || pageBuilt_[static_cast<std::size_t>(page)]) return;
    pageBuilt_[static_cast<std::size_t>(page)] = true;
    const CGSize size = bounds().size;
    const CGFloat cellWidth = size.width / kEmojiColumns;
    const CGFloat cellHeight = (size.height - kPageControlHeight) / kEmojiRows;
    const CGFloat pageX = size.width * page;
    auto target = self<ZBEmojiView>();
    auto& buttons = pageButtons_[static_cast<std::size_t>(page)];
    for (int row = 0; row < kEmojiRows; ++row) {
        for (int column = 0; column < kEmojiColumns; ++column) {
            const CGRect cell = CGRectMake(pageX + column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            const bool deleteKey = row == kEmojiRows - 1 && column == kEmojiColumns - 1;
            // Page 1, row 2, column 3 at 20 a page gives 20 + 14 + 3 = 37.
            const std::size_t index = static_cast<std::size_t>(page) * kEmojiPerPage + row * kEmojiColumns + column;
            // A short last page leaves its spare cells empty but still gets its delete key in the
            // bottom right corner.
            if (!deleteKey && index >= emojiList_.size()) continue;
            auto button = UIButton::buttonWithType(UIButtonTypeCustom);
            button->setFrame(cell);
            button->setBackgroundColor(UIColor::clearColor());
            if (deleteKey) {
                button->setImage(UIImage::imageNamed("icon_face_del"), UIControlStateNormal);
                button->setImage(UIImage::imageNamed("icon_face_del_press"), UIControlStateHighlighted);
                button->setTag(kDeleteTag);
                button->setAccessibilityLabel("删除");
            } else {
                button->setTitle(emojiList_[index], UIControlStateNormal);
                button->titleLabel()->setFont(UIFont::fontWithName("AppleColorEmoji", 29));
                button->setTag(static_cast<long>(index));
            }
            button->addTarget(target, SEL("selectedAction:", &ZBEmojiView::selectedAction), UIControlEventTouchUpInside);
            emojiScrollView_->addSubview(button);
            buttons.push_back(button);
        }
    }
}

// Empty for a page out of range or not built yet.
std::vector<std::shared_ptr<UIButton>> ZBEmojiView::buttonsOfPage(int page) const {
    if (page < 0 || page >= pages_) return {};
    return pageButtons_[static_cast<std::size_t>(page)];
}

void ZBEmojiView::selectedAction(std::shared_ptr<UIButton> button) {
    if (!button) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // Checked before the tag is read as an index, so kDeleteTag must never equal an emoji's
    // position.
    if (button->tag() == kDeleteTag) {
        delegate->deleteEmojiInEmojiView(self<ZBEmojiView>());
        return;
    }
    const long index = button->tag();
    if (index >= 0 && static_cast<std::size_t>(index) < emojiList_.size())
        delegate->emojiViewDidSelectedEmoji(self<ZBEmojiView>(), emojiList_[static_cast<std::size_t>(index)]);
}

void ZBEmojiView::pageControlAction(std::shared_ptr<UIPageControl> control) {
    if (!control || !emojiScrollView_) return;
    emojiScrollView_->setContentOffset(CGPointMake(control->currentPage() * UIScreen::mainScreen()->bounds().size.width, 0), true);
}

void ZBEmojiView::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    if (!pageControl_ || !scrollView) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The cast drops the fraction: offset 640 at width 320 gives page 2, and 600 gives 1.
    pageControl_->setCurrentPage(static_cast<long>(scrollView->contentOffset().x / width));
}
