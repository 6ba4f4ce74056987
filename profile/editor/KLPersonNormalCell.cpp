/*
 * Builds the rows of the profile editor: a title on the left and, on the right, a value, a "new"
 * badge, an avatar or a voice icon. Initialisation creates the subviews, a configure call sets
 * their content and visibility and then asks for layout, and layoutSubviews places them. Both cell
 * kinds share the label and badge helpers and the column measures. Whether an empty row shows the
 * badge depends on a per-account entry in the user defaults, read again on every configure call
 * that finds the row empty.
 */
#include "profile/editor/KLPersonNormalCell.h"

#include "core/model/StylishEntity.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/editor/KLStyleTagsBtn.h"
#include "ui/KLPalette.h"
#include "ui/media/KLImageViewForCheck.h"

KELO_CLASS(KLPersonNormalCell) {}
KELO_CLASS(KLPersonalVoiceCell) {}

namespace {

constexpr CGFloat kPersonRowInset = 15;
constexpr CGFloat kPersonRowAccessory = 30;  // room kept for the disclosure indicator
constexpr CGFloat kPersonBadgeWidth = 30;
constexpr CGFloat kPersonBadgeHeight = 16;
constexpr CGFloat kPersonAvatarSide = 60;

CGFloat personScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// The label starts with a zero frame and stays invisible until the cell's layoutSubviews gives it
// one. The parent view retains it.
std::shared_ptr<UILabel> personRowLabel(const UIViewRef& parent, NSTextAlignment alignment) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setNumberOfLines(1);
    label->setTextAlignment(alignment);
    parent->addSubview(label);
    return label;
}

// The badge starts hidden, so a cell that has not been configured yet shows none.
std::shared_ptr<KLStyleTagsBtn> personRowBadge(const UIViewRef& parent) {
    auto badge = alloc<KLStyleTagsBtn>();
    badge->initWithFrame(CGRectMake(0, 0, kPersonBadgeWidth, kPersonBadgeHeight));
    badge->setTitle("new", UIControlStateNormal);
    badge->setTipNew();
    badge->setHidden(true);
    parent->addSubview(badge);
    return badge;
}

// Right end of the value column: before the disclosure indicator.
CGFloat personValueRight(CGFloat width) { return width - kPersonRowAccessory; }

}  // namespace

namespace KLPersonRows {

// The key joins the account id and the row title, so each account has its own badges: id "42" and
// title "性别" give "42性别". Changing a title's wording changes the key, and the badge of that row
// comes back. Without an account id the result is empty, which callers must treat as no key.
std::string seenKey(const std::string& title) {
    const auto cid = KLAuth::userCid();
    return cid ? *cid + title : std::string();
}

bool neverOpened(const std::string& title) {
    const std::string key = seenKey(title);
    // With no account there is nothing to look up, so the row counts as never opened.
    if (key.empty()) return true;
    const auto seen = NSUserDefaults::standardUserDefaults()->stringForKey(key);
    // A missing entry and an empty string both mean never opened; any other text retires the
    // badge.
    return !seen || seen->empty();
}

}  // namespace KLPersonRows

// ---- KLPersonNormalCell ----

void KLPersonNormalCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setFrame(CGRectMake(0, 0, personScreenWidth(), KLPersonRows::kRowHeight));
    auto content = contentView();
    auto left = personRowLabel(content, NSTextAlignmentLeft);
    left->setTextColor(KLPalette::rgb(22, 22, 22));
    leftLabel_ = left;
    rightLabel_ = personRowLabel(content, NSTextAlignmentRight);
    tipNewsBtn_ = personRowBadge(content);
    auto logo = alloc<KLImageViewForCheck>();
    logo->initWithFrame(CGRectMake(0, 0, kPersonAvatarSide, kPersonAvatarSide));
    logo->setHidden(true);
    content->addSubview(logo);
    headLogo_ = logo;
}

// Columns are measured from the screen width, not the content view, which an accessory can narrow.
// At a width of 320 with labelWidth_ 160, the right edge is 320 - 30 = 290, the value starts at 15
// + 160 = 175 and is 115 wide, and the badge starts at 260. This holds only for cells as wide as
// the screen.
void KLPersonNormalCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = personScreenWidth();
    const CGFloat right = personValueRight(width);
    if (auto left = leftLabel()) left->setFrame(CGRectMake(kPersonRowInset, 0, labelWidth_, bounds.size.height));
    const CGFloat valueX = kPersonRowInset + labelWidth_;
    // The clamp keeps the width from going negative when labelWidth_ reaches past the right edge.
    if (auto label = rightLabel()) label->setFrame(CGRectMake(valueX, 0, std::max<CGFloat>(0, right - valueX), bounds.size.height));
    if (auto badge = tipNewsBtn())
        badge->setFrame(CGRectMake(right - kPersonBadgeWidth, (bounds.size.height - kPersonBadgeHeight) / 2,
                                   kPersonBadgeWidth, kPersonBadgeHeight));
    if (auto logo = headLogo())
        logo->setFrame(CGRectMake(right - kPersonAvatarSide, (bounds.size.height - kPersonAvatarSide) / 2,
                                  kPersonAvatarSide, kPersonAvatarSide));
    if (auto tags = tagsView_.lock()) tags->setFrame(bounds);
}

// Creates the tag container on first use and returns the same one afterwards. The cell holds it
// weakly while the content view owns it, so once removed from there it is rebuilt on the next
// call.
UIViewRef KLPersonNormalCell::tagsView() {
    if (auto tags = tagsView_.lock()) return tags;
    auto tags = alloc<UIView>();
    tags->initWithFrame(bounds());
    // Touches pass through the container, which covers the whole row, so the row can still be
    // selected.
    tags->setUserInteractionEnabled(false);
    contentView()->addSubview(tags);
    tagsView_ = tags;
    return tags;
}

// Flag 1 marks a filled row: the value shows in the secondary colour without a badge. Any other
// flag marks an empty one, where the badge and the placeholder text exclude each other because
// they share the right edge.
void KLPersonNormalCell::configCellWithLeftTitleAndRightContentAndRightClourFlag(const std::string& title,
                                                                                 const std::string& text,
                                                                                 std::int64_t flag) {
    auto left = leftLabel();
    auto right = rightLabel();
    auto badge = tipNewsBtn();
    // A reused cell may still show the avatar, which would also keep catching touches in hitTest.
    if (auto logo = headLogo()) logo->setHidden(true);
    left->setText(title);
    right->setText(text);
    right->setNumberOfLines(1);
    labelWidth_ = personScreenWidth() / 2;
    isempty_ = 1;
    if (flag == 1) {
        isempty_ = 0;
        right->setTextColor(KLPalette::textSecondary());
        right->setHidden(false);
        badge->setHidden(true);
    } else {
        right->setTextColor(KLPalette::textPlaceholder());
        // Matched by the displayed title, so this text must stay equal to the one the table passes
        // in. The row keeps the colour of a filled value but still counts as empty, and so can
        // carry the badge.
        if (title == "情感状态") {
            isempty_ = 1;
            right->setTextColor(KLPalette::textSecondary());
        }
        // needNew reads isempty_, so it has to be set before this call.
        const bool fresh = needNew(title);
        badge->setHidden(!fresh);
        right->setHidden(fresh);
        // With styles present the text stays hidden even when no badge is shown. styleAry_ is read
        // here, so it must be filled before the cell is configured.
        if (!styleAry_.empty()) right->setHidden(true);
    }
    if (title == "性别") setHasTopLine(true);
    setNeedsLayout();
}

bool KLPersonNormalCell::needNew(const std::string& title) const {
    return isempty_ == 1 && KLPersonRows::neverOpened(title);
}

// Fills the avatar row from the current user's record rather than from arguments. It hides the
// value and the badge, which would otherwise overlap the picture at the right edge.
void KLPersonNormalCell::configCell() {
    auto user = KLUser::currentUser();
    auto logo = headLogo();
    logo->setHidden(false);
    const std::string small = user->valueForProperty("logourl").stringValue().value_or("");
    const std::string big = user->valueForProperty("biglogourl").stringValue().value_or("");
    UIImageView_WebCache::setImageWithURL(logo, small, UIImage::imageNamed("default_head"), WebImageRetryFailed);
    // Without a large picture the small address is used, so the image view gets an address
    // whenever either exists.
    logo->setImageUrl(big.empty() ? small : big);
    logo->setRoundedCornerFrom(true);
    // Half of the 60 point avatar side, which makes the picture a circle; it must change together
    // with kPersonAvatarSide.
    logo->layer()->setCornerRadius(30);
    logo->setClipsToBounds(true);
    leftLabel()->setText("头像");
    labelWidth_ = personScreenWidth() / 2;
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setHasTopLine(true);
    rightLabel()->setHidden(true);
    tipNewsBtn()->setHidden(true);
    setNeedsLayout();
}

// A touch on the avatar goes to the image (its zoom viewer), any other to the row.
UIViewRef KLPersonNormalCell::hitTest(CGPoint point, const UIEventRef& event) {
    // The hidden check leaves ordinary rows alone, since their avatar view still exists with a
    // frame. The point arrives in the cell's coordinates and is converted before it is compared
    // with the picture's bounds.
    if (auto logo = headLogo(); logo && !logo->isHidden()) {
        const CGPoint inLogo = convertPointToView(point, logo);
        if (CGRectContainsPoint(logo->bounds(), inLogo)) return logo;
    }
    return KLTableViewCell::hitTest(point, event);
}

// ---- KLPersonalVoiceCell ----

void KLPersonalVoiceCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setFrame(CGRectMake(0, 0, personScreenWidth(), KLPersonRows::kRowHeight));
    auto content = contentView();
    auto left = personRowLabel(content, NSTextAlignmentLeft);
    left->setTextColor(KLPalette::rgb(22, 22, 22));
    leftLabel_ = left;
    rightLabel_ = personRowLabel(content, NSTextAlignmentRight);
    auto icon = alloc<UIImageView>();
    icon->initWithImage(UIImage::imageNamed("icon_avatar_voice"));
    icon->setHidden(true);
    content->addSubview(icon);
    rightImgView_ = icon;
    tipNewsBtn_ = personRowBadge(content);
}

// Uses the same columns as the ordinary row, with the title width fixed at half the screen.
void KLPersonalVoiceCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = personScreenWidth();
    const CGFloat right = personValueRight(width);
    const CGFloat half = width / 2;
    if (auto left = leftLabel()) left->setFrame(CGRectMake(kPersonRowInset, 0, half, bounds.size.height));
    if (auto label = rightLabel()) label->setFrame(CGRectMake(kPersonRowInset + half, 0, right - kPersonRowInset - half, bounds.size.height));
    if (auto badge = tipNewsBtn())
        badge->setFrame(CGRectMake(right - kPersonBadgeWidth, (bounds.size.height - kPersonBadgeHeight) / 2,
                                   kPersonBadgeWidth, kPersonBadgeHeight));
    if (auto icon = rightImgView()) {
        // The icon keeps its image's own size; 20 by 20 stands in when the image could not be
        // loaded.
        CGSize size = icon->image() ? icon->image()->size() : CGSizeMake(20, 20);
        icon->setFrame(CGRectMake(right - size.width, (bounds.size.height - size.height) / 2, size.width, size.height));
    }
}

// Exactly one of icon, badge and placeholder text is visible afterwards. Flag 1 shows the icon and
// hides the text, although the text is still set; otherwise the badge shows until the row has been
// opened, and the text after that.
void KLPersonalVoiceCell::configCellWithLeftTitleAndRightContentAndRightClourFlag(const std::string& title,
                                                                                  const std::string& text,
                                                                                  std::int64_t flag) {
    auto right = rightLabel();
    auto badge = tipNewsBtn();
    auto icon = rightImgView();
    leftLabel()->setText(title);
    right->setText(text);
    right->setNumberOfLines(1);
    isempty_ = 1;
    if (flag == 1) {
        isempty_ = 0;
        right->setTextColor(KLPalette::textSecondary());
        right->setHidden(true);
        badge->setHidden(true);
        icon->setHidden(false);
    } else {
        right->setTextColor(KLPalette::textPlaceholder());
        const bool fresh = needNew(title);
        right->setHidden(fresh);
        icon->setHidden(true);
        badge->setHidden(!fresh);
    }
    setNeedsLayout();
}

bool KLPersonalVoiceCell::needNew(const std::string& title) const {
    return isempty_ == 1 && KLPersonRows::neverOpened(title);
}
