/*
 * Registers a builder for the cell's nib while static objects are initialised, and loads the cell
 * through that registration. The builder creates the cell and its three subviews, adds them to the
 * content view and then hands each one to the cell. The cell holds only weak references, so the
 * content view is what keeps the subviews alive.
 */
#include "ui/controls/KLTitleTextViewTableViewCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextView.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLTitleTextViewTableViewCell) {}

namespace {

// A 120-point row: the title and its grey description on one line at the top, the text view
// filling the rest with 15 points of margin.
[[maybe_unused]] const bool kKLTitleTextViewCellNibRegistered = [] {
    platform::registerNib(KLTitleTextViewTableViewCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLTitleTextViewTableViewCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 120));
        auto title = alloc<UILabel>();
        title->initFromNib(CGRectMake(15, 10, 100, 20));
        title->setFont(UIFont::systemFontOfSize(15));
        title->setTextColor(KLPalette::textMain());
        auto desc = alloc<UILabel>();
        // The title ends at 15 + 100 = 115, so 5 points separate the two; 120 + 240 = 360 leaves
        // 15 at the right.
        desc->initFromNib(CGRectMake(120, 10, 240, 20));
        desc->setFont(UIFont::systemFontOfSize(13));
        desc->setTextColor(KLPalette::textPlaceholder());
        desc->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        auto text = alloc<UITextView>();
        // Ends at 360 across and 110 down, and the flexible sizes keep those margins when the cell
        // is resized.
        text->initFromNib(CGRectMake(15, 35, 345, 75));
        text->setFont(UIFont::systemFontOfSize(14));
        text->setTextColor(KLPalette::textMain());
        text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        cell->contentView()->addSubview(title);
        cell->contentView()->addSubview(desc);
        cell->contentView()->addSubview(text);
        cell->setTitle(title);
        cell->setTitleDesc(desc);
        cell->setTextView(text);
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLTitleTextViewTableViewCell> KLTitleTextViewTableViewCell::loadFromNib() {
    // Must match kNibName, the name the builder is registered under.
    return loadLastNibObject<KLTitleTextViewTableViewCell>("KLTitleTextViewTableViewCell");
}
