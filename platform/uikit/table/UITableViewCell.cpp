/*
 * Builds and lays out the views of a table row and of a section header or footer. The initialisers
 * create one content view; labels, image view, accessory, separator and delete button are made
 * only when first needed. Setters mostly store state and ask for layout, and layoutSubviews then
 * gives each part its place, working inwards from the right edge. Selection is the exception: it
 * changes the view tree at once. Separator height feeds both layout and measuring, so the two must
 * stay in step. An initialiser has to run before layout or measuring, since both use the content
 * view unchecked.
 */
#include "platform/uikit/table/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIBezierPath.h"
#include "platform/uikit/table/CellContent.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(UITableViewCell) { cls.readonly("reuseIdentifier", &Self::reuseIdentifier); }
KELO_CLASS(UITableViewHeaderFooterView) {}

namespace {

// The standard accessories: a chevron, a check mark, an info circle, drawn in the tint colour.
class StandardAccessoryView : public UIView {
public:
    // Set before the view first draws and not changed afterwards: the cell throws the view away
    // and builds another when its accessory type changes.
    UITableViewCellAccessoryType type = UITableViewCellAccessoryNone;

    // The check mark and the info circle follow the tint.
    void tintColorDidChange() override { setNeedsDisplay(); }

    // The chevron and the check mark only build a path and share the stroke at the end. The info
    // circle strokes and fills itself first, because it needs two paths and perhaps a second
    // colour.
    void drawRect(const CGRect&) override {
        const CGRect b = bounds();
        auto path = UIBezierPath::bezierPath();
        path->setLineWidth(2);
        UIColorRef colour = tintColor();
        switch (type) {
            case UITableViewCellAccessoryDisclosureIndicator:
                colour = UIColor::colorWithWhite(0.78, 1);
                path->moveToPoint({b.origin.x + 1, b.origin.y + 1});
                path->addLineToPoint({CGRectGetMaxX(b) - 1, CGRectGetMidY(b)});
                path->addLineToPoint({b.origin.x + 1, CGRectGetMaxY(b) - 1});
                break;
            case UITableViewCellAccessoryCheckmark:
                // In the standard 14 by 11 size the mark runs from (1, 5.5) down to (5.32, 10) and
                // up to (13, 1); the 1 point margin keeps the thick line inside the bounds.
                path->moveToPoint({b.origin.x + 1, CGRectGetMidY(b)});
                path->addLineToPoint({b.origin.x + b.size.width * 0.38, CGRectGetMaxY(b) - 1});
                path->addLineToPoint({CGRectGetMaxX(b) - 1, b.origin.y + 1});
                break;
            default: {
                // An info circle ("i"), at the left when a chevron follows it.
                const CGFloat r = std::min(b.size.width, b.size.height) / 2 - 1;
                const bool chevron = type == UITableViewCellAccessoryDetailDisclosureButton;
                // For bounds of 42 by 22, r is 10 and the circle starts at x = 1, leaving the
                // right end for the chevron. Without a chevron it is aligned to the right edge
                // instead.
                const CGFloat x = chevron ? b.origin.x + 1 : CGRectGetMaxX(b) - 2 * r - 1;
                const CGPoint c{x + r, CGRectGetMidY(b)};
                path = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(x, c.y - r, 2 * r, 2 * r));
                path->setLineWidth(1);
                // The stem joins the oval's path, so one stroke draws both. With r = 10 it runs
                // from 1.5 above the centre to 5 below it, and the dot sits 5 above.
                path->moveToPoint({c.x, c.y - r * 0.15});
                path->addLineToPoint({c.x, c.y + r * 0.5});
                colour->setStroke();
                path->stroke();
                auto dot = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(c.x - 1, c.y - r * 0.5 - 1, 2, 2));
                colour->setFill();
                dot->fill();
                // Without a chevron everything is drawn by now, and going on would stroke the
                // circle a second time. With one, a fresh path keeps the grey stroke below off the
                // circle.
                if (!chevron) return;
                const CGSize s = platform::standardAccessorySize(UITableViewCellAccessoryDisclosureIndicator);
                path = UIBezierPath::bezierPath();
                path->setLineWidth(2);
                path->moveToPoint({CGRectGetMaxX(b) - s.width + 1, c.y - s.height / 2 + 1});
                path->addLineToPoint({CGRectGetMaxX(b) - 1, c.y});
                path->addLineToPoint({CGRectGetMaxX(b) - s.width + 1, c.y + s.height / 2 - 1});
                colour = UIColor::colorWithWhite(0.78, 1);
                break;
            }
        }
        colour->setStroke();
        path->stroke();
    }
};

// The constant exists only so that its initialiser runs at program start. Each typeid names
// exactly that class, so these calls do not list subclasses.
[[maybe_unused]] const bool registered = [] {
    UIView::registerNonDrawingClass(typeid(UITableViewCell));
    UIView::registerNonDrawingClass(typeid(UITableViewHeaderFooterView));
    return true;
}();

}  // namespace

// Gives both the frame of the accessory view and, inside drawRect, the chevron's share of the
// combined accessory. The 42 points there hold a 22 point circle, a gap of 12 and the 8 point
// chevron.
CGSize platform::standardAccessorySize(UITableViewCellAccessoryType type) {
    switch (type) {
        case UITableViewCellAccessoryDisclosureIndicator:
            return {8, 13};
        case UITableViewCellAccessoryCheckmark:
            return {14, 11};
        case UITableViewCellAccessoryDetailButton:
            return {22, 22};
        case UITableViewCellAccessoryDetailDisclosureButton:
            return {42, 22};
        case UITableViewCellAccessoryNone:
            break;
    }
    return {};
}

UITableViewCell::UITableViewCell() = default;
UITableViewCell::~UITableViewCell() = default;

// The style is stored first because labels are later made for it. The base initialiser is called
// by its qualified name, so an initWithFrame override does not run on this path. The 320 by 44
// frame is only a starting size.
void UITableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    style_ = style;
    reuseIdentifier_ = reuseIdentifier;
    UIView::initWithFrame(CGRectMake(0, 0, 320, 44));
    makeContent();
}

void UITableViewCell::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    makeContent();
}

void UITableViewCell::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    makeContent();
}

void UITableViewCell::makeContent() {
    // A second initialiser call keeps the existing content view, along with whatever was already
    // put into it.
    if (contentView_) return;
    setBackgroundColor(UIColor::whiteColor());
    contentView_ = alloc<UIView>();
    contentView_->initWithFrame(bounds());
    contentView_->setBackgroundColor(UIColor::clearColor());
    // Resized with the cell at once, so constraints inside solve at the new width.
    contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(contentView_);
}

// ---- Content ------------------------------------------------------------------------------------

std::shared_ptr<UILabel> UITableViewCell::textLabel() {
    if (!textLabel_) textLabel_ = platform::makeCellLabel(contentView_, style_, false);
    return textLabel_;
}

std::shared_ptr<UILabel> UITableViewCell::detailTextLabel() {
    // The default style has no second label, so callers must be ready for nullptr.
    if (style_ == UITableViewCellStyleDefault) return nullptr;
    if (!detailTextLabel_) detailTextLabel_ = platform::makeCellLabel(contentView_, style_, true);
    return detailTextLabel_;
}

std::shared_ptr<UIImageView> UITableViewCell::imageView() {
    if (!imageView_) imageView_ = platform::makeCellImageView(contentView_);
    return imageView_;
}

void UITableViewCell::setBackgroundView(const UIViewRef& view) {
    if (backgroundView_ == view) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    // Index 0 puts it behind everything else; the selection background goes in later, just below
    // the content view, and so covers it.
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

// Creates the grey default on first use, unless a view was ever set. Setting nullptr counts as
// setting, so it leaves the cell without a selection background rather than bringing the default
// back.
UIViewRef UITableViewCell::selectedBackgroundView() {
    if (!selectedBackgroundView_ && !selectedBackgroundSet_) {
        selectedBackgroundView_ = alloc<UIView>();
        selectedBackgroundView_->initWithFrame(bounds());
        selectedBackgroundView_->setBackgroundColor(UIColor::colorWithWhite(217.0 / 255.0, 1));
    }
    return selectedBackgroundView_;
}

void UITableViewCell::setSelectedBackgroundView(const UIViewRef& view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    selectedBackgroundSet_ = true;
    // Puts the new view in right away when the cell is already selected or highlighted.
    showSelectionBackground();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    // The cached view was built for the old type and size, so it is dropped; the next layout makes
    // one for the new type.
    if (standardAccessory_) {
        standardAccessory_->removeFromSuperview();
        standardAccessory_.reset();
    }
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(const UIViewRef& view) {
    if (view == accessoryView_) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    // Only stored here: layoutSubviews adds it to the cell and prefers it to the standard
    // accessory.
    accessoryView_ = view;
    setNeedsLayout();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    showSelectionBackground();
}

void UITableViewCell::setSeparatorInset(const UIEdgeInsets& insets) {
    separatorInset_ = insets;
    // From now on applySeparator leaves the left inset alone, so the cell's own value wins over
    // the table's.
    separatorInsetSet_ = true;
    setNeedsLayout();
}

UIViewRef UITableViewCell::standardAccessory() {
    if (accessoryType_ == UITableViewCellAccessoryNone) return nullptr;
    if (!standardAccessory_) {
        auto view = alloc<StandardAccessoryView>();
        view->type = accessoryType_;
        view->initWithFrame({CGPointZero, platform::standardAccessorySize(accessoryType_)});
        view->setBackgroundColor(UIColor::clearColor());
        view->setOpaque(false);
        view->setUserInteractionEnabled(false);
        standardAccessory_ = view;
    }
    return standardAccessory_;
}

// ---- States -------------------------------------------------------------------------------------

void UITableViewCell::showSelectionBackground() {
    const bool show = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    // Hiding reads the field directly, since the getter would create the default view merely to
    // hide it. The superview checks below make repeated calls harmless.
    UIViewRef view = show ? selectedBackgroundView() : selectedBackgroundView_;
    if (!view) return;
    if (show && view->superview().get() != this) {
        // Above the background view, below the content.
        insertSubviewBelowSubview(view, contentView_);
        view->setFrame(bounds());
    } else if (!show && view->superview().get() == this) {
        view->removeFromSuperview();
    }
}

// Selected and highlighted are kept apart and the look follows either one, so ending the highlight
// on a selected cell changes nothing visible. The animation flag is ignored.
void UITableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    platform::setCellContentHighlighted(*this, selected_ || highlighted_);
    showSelectionBackground();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    platform::setCellContentHighlighted(*this, selected_ || highlighted_);
    showSelectionBackground();
}

void UITableViewCell::setEditing(bool editing, bool) {
    if (editing_ == editing) return;
    editing_ = editing;
    // Leaving editing also takes away the delete button; the layout then brings the accessory
    // back.
    if (!editing) setShowingDeleteConfirmation(false, {});
    setNeedsLayout();
}

// The title is used only when the button is created, so a call while the button already shows
// keeps the old text. Hiding discards the button, and the next showing takes a new title.
void UITableViewCell::setShowingDeleteConfirmation(bool on, const std::string& buttonTitle) {
    showingDeleteConfirmation_ = on;
    if (!on) {
        if (deleteButton_) deleteButton_->removeFromSuperview();
        deleteButton_.reset();
        setNeedsLayout();
        return;
    }
    if (!deleteButton_) {
        deleteButton_ = platform::makeDeleteConfirmationButton(buttonTitle);
        addSubview(deleteButton_);
    }
    setNeedsLayout();
}

// ---- Layout -------------------------------------------------------------------------------------

CGFloat UITableViewCell::separatorHeight() const {
    // No line means no height is reserved. Otherwise it is one device pixel, for example 0.5
    // points at scale 2.
    if (!separator_ || separator_->isHidden()) return 0;
    return 1 / UIScreen::mainScreen()->scale();
}

void UITableViewCell::applySeparator(UITableViewCellSeparatorStyle style, const UIColorRef& color, CGFloat leftInset) {
    if (style == UITableViewCellSeparatorStyleNone) {
        // The view is hidden, not removed, so it can be used again. Layout is requested only on a
        // real change, because the content grows by the line's height.
        if (separator_ && !separator_->isHidden()) {
            separator_->setHidden(true);
            setNeedsLayout();
        }
        return;
    }
    if (!separator_) {
        separator_ = alloc<UIView>();
        separator_->initWithFrame(CGRectZero);
        separator_->setUserInteractionEnabled(false);
        addSubview(separator_);
    }
    separator_->setHidden(false);
    separator_->setBackgroundColor(color);
    if (!separatorInsetSet_) separatorInset_.left = leftInset;
    setNeedsLayout();
}

// The variable right is the edge still free for content: the delete button or the accessory moves
// it left, and the content view gets what remains. Hence the content view and its labels are
// placed after them.
void UITableViewCell::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat line = separatorHeight();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
        selectedBackgroundView_->setFrame(b);

    CGFloat right = b.size.width;
    UIViewRef accessory = accessoryView_ ? accessoryView_ : standardAccessory();
    // After a custom accessory is set, the standard one may still be in the cell and has to go.
    if (standardAccessory_ && standardAccessory_ != accessory) standardAccessory_->removeFromSuperview();
    if (deleteButton_) {
        // The delete button takes the right end; the content slides left beside it.
        const CGFloat w = std::max<CGFloat>(deleteButton_->sizeThatFits({0, b.size.height}).width, 74);
        // The button is at least 74 points wide and stops above the separator line.
        deleteButton_->setFrame(CGRectMake(b.size.width - w, 0, w, b.size.height - line));
        // This branch leaves an accessory already in the cell where it is, so the button must lie
        // in front of it.
        bringSubviewToFront(deleteButton_);
        right -= w;
    } else if (accessory && !editing_) {
        if (accessory->superview().get() != this) addSubview(accessory);
        // The accessory keeps its own size and only its origin is set. A 13 point chevron in a 44
        // point cell with a 0.5 point line gets y = round(15.25) = 15, a whole number that keeps
        // its edges sharp.
        const CGSize s = accessory->frame().size;
        const CGFloat x = right - platform::kCellAccessoryMargin - s.width;
        accessory->setFrame(CGRectMake(x, std::round((b.size.height - line - s.height) / 2), s.width, s.height));
        right = x;
    } else if (accessory) {
        // While editing without a delete button no accessory shows, and the content takes the full
        // width.
        accessory->removeFromSuperview();
    }
    // The clamps keep a very narrow or empty cell from producing negative sizes.
    contentView_->setFrame(CGRectMake(0, 0, std::max<CGFloat>(0, right), std::max<CGFloat>(0, b.size.height - line)));
    layoutStyledContent(contentView_->bounds());
    if (separator_ && !separator_->isHidden()) {
        const CGFloat x = separatorInset_.left;
        separator_->setFrame(
            CGRectMake(x, b.size.height - line, std::max<CGFloat>(0, b.size.width - x - separatorInset_.right), line));
        // Comes last so that the line stays above the content and the delete button.
        bringSubviewToFront(separator_);
    }
}

void UITableViewCell::layoutStyledContent(const CGRect& content) {
    platform::layoutCellContent(style_, content, imageView_.get(), textLabel_.get(), detailTextLabel_.get());
}

// Measures at the content view's current width; the width passed in is only handed back. To
// measure for another width use fittingHeightForWidth, which resizes and lays out the cell first.
CGSize UITableViewCell::sizeThatFits(CGSize size) const {
    const CGFloat width = size.width > 0 ? size.width : bounds().size.width;
    CGFloat h = platform::styledContentHeight(style_, contentView_->bounds().size.width, imageView_.get(),
                                              textLabel_.get(), detailTextLabel_.get());
    // With nothing to measure the cell keeps its present height: 44 less a 0.5 line is 43.5, and
    // the line is added back below.
    if (h <= 0) h = bounds().size.height - separatorHeight();
    return {width, h + separatorHeight()};
}

// Really resizes the cell, and the new width stays afterwards. Layout must run before measuring,
// because the accessory or delete button narrows the content view. The separator is added at the
// end: 60 points of content give a 60.5 point row at scale 2.
CGFloat UITableViewCell::fittingHeightForWidth(CGFloat width) {
    CGRect f = frame();
    if (f.size.width != width) {
        f.size.width = width;
        setFrame(f);
    }
    layoutIfNeeded();
    return platform::fittingContentHeight(*this, contentView_->bounds().size.width) + separatorHeight();
}

// ---- Headers and footers ------------------------------------------------------------------------

void UITableViewHeaderFooterView::initWithReuseIdentifier(const std::string& reuseIdentifier) {
    reuseIdentifier_ = reuseIdentifier;
    // Unlike the cell's initialiser this is a virtual call, so a subclass's initWithFrame runs
    // too, with the identifier already set.
    initWithFrame(CGRectMake(0, 0, 320, 22));
}

void UITableViewHeaderFooterView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // Running an initialiser again keeps the first content view and its label.
    if (contentView_) return;
    contentView_ = alloc<UIView>();
    contentView_->initWithFrame(bounds());
    addSubview(contentView_);
}

std::shared_ptr<UILabel> UITableViewHeaderFooterView::textLabel() {
    if (!textLabel_) textLabel_ = platform::makeCellLabel(contentView_, UITableViewCellStyleDefault, false);
    return textLabel_;
}

// The content view fills the whole view, with no room kept for a line or accessory. The label
// pointer is null until textLabel is first asked for.
void UITableViewHeaderFooterView::layoutSubviews() {
    contentView_->setFrame(bounds());
    platform::layoutCellContent(UITableViewCellStyleDefault, contentView_->bounds(), nullptr, textLabel_.get(),
                                nullptr);
}
