/*
 * Shows a list of tags in a table cell, folded to kFoldedLines lines or open at full height. The
 * nib closure builds the subviews and hands them over through setOutlets, which has to happen
 * before the other methods run, as most of them use the outlets unchecked. configCellWithTagModels
 * fills the cell, heightByTagModels measures it, and both read isOpenUp_. A tap on the lower
 * button goes through moreTapped to fold, which animates the change and reports the new height to
 * the delegate.
 */
#include "ratings/tags/KLMyTagsCell.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLMyTagsCell) {}

namespace {

constexpr CGFloat kTagsCellMargin = 15;

[[maybe_unused]] const bool kMyTagsCellNibRegistered = [] {
    platform::registerNib(KLMyTagsCell::kNibName, [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto cell = alloc<KLMyTagsCell>();
        cell->initFromNib(CGRectMake(0, 0, width, KLMyTagsCell::kEmptyHeight));
        auto content = cell->contentView();

        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(kTagsCellMargin, 10, 100, 21));
        title->setFont(UIFont::systemFontOfSize(15));
        title->setTextColor(KLPalette::textMain());
        content->addSubview(title);
        cb::make(title, [](cb::Maker& m) {
            m.left().equalToSuperview().offset(kTagsCellMargin);
            m.top().equalToSuperview().offset(10);
        });

        auto edit = UIButton::buttonWithType(UIButtonTypeCustom);
        edit->setTitle("编辑标签", UIControlStateNormal);
        edit->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        edit->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        content->addSubview(edit);
        cb::make(edit, [&](cb::Maker& m) {
            m.right().equalToSuperview().offset(-kTagsCellMargin);
            m.centerY().equalTo(title);
        });

        auto tags = alloc<KLImpressionAllTagsView>();
        tags->initFromNib(CGRectMake(kTagsCellMargin, 39, width - 2 * kTagsCellMargin, 0));
        content->addSubview(tags);
        // The height constraint is kept because it is the one that changes later: it starts as 0
        // plus an offset, and setTagAreaHeight sets the offset, so 150 gives a height of 150.
        cb::ConstraintRef height;
        cb::make(tags, [&](cb::Maker& m) {
            m.left().equalToSuperview().offset(kTagsCellMargin);
            m.top().equalTo(cb::attr(title).bottom()).offset(8);
            m.width().equalTo(width - 2 * kTagsCellMargin);
            height = m.height().equalTo(0);
        });

        auto more = UIButton::buttonWithType(UIButtonTypeCustom);
        more->setTitle("展开", UIControlStateNormal);
        more->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
        more->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        content->addSubview(more);
        cb::make(more, [&](cb::Maker& m) {
            m.right().equalToSuperview().offset(-kTagsCellMargin);
            // The button hangs on the bottom of the tags, so it moves down by itself when the tag
            // area grows.
            m.top().equalTo(cb::attr(tags).bottom()).offset(10);
        });

        auto empty = alloc<UILabel>();
        empty->initFromNib(CGRectZero);
        empty->setFont(UIFont::systemFontOfSize(14));
        empty->setTextColor(KLPalette::textPlaceholder());
        empty->setText("暂无标签");
        content->addSubview(empty);
        cb::make(empty, [&](cb::Maker& m) {
            m.left().equalToSuperview().offset(kTagsCellMargin);
            m.top().equalTo(cb::attr(title).bottom()).offset(20);
        });

        cell->setOutlets(title, edit, more, tags, empty, height);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLMyTagsCell::setOutlets(std::shared_ptr<UILabel> title, std::shared_ptr<UIButton> edit, std::shared_ptr<UIButton> more,
                              std::shared_ptr<KLImpressionAllTagsView> tags, std::shared_ptr<UILabel> empty,
                              cb::ConstraintRef height) {
    titleLabel_ = std::move(title);
    editeButton_ = std::move(edit);
    checkMoreTagsButton_ = std::move(more);
    tagsView_ = std::move(tags);
    emptyLabel_ = std::move(empty);
    tagsViewHeightConstraint_ = std::move(height);
}

void KLMyTagsCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    isOpenUp_ = false;
    // With interaction off, hit testing skips the tags and a touch on them falls to the cell.
    if (tagsView_) tagsView_->setUserInteractionEnabled(false);
    if (emptyLabel_) emptyLabel_->setHidden(true);
    if (editeButton_) editeButton_->addTarget(self(), SEL("editeTapped", &KLMyTagsCell::editeTapped), UIControlEventTouchUpInside);
    if (checkMoreTagsButton_)
        checkMoreTagsButton_->addTarget(self(), SEL("moreTapped", &KLMyTagsCell::moreTapped), UIControlEventTouchUpInside);
}

// Call this before configCellWithTagModels. It shows the edit button for the owner without looking
// at the list, while the other method also hides it when there are no tags.
void KLMyTagsCell::setIsMyImpressionTags(bool mine) {
    isMyImpressionTags_ = mine;
    titleLabel_->setText(mine ? "我的标签" : "印象标签");
    editeButton_->setHidden(!mine);
}

CGFloat KLMyTagsCell::contentHeight() const {
    // The content size is settled by the layout pass; without this line the height could still be
    // that of the previous models.
    tagsView_->collectionView()->layoutIfNeeded();
    return tagsView_->collectionView()->contentSize().height;
}

// Tags that need fewer lines than the fold allows take only their own height: with a fold height
// of 150, content of 70 gives 70 and content of 180 gives 150.
CGFloat KLMyTagsCell::foldedHeight() const { return std::min(tagsView_->heightByNumberOfLinesShowing(kFoldedLines), contentHeight()); }

void KLMyTagsCell::setTagAreaHeight(CGFloat height) {
    tagAreaHeight_ = height;
    // The constraint governs the coming layout passes, while the frame set below takes effect at
    // once.
    if (tagsViewHeightConstraint_) tagsViewHeightConstraint_->setOffset(height);
    CGRect frame = tagsView_->frame();
    frame.size.height = height;
    tagsView_->setFrame(frame);
}

void KLMyTagsCell::configCellWithTagModels(const KLImpressionTagModelList& models) {
    tagModels_ = models;
    const bool any = models && !models->empty();
    editeButton_->setHidden(!any || !isMyImpressionTags_);
    checkMoreTagsButton_->setHidden(!any);
    tagsView_->setHidden(!any);
    emptyLabel_->setHidden(any);
    // Without tags the cell falls back to the fixed empty height, and the tag area collapses so
    // that no old height remains.
    if (!any) {
        CGRect frame = contentView()->frame();
        frame.size.height = kEmptyHeight;
        contentView()->setFrame(frame);
        setTagAreaHeight(0);
        return;
    }
    tagsView_->setTagModels(models);
    tagsView_->collectionView()->setScrollEnabled(false);
    // The models have to be in the cloud before either height is read.
    const CGFloat content = contentHeight();
    const CGFloat fourRows = tagsView_->heightByNumberOfLinesShowing(kFoldedLines);
    setTagAreaHeight(isOpenUp_ ? content : std::min(fourRows, content));
    // Replaces the visibility set above: the button stays only when folding would hide something,
    // so content of exactly the fold height has none.
    checkMoreTagsButton_->setHidden(content <= fourRows);
}

// Measures by filling this very cell, so afterwards it holds the given models and its title reads
// "test" until setIsMyImpressionTags sets it again.
CGFloat KLMyTagsCell::heightByTagModels(const KLImpressionTagModelList& models) {
    if (!models || models->empty()) return kEmptyHeight;
    tagsView_->setTagModels(models);
    // The title's height comes from its font, but an empty label would measure 0, so some text has
    // to be there.
    titleLabel_->setText("test");
    checkMoreTagsButton_->setTitle("test", UIControlStateDisabled);
    titleLabel_->sizeToFit();
    checkMoreTagsButton_->sizeToFit();
    const CGFloat content = contentHeight();
    const CGFloat fourRows = tagsView_->heightByNumberOfLinesShowing(kFoldedLines);
    const CGFloat area = isOpenUp_ ? content : std::min(fourRows, content);
    const CGFloat more = content > fourRows ? checkMoreTagsButton_->bounds().size.height + 10 : 0;
    // The parts follow the constraints: 10 above the title, 8 between title and tags, 10 below the
    // tags, then the button with 10 under it if it is needed. With a title of 18, a button of 28,
    // content of 180 and a fold height of 150, the folded cell takes 18 + 28 + 150 + 38 = 234 and
    // the open one 264.
    return titleLabel_->bounds().size.height + 10 + 8 + 10 + area + more;
}

// Sets the state directly, without the animation or the delegate call that fold makes.
void KLMyTagsCell::setIsOpenUp(bool open) {
    isOpenUp_ = open;
    titleLabel_->sizeToFit();
    checkMoreTagsButton_->sizeToFit();
    const CGFloat content = contentHeight();
    const CGFloat fourRows = tagsView_->heightByNumberOfLinesShowing(kFoldedLines);
    setTagAreaHeight(!open && content > fourRows ? fourRows : content);
    layoutIfNeeded();
    checkMoreTagsButton_->setTitle(open ? "收起" : "展开", UIControlStateNormal);
}

void KLMyTagsCell::editeTapped() {
    if (auto d = delegate()) d->editeTags();
}

void KLMyTagsCell::moreTapped() { fold(!isOpenUp_); }

void KLMyTagsCell::fold(bool open) {
    isOpenUp_ = open;
    // The fold height needs no upper bound here, because the button that leads to this method is
    // hidden when the content is no taller than that.
    setTagAreaHeight(open ? contentHeight() : tagsView_->heightByNumberOfLinesShowing(kFoldedLines));
    std::weak_ptr<KLMyTagsCell> weak = weakSelf<KLMyTagsCell>();
    UIView::animateWithDuration(
        kFoldDuration,
        [weak, open] {
            auto me = weak.lock();
            if (!me) return;
            // The layout pass inside the block animates the new constraint value, and it has to
            // come before the next line, which reads where the button ended up.
            me->layoutIfNeeded();
            const CGFloat height = CGRectGetMaxY(me->checkMoreTagsButton_->frame()) + 10;
            if (auto d = me->delegate()) {
                if (open) d->unfoldingTags(height);
                else d->foldingTags(height);
            }
        },
        [weak, open](bool) {
            // The button's title changes only when the animation has finished, not while the area
            // is still moving.
            if (auto me = weak.lock()) me->checkMoreTagsButton_->setTitle(open ? "收起" : "展开", UIControlStateNormal);
        });
}
