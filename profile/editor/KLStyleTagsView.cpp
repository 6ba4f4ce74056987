/*
 * Builds a two-column grid of option buttons and keeps its selection up to date. The init method
 * places the buttons and marks those already chosen; after that btnDidClicked handles the taps.
 * Three things must change together: the selected state of the buttons, selectedNum_ and
 * selectingTagsAry_. The tags passed in as selected stay untouched in selectedTagsAry_, so a
 * caller can compare the two lists.
 */
#include "profile/editor/KLStyleTagsView.h"

#include <algorithm>
#include <cmath>

#include "core/model/StylishEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/controls/UIButton+ExtensionStyles.h"

KELO_CLASS(KLStyleSeleceBtn) {}
KELO_CLASS(KLStyleTagsView) {}

void KLStyleSeleceBtn::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    titleLabel()->setFont(UIFont::systemFontOfSize(15));
    setTitleColor(KLPalette::rgb(61, 61, 61), UIControlStateNormal);
    setTitleColor(KLPalette::textPlaceholder(), UIControlStateDisabled);
    setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
    // shared_from_this needs an existing shared owner, so this setup has to run after alloc and
    // cannot move into a constructor.
    auto self = std::static_pointer_cast<UIButton>(shared_from_this());
    UIButton_ExtensionStyles::setBackgroundColorForState(self, UIColor::whiteColor(), UIControlStateNormal);
    UIButton_ExtensionStyles::setBackgroundColorForState(self, KLPalette::accent(), UIControlStateSelected);
}

void KLStyleSeleceBtn::setStylish(const std::shared_ptr<StylishEntity>& stylish) {
    stylish_ = stylish;
    setTitle(stylish ? stylish->content : std::string(), UIControlStateNormal);
}

std::shared_ptr<KLStyleTagsView> KLStyleTagsView::tagsWithOptionAryAndSelectedTags(const Tags& options, const Tags& selected) {
    auto view = alloc<KLStyleTagsView>();
    view->initWithOptionAryAndSelectedTags(options, selected);
    return view;
}

void KLStyleTagsView::initWithOptionAryAndSelectedTags(const Tags& options, const Tags& selected) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // Rounds up, so five options take three rows and the view is 3 * 45 + 1 = 136 high; the extra
    // 1 is the bottom line.
    const std::size_t rows = (options.size() + 1) / 2;
    initWithFrame(CGRectMake(0, 0, width, rows * kRowPitch + 1));
    // This colour shows through the 1 pt gaps between the white buttons and so forms the grid
    // lines.
    setBackgroundColor(KLPalette::separator());
    tagsAry_ = options;
    selectedTagsAry_ = selected;
    if (options.empty()) return;
    // Three lines of 1 pt (left, middle, right) are taken off first. At width 320 a button is
    // 158.5 wide and the columns start at 1 and 160.5.
    const CGFloat buttonWidth = (width - 3) / 2;
    auto frameAt = [&](std::size_t i) {
        return CGRectMake((i % 2) * (buttonWidth + 1) + 1, (i / 2) * kRowPitch + 1, buttonWidth, kRowPitch - 1);
    };
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& option = options[i];
        auto button = alloc<KLStyleSeleceBtn>();
        button->init();
        button->setFrame(frameAt(i));
        button->setStylish(option);
        button->addTarget(self(), SEL("btnDidClicked:", &KLStyleTagsView::btnDidClicked), UIControlEventTouchUpInside);
        // Compares texts, not pointers, because the chosen tags may be other objects than the
        // options. The list of current choices then receives the option object.
        const bool chosen = option && std::any_of(selected.begin(), selected.end(), [&](const auto& tag) {
            return tag && tag->content == option->content;
        });
        if (chosen) {
            button->setSelected(true);
            button->setEnabled(true);
            selectingTagsAry_.push_back(option);
            ++selectedNum_;
        } else if (!selected.empty()) {
            // With one chosen tag the remaining buttons stay usable; with two they start disabled.
            // When nothing is chosen this branch is skipped and the buttons keep their default
            // state.
            button->setEnabled(selected.size() < static_cast<std::size_t>(kMaxSelected));
        }
        addSubview(button);
        buttons_.push_back(button);
    }
    // Covers the empty cell of an odd last row, which would otherwise show the line colour. It has
    // no target and is not in buttons_, so it takes no part in the selection.
    if (options.size() % 2 == 1) {
        auto blank = alloc<UIButton>();
        blank->initWithFrame(frameAt(options.size()));
        blank->setBackgroundColor(UIColor::whiteColor());
        addSubview(blank);
    }
}

void KLStyleTagsView::btnDidClicked(std::shared_ptr<UIButton> button) {
    if (!button) return;
    const std::string title = button->titleForState(UIControlStateNormal);
    auto option = std::find_if(tagsAry_.begin(), tagsAry_.end(), [&](const auto& tag) { return tag && tag->content == title; });
    if (option != tagsAry_.end()) {
        // Reads the state before the flip below: a selected button is about to be switched off, so
        // its tag is removed. Flipping first would reverse the list. New tags go to the end, so
        // the order is that of the taps.
        if (button->isSelected()) {
            std::erase(selectingTagsAry_, *option);
        } else {
            selectingTagsAry_.push_back(*option);
        }
    }
    button->setSelected(!button->isSelected());
    selectedNum_ += button->isSelected() ? 1 : -1;
    // Selected buttons stay enabled at the limit, otherwise no choice could be taken back. Going
    // from one to two disables the rest; tapping a selected one brings the count to 1 and enables
    // all again.
    for (const auto& each : buttons_) each->setEnabled(selectedNum_ < kMaxSelected || each->isSelected());
    // Called last, so the delegate sees the updated count and list.
    if (auto d = delegate()) d->noTagsSelectedInView(std::static_pointer_cast<KLStyleTagsView>(shared_from_this()));
}
