/*
 * Builds and lays out two kinds of form row from code, with fixed sizes in points. The first kind
 * creates its labels and arrow at init and redraws its separators and badge on each layout pass
 * from the stored type and empty flag. The second creates a subview the first time its getter is
 * called, so a getter call is also what adds the view. Its configuring method stores the record,
 * fills the texts and chips, then forces a layout that reads frames from the same record. Both
 * rows get their badge from one shared maker but decide separately whether to show it.
 */
#include "profile/editor/KLSelfInfoNormalCell.h"

#include <cmath>

#include "certification/KLSelfInfoCellFM.h"
#include "core/model/StylishEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ImageUtil.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/editor/KLStyleTagsBtn.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSelfInfoNormalCell) {}
KELO_CLASS(KLSelfInfoCustomCell) {}

namespace {

constexpr CGFloat kSelfInfoLine = 0.5;
constexpr CGFloat kSelfInfoArrowHeight = 13;
constexpr CGFloat kSelfInfoLabelHeight = 21;
constexpr CGFloat kSelfInfoBadgeGap = 6;

// One level fills all three channels, so a higher number is a lighter grey: 22 for titles, 102 for
// values, 179 for hints, 236 for lines.
UIColorRef selfInfoGrey(int level) { return KLPalette::rgb(level, level, level); }

// True when nothing (or an empty value) is stored under the logged-in cid + title.
bool selfInfoNeverOpened(const std::string& title) {
    // With nobody logged in the cid part is empty and the key is the title alone, so such marks
    // are shared by whoever uses the device logged out.
    auto user = GlobalObj::userInfoEntity();
    const std::string cid = user ? user->cid : std::string();
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(cid + title);
    if (stored.isNothing()) return true;
    // Empty text or zero-length data counts as never opened. A stored value that is neither text
    // nor data, such as a number, counts as opened whatever it holds.
    if (const std::string* text = stored.string()) return text->empty();
    if (const NSData* data = stored.data()) return data->length() == 0;
    return false;
}

}  // namespace

namespace KLSelfInfoRows {

std::shared_ptr<KLStyleTagsBtn> makeNewBadge() {
    auto badge = alloc<KLStyleTagsBtn>();
    badge->initWithFrame(CGRectMake(0, 0, 30, 16));
    // Half of the 16-point height, which rounds the ends fully. The background is a
    // square-cornered image, so the clipping on the next line is what makes the rounding visible.
    badge->layer()->setCornerRadius(8);
    badge->setClipsToBounds(true);
    badge->setTitle("new", UIControlStateNormal);
    badge->titleLabel()->setFont(UIFont::systemFontOfSize(11));
    badge->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentCenter);
    badge->setTitleEdgeInsets(UIEdgeInsets{0, 0, 0, 0});
    badge->setBackgroundImage(ImageUtil::imageWithColor(KLPalette::rgb(244, 86, 33), CGSizeMake(30, 16)),
                              UIControlStateNormal);
    // Touches pass through the badge to the row below it, so a tap on "new" still opens the field.
    badge->setUserInteractionEnabled(false);
    return badge;
}

}  // namespace KLSelfInfoRows

// ---- KLSelfInfoNormalCell ----

void KLSelfInfoNormalCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    // The content view owns the subviews and the members only watch them, which is why each view
    // is added before its local pointer goes out of scope.
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(CGRectMake(0, 0, width, 45));
    auto content = contentView();
    content->setBackgroundColor(selfInfoGrey(253));
    auto left = alloc<UILabel>();
    left->initWithFrame(CGRectMake(15, 12, 100, kSelfInfoLabelHeight));
    left->setFont(UIFont::systemFontOfSize(16));
    left->setTextColor(selfInfoGrey(22));
    content->addSubview(left);
    leftLabel_ = left;
    auto arrow = alloc<UIImageView>();
    arrow->initWithImage(UIImage::imageNamed("icon_all_arrow"));
    arrow->setFrame(CGRectMake(width - 15 - 8, 16, 8, kSelfInfoArrowHeight));
    // A flexible left margin keeps the arrow 15 points from the right edge when the row gets
    // another width than the screen's.
    arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(arrow);
    arrowImage_ = arrow;
    auto right = alloc<UILabel>();
    right->initWithFrame(CGRectZero);
    right->setFont(UIFont::systemFontOfSize(16));
    right->setTextColor(selfInfoGrey(102));
    right->setTextAlignment(NSTextAlignmentRight);
    // Without this the zero frame would be turned into constraints of its own and fight the ones
    // below. The label gets its height from its text.
    right->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(right);
    rightLabel_ = right;
    // The arrow and the label must both be in the content view before the constraints are
    // activated, as they need a common ancestor. On a 375-point row the arrow starts at 352, so
    // the value runs from 120 to 342 and stays clear of the title, which ends at 115.
    auto distance = NSLayoutConstraint::constraintWithItem(right, NSLayoutAttributeTrailing, NSLayoutRelationEqual, arrow,
                                                           NSLayoutAttributeLeading, 1, -10);
    NSLayoutConstraint::activateConstraints({
        distance,
        NSLayoutConstraint::constraintWithItem(right, NSLayoutAttributeLeading, NSLayoutRelationEqual, content,
                                               NSLayoutAttributeLeading, 1, 120),
        NSLayoutConstraint::constraintWithItem(right, NSLayoutAttributeCenterY, NSLayoutRelationEqual, content,
                                               NSLayoutAttributeCenterY, 1, 0),
    });
    rightLabelDistance_ = distance;
}

std::shared_ptr<KLStyleTagsBtn> KLSelfInfoNormalCell::tipsNew() {
    if (auto badge = tipsNew_.lock()) return badge;
    auto badge = KLSelfInfoRows::makeNewBadge();
    // Starts hidden, so a badge created by a getter call does not show before needNew has decided.
    badge->setHidden(true);
    contentView()->addSubview(badge);
    tipsNew_ = badge;
    return badge;
}

void KLSelfInfoNormalCell::setType(int type) {
    type_ = type;
    // The separators are placed in layoutSubviews, so a new type becomes visible only through a
    // layout pass.
    setNeedsLayout();
    setNeedsDisplay();
}

bool KLSelfInfoNormalCell::needNew(const std::string& title) {
    // Both conditions must hold: no mark stored for this title and the row flagged empty. The flag
    // starts false, and setIsEmpty only stores it, so a change shows at the next layout or the
    // next direct call of this method.
    const bool due = selfInfoNeverOpened(title) && isEmpty_;
    tipsNew()->setHidden(!due);
    return due;
}

UIViewRef KLSelfInfoNormalCell::lineWithTag(long tag) {
    // The tag is the only record of a line, so other views inside the cell must not use these tag
    // numbers. Lines are added to the cell itself rather than the content view, so they span the
    // full width, also beside an accessory.
    if (auto line = viewWithTag(tag)) return line;
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectZero);
    line->setBackgroundColor(selfInfoGrey(236));
    line->setTag(tag);
    addSubview(line);
    return line;
}

void KLSelfInfoNormalCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat W = bounds().size.width;
    const CGFloat H = bounds().size.height;
    // Both lines are looked up on each pass and made again if absent, which lets a row that
    // dropped its top line as type 4 get it back when its type changes.
    auto top = lineWithTag(KLSelfInfoRows::kTopLineTag);
    auto bottom = lineWithTag(KLSelfInfoRows::kBottomLineTag);
    switch (type_) {
        case 1:
            top->setFrame(CGRectMake(0, 0, W, kSelfInfoLine));
            // At y = H the line lies just below the row's bounds, as in types 2 and 3. It can be
            // seen only while the cell does not clip its subviews.
            bottom->setFrame(CGRectMake(10, H, W - 10, kSelfInfoLine));
            break;
        case 2:
            top->setFrame(CGRectMake(10, 0, W - 10, kSelfInfoLine));
            bottom->setFrame(CGRectMake(0, H, W, kSelfInfoLine));
            break;
        case 3:
            top->setFrame(CGRectMake(10, 0, W - 10, kSelfInfoLine));
            bottom->setFrame(CGRectMake(10, H, W - 10, kSelfInfoLine));
            break;
        case 4:
            // The lookup above has just made or found this line, so it has to be taken out on
            // every pass of a type 4 row.
            top->removeFromSuperview();
            bottom->setFrame(CGRectMake(0, H - kSelfInfoLine, W, kSelfInfoLine));
            break;
        default:
            top->setFrame(CGRectMake(0, 0, W, kSelfInfoLine));
            bottom->setFrame(CGRectMake(0, H - kSelfInfoLine, W, kSelfInfoLine));
            break;
    }
    auto arrow = arrowImage();
    CGRect arrowFrame = arrow->frame();
    // Centres for the real row height. At 45 points this gives 16 for the arrow and 12 for the
    // title, the same values as at init; a 61-point row gives 24 and 20.
    arrowFrame.origin.y = (H - kSelfInfoArrowHeight) / 2;
    arrow->setFrame(arrowFrame);
    auto left = leftLabel();
    CGRect leftFrame = left->frame();
    leftFrame.origin.y = (H - kSelfInfoLabelHeight) / 2;
    left->setFrame(leftFrame);
    auto badge = tipsNew();
    const CGSize badgeSize = badge->frame().size;
    // The position is counted back from the arrow's frame, which a hidden arrow keeps. On a
    // 375-point row that is 352 - 6 - 30 = 316.
    badge->setFrame(CGRectMake(arrowFrame.origin.x - kSelfInfoBadgeGap - badgeSize.width,
                               (contentView()->bounds().size.height - badgeSize.height) / 2, badgeSize.width, badgeSize.height));
    // Uses the title on display as the key, so the label text must be exactly the title under
    // which the mark was stored.
    needNew(left->text());
    // A hidden arrow still anchors the value label. Changing the constant from -10 to -1 moves the
    // value's end from 342 to 351 on a 375-point row, using the gap that is no longer needed.
    if (arrow->isHidden()) {
        if (auto distance = rightLabelDistance()) distance->setConstant(-1);
    }
}

// Pressed rows darken only while they lead somewhere (the arrow shows).
void KLSelfInfoNormalCell::setHighlighted(bool highlighted, bool animated) {
    UITableViewCell::setHighlighted(highlighted, animated);
    auto arrow = arrowImage();
    if (highlighted) {
        if (arrow && !arrow->isHidden()) contentView()->setBackgroundColor(selfInfoGrey(231));
    } else {
        // Restored without asking about the arrow, so a row whose arrow was hidden during the
        // press does not stay dark.
        contentView()->setBackgroundColor(selfInfoGrey(253));
    }
}

// ---- KLSelfInfoCustomCell ----

std::shared_ptr<KLSelfInfoCustomCell> KLSelfInfoCustomCell::dequeueReusableCellWithTable(const std::shared_ptr<UITableView>& table) {
    // A null table, an empty reuse pool or a pooled cell of another class all lead to a new cell.
    // A reused one still carries its former content until configCellWithModel is called.
    if (table) {
        if (auto reused = std::dynamic_pointer_cast<KLSelfInfoCustomCell>(table->dequeueReusableCellWithIdentifier(kReuseIdentifier)))
            return reused;
    }
    auto cell = alloc<KLSelfInfoCustomCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kReuseIdentifier);
    return cell;
}

void KLSelfInfoCustomCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 45));
    // Whatever reaches past the row, such as chips in a row that is too low, is cut off instead of
    // covering the next row.
    setClipsToBounds(true);
}

std::shared_ptr<UILabel> KLSelfInfoCustomCell::titleLab() {
    if (titleLab_) return titleLab_;
    titleLab_ = alloc<UILabel>();
    titleLab_->initWithFrame(CGRectMake(0, 0, 70, 31));
    titleLab_->setNumberOfLines(1);
    titleLab_->setFont(UIFont::systemFontOfSize(16));
    titleLab_->setTextColor(selfInfoGrey(22));
    contentView()->addSubview(titleLab_);
    return titleLab_;
}

std::shared_ptr<UILabel> KLSelfInfoCustomCell::detailLab() {
    if (detailLab_) return detailLab_;
    detailLab_ = alloc<UILabel>();
    detailLab_->initWithFrame(CGRectZero);
    detailLab_->setTextAlignment(NSTextAlignmentRight);
    // Zero means no line limit: the text wraps within the frame that the record supplies.
    detailLab_->setNumberOfLines(0);
    detailLab_->setFont(UIFont::systemFontOfSize(16));
    detailLab_->setTextColor(selfInfoGrey(102));
    detailLab_->setClipsToBounds(true);
    contentView()->addSubview(detailLab_);
    return detailLab_;
}

std::shared_ptr<UILabel> KLSelfInfoCustomCell::extraLab() {
    if (extraLab_) return extraLab_;
    extraLab_ = alloc<UILabel>();
    extraLab_->initWithFrame(CGRectZero);
    extraLab_->setNumberOfLines(0);
    extraLab_->setFont(UIFont::fontWithName("Helvetica-Light", 16));
    extraLab_->setTextColor(selfInfoGrey(102));
    contentView()->addSubview(extraLab_);
    return extraLab_;
}

std::shared_ptr<UIImageView> KLSelfInfoCustomCell::arrowImgView() {
    if (arrowImgView_) return arrowImgView_;
    auto arrow = UIImage::imageNamed("icon_all_arrow");
    arrowImgView_ = alloc<UIImageView>();
    // The same picture serves as normal and highlighted image, so the arrow looks unchanged while
    // the row is pressed. The view takes its size from the picture, and layoutSubviews relies on
    // that size.
    arrowImgView_->initWithImage(arrow, arrow);
    contentView()->addSubview(arrowImgView_);
    return arrowImgView_;
}

UIViewRef KLSelfInfoCustomCell::lines() {
    if (auto line = lines_.lock()) return line;
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectZero);
    line->setBackgroundColor(selfInfoGrey(236));
    contentView()->addSubview(line);
    lines_ = line;
    return line;
}

UIViewRef KLSelfInfoCustomCell::tagsView() {
    if (auto tags = tagsView_.lock()) return tags;
    auto tags = alloc<UIView>();
    tags->initWithFrame(bounds());
    contentView()->addSubview(tags);
    tagsView_ = tags;
    return tags;
}

std::shared_ptr<KLStyleTagsBtn> KLSelfInfoCustomCell::tipsNew() {
    if (auto badge = tipsNew_.lock()) return badge;
    auto badge = KLSelfInfoRows::makeNewBadge();
    contentView()->addSubview(badge);
    tipsNew_ = badge;
    return badge;
}

void KLSelfInfoCustomCell::setType(int type) {
    type_ = type;
    // The tagged line itself tells that the work is done, so configuring a reused cell again does
    // not stack a second one.
    if (type != 1 || viewWithTag(KLSelfInfoRows::kCustomTopLineTag)) return;
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 0, bounds().size.width, kSelfInfoLine));
    line->setBackgroundColor(selfInfoGrey(236));
    line->setTag(KLSelfInfoRows::kCustomTopLineTag);
    addSubview(line);
}

void KLSelfInfoCustomCell::configCellWithModel(const std::shared_ptr<KLSelfInfoCellFM>& model) {
    model_ = model;
    auto tags = tagsView();
    // The old chips go before the null checks, so a reused cell loses them even when there is no
    // new record. The loop runs over its own list because removing a chip changes the view's
    // subviews.
    const auto chips = tags->subviews();
    for (const auto& chip : chips) chip->removeFromSuperview();
    if (!model) return;
    const auto& row = model->baseModel();
    if (!row) return;
    switch (row->style) {
        case 0: arrowImgView()->setHidden(true); break;
        case 1: arrowImgView()->setHidden(false); break;
        case 2: extraLab()->setTextColor(selfInfoGrey(row->isExtraEmpty ? 179 : 102)); break;
        case 3:
            if (!row->tags.empty()) {
                detailLab()->setHidden(true);
                layoutTags();
            } else {
                detailLab()->setHidden(false);
                // Written into the record itself, and before the text colour is chosen below: a
                // tag row without tags then shows its detail text in the hint grey 179 instead of
                // 102.
                row->isEmpty = true;
            }
            break;
        default: break;
    }
    setType(model->cellType);
    titleLab()->setText(row->title);
    detailLab()->setText(row->detailText);
    detailLab()->setTextColor(selfInfoGrey(row->isEmpty ? 179 : 102));
    // The getter creates the label, so testing the text first spares rows without a second line an
    // unused view.
    if (!row->extraText.empty()) extraLab()->setText(row->extraText);
    setNeedsLayout();
    // Lays out at once rather than in the next cycle. The record's frames and cell height must
    // therefore be computed before it is handed over.
    layoutIfNeeded();
}

// Up to six chips, two rows of three from the right edge.
void KLSelfInfoCustomCell::layoutTags() {
    // Expects model_ and its row to be set and the former chips to be gone, as configCellWithModel
    // ensures; a separate call would put new chips on top of old ones.
    const auto& row = model_->baseModel();
    const CGFloat S = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat h = model_->cellHeight;
    const std::size_t n = row->tags.size();
    // One row of chips is 20 high; two rows are 20 + 10 + 20 = 50. In an 80-point cell three chips
    // start at y = 30, while six start at 15 and 45.
    const CGFloat y0 = n <= 3 ? (h - 20) / 2 : (h - 50) / 2;
    auto tags = tagsView();
    for (std::size_t k = 0; k < n; ++k) {
        const CGFloat i = static_cast<CGFloat>(k);
        auto chip = alloc<KLStyleTagsBtn>();
        chip->initWithFrame(CGRectZero);
        chip->setModel(row->tags[k]);
        chip->layer()->setCornerRadius(10);
        chip->setClipsToBounds(true);
        chip->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        // Chips 0, 1 and 2 start at S - 92, S - 162 and S - 232. From chip 3 on the offset is 210
        // smaller, so chips 3, 4 and 5 get the same columns again; the formula covers two rows
        // only.
        const CGFloat x = k <= 2 ? S - (70 * i + 70) - 22 : S - (70 * i - 140) - 22;
        const CGFloat y = k <= 2 ? y0 : y0 + std::floor(i / 3) * 30;
        chip->setFrame(CGRectMake(x, y, 60, 20));
        tags->addSubview(chip);
    }
}

void KLSelfInfoCustomCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect content = contentView()->bounds();
    const CGFloat midY = content.size.height / 2;
    auto title = titleLab();
    title->setFrame(CGRectMake(15, midY - 31.0 / 2, 70, 31));
    auto arrow = arrowImgView();
    const CGSize arrowSize = arrow->frame().size;
    // Computed even when the arrow is hidden, because the badge is placed from it.
    const CGFloat arrowX = bounds().size.width - 20 - arrowSize.width;
    arrow->setFrame(CGRectMake(arrowX, midY - arrowSize.height / 2, arrowSize.width, arrowSize.height));
    auto badge = tipsNew();
    const CGSize badgeSize = badge->frame().size;
    badge->setFrame(CGRectMake(arrowX - kSelfInfoBadgeGap - badgeSize.width, midY - badgeSize.height / 2, badgeSize.width,
                               badgeSize.height));
    const auto row = model_ ? model_->baseModel() : nullptr;
    // Here the record decides, not the cell. Without a record or a row the badge is hidden, which
    // matters because this cell's badge is not created hidden.
    badge->setHidden(!(row && model_->needNew(row->title)));
    if (model_) {
        detailLab()->setFrame(model_->detailFrame);
        if (row && !row->extraText.empty()) extraLab()->setFrame(model_->extraLabFrame);
    }
    lines()->setFrame(CGRectMake(0, content.size.height - kSelfInfoLine, content.size.width, kSelfInfoLine));
}
