/*
 * Builds a strip of tabs over a content area and keeps both in step with two parallel vectors, one
 * of content views and one of titles. Adding, removing and selecting change that state and then
 * run reload(), which adds or drops tab views until their number matches the contents, restyles
 * them and swaps the content shown. A tab's tag is its index, and it links a tap, a title and a
 * content view. One of the initializers has to run first, because the other methods use the strip
 * without checking that it exists.
 */
#include "ui/controls/KLBrowserTabView.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLBrowserTabView) {}

namespace {

// Tab tags count up from 0, so a negative tag can't be taken for a tab's index.
constexpr long kBrowserTabTitleTag = -1;

std::shared_ptr<UILabel> browserTabTitle(const UIViewRef& tab) {
    return std::dynamic_pointer_cast<UILabel>(tab->viewWithTag(kBrowserTabTitleTag));
}

}  // namespace

void KLBrowserTabView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    build();
}

void KLBrowserTabView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    build();
}

void KLBrowserTabView::build() {
    auto me = self<UIView>();
    tabBar_ = alloc<UIView>();
    tabBar_->initWithFrame(CGRectZero);
    addSubview(tabBar_);
    cb::make(tabBar_, [&](cb::Maker& m) {
        m.top().right().equalTo(me);
        // Only the left edge is shifted, so the strip is 12 wider than the view: 347 for a view
        // 335 wide.
        m.left().equalTo(me).offset(-12);
        m.height().equalTo(kTabHeight);
    });
    const UIColorRef lineColour = KLPalette::rgb(221, 221, 221, 0.5);
    // The lines get their constraints in reload(), once there is a selected tab for them to end
    // at.
    for (UIViewRef* line : {&lineLeft_, &lineRight_}) {
        *line = alloc<UIView>();
        (*line)->initWithFrame(CGRectZero);
        (*line)->setBackgroundColor(lineColour);
        addSubview(*line);
    }
    backgroundView_ = alloc<UIView>();
    backgroundView_->initWithFrame(CGRectZero);
    addSubview(backgroundView_);
    cb::make(backgroundView_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(tabBar_).bottom());
        m.left().right().bottom().equalTo(me);
    });
    contentViews_.clear();
    contentTitles_.clear();
    // Comes last because it runs reload(), which goes through tabBar_. With no contents yet it
    // creates no tab.
    setSelectedIndex(0);
}

// Searches by tag and not by position, because bringing the selected tab to the front changes the
// order of the strip's children.
std::shared_ptr<UIImageView> KLBrowserTabView::tabAtIndex(std::size_t index) const {
    for (const auto& sub : tabBar_->subviews()) {
        if (sub->tag() == static_cast<long>(index)) return std::dynamic_pointer_cast<UIImageView>(sub);
    }
    return nullptr;
}

void KLBrowserTabView::addTabViewWithTitle(const UIViewRef& view, const std::string& title) {
    // A null view is dropped together with its title, which keeps the two vectors the same length.
    if (!view) return;
    contentViews_.push_back(view);
    contentTitles_.push_back(title);
    reload();
}

void KLBrowserTabView::removeTabAtIndex(std::size_t index) {
    if (index >= contentViews_.size()) return;
    // Both vectors lose the same position, so each title still belongs to its view; the contents
    // after it move down by one index.
    contentViews_.erase(contentViews_.begin() + static_cast<long>(index));
    contentTitles_.erase(contentTitles_.begin() + static_cast<long>(index));
    reload();
}

// The index is stored unchecked. It has to be set before reload(), which reads it, and the
// delegate comes last so that it finds the new tab already in place.
void KLBrowserTabView::setSelectedIndex(std::size_t index) {
    selectedIndex_ = index;
    reload();
    if (auto d = delegate()) d->tabChanged(static_cast<long>(index));
}

void KLBrowserTabView::tabTouchedEvent(std::shared_ptr<UITapGestureRecognizer> recognizer) {
    if (!recognizer || !recognizer->view()) return;
    const long tag = recognizer->view()->tag();
    // A negative tag would turn into a huge index in the cast.
    if (tag >= 0) setSelectedIndex(static_cast<std::size_t>(tag));
}

void KLBrowserTabView::reload() {
    const std::size_t n = contentViews_.size();
    std::size_t k = 0;
    for (const auto& sub : tabBar_->subviews()) k += std::dynamic_pointer_cast<UIImageView>(sub) ? 1 : 0;
    // The k tabs already there have tags 0 to k - 1, so new ones carry on from k. With two tabs
    // and three contents, only i = 2 is made, at offset 160.
    for (std::size_t i = k; i < n; ++i) {
        auto tab = alloc<UIImageView>();
        tab->initWithFrame(CGRectZero);
        tab->setTag(static_cast<long>(i));
        auto title = alloc<UILabel>();
        title->initWithFrame(CGRectZero);
        title->setTag(kBrowserTabTitleTag);
        title->setFont(UIFont::systemFontOfSize(14));
        title->setTextAlignment(NSTextAlignmentCenter);
        tab->addSubview(title);
        // As tall as a line of its font, so the title is not cut.
        const CGFloat titleHeight = std::ceil(title->font()->lineHeight());
        cb::make(title, [&](cb::Maker& m) {
            m.center().equalTo(tab);
            m.width().equalTo(tab);
            m.height().equalTo(titleHeight);
        });
        tabBar_->addSubview(tab);
        cb::make(tab, [&](cb::Maker& m) {
            m.left().equalTo(tabBar_).offset(kTabStep * static_cast<CGFloat>(i));
            m.bottom().equalTo(tabBar_);
            m.size().equalTo(CGSizeMake(kTabWidth, kTabHeight));
        });
        // Image views ignore touches by default in UIKit, and the tap recognizer below needs them.
        tab->setUserInteractionEnabled(true);
        auto tap = alloc<UITapGestureRecognizer>();
        tap->initWithTarget(self<NSObject>(), SEL("tabTouchedEvent:", &KLBrowserTabView::tabTouchedEvent));
        tab->addGestureRecognizer(tap);
    }
    // Drops tabs from the end, whichever content was removed. With A, B and C and A removed, tab 2
    // goes, and tabs 0 and 1 are given the titles B and C below.
    for (std::size_t i = n; i < k; ++i) {
        if (auto tab = tabAtIndex(i)) tab->removeFromSuperview();
    }
    // A copy of the list, because bringSubviewToFront() reorders the strip's children while the
    // loop runs.
    auto tabs = tabBar_->subviews();
    for (const auto& sub : tabs) {
        auto tab = std::dynamic_pointer_cast<UIImageView>(sub);
        if (!tab) continue;
        auto title = browserTabTitle(tab);
        if (title && tab->tag() >= 0 && static_cast<std::size_t>(tab->tag()) < n) {
            title->setText(contentTitles_[static_cast<std::size_t>(tab->tag())]);
        }
        // A match also means that selectedIndex_ is below n, since the tabs from n up were removed
        // above, so the lookup in contentViews_ stays in range.
        if (tab->tag() == static_cast<long>(selectedIndex_)) {
            tab->setImage(UIImage::imageNamed("bg_getting_around_tab_white"));
            tabBar_->bringSubviewToFront(tab);
            for (const auto& old : backgroundView_->subviews()) old->removeFromSuperview();
            const auto& content = contentViews_[selectedIndex_];
            backgroundView_->addSubview(content);
            // The selected content is placed again on each reload, so its constraints are replaced
            // and not added to.
            cb::remake(content, [&](cb::Maker& m) { m.edges().equalTo(backgroundView_); });
            // With tab 1 selected, the left line covers 0 to 80 of the strip and the right one
            // starts at 80 + 98 = 178. With tab 0 the left line has no length.
            cb::remake(lineLeft_, [&](cb::Maker& m) {
                m.left().equalTo(tabBar_);
                m.right().equalTo(cb::attr(tab).left());
                m.height().equalTo(1);
                m.bottom().equalTo(tabBar_);
            });
            cb::remake(lineRight_, [&](cb::Maker& m) {
                m.left().equalTo(cb::attr(tab).right());
                m.right().equalTo(tabBar_);
                m.height().equalTo(1);
                m.bottom().equalTo(tabBar_);
            });
            if (title) title->setTextColor(KLPalette::accent());
        } else {
            tab->setImage(UIImage::imageNamed("bg_getting_around_tab_gray"));
            if (title) title->setTextColor(KLPalette::textPlaceholder());
        }
    }
}
