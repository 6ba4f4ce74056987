/*
 * Builds one reply row, fills it from a JSON record and tells how high the row must be for that
 * record. The nib factory creates the subviews and wires the weak outlets, awakeFromNib attaches
 * the gestures, and configCellWithInfo then writes a record into the outlets. heightForCell and
 * layoutSubviews share the figure 52, what a row needs beyond its text, so the measured height and
 * the label's frame agree only while both use it.
 */
#include "social/detail/KLPostReplyCell.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/text/KLLinkOpener.h"
#include "ui/text/NQSelectableLabel.h"

KELO_CLASS(KLPostReplyCell) {}

namespace {

constexpr CGFloat kReplyAvatarSide = 40;

// Gives a field as text whether the server sent a string or a number: gender 2 and "2" both come
// out as "2". A missing key, null, a boolean or a nested value gives an empty string. The contains
// check must come first, because operator[] on a const Json may not be used with an absent key.
std::string replyJsonText(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) return {};
    const Json& value = record[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// Returns a reference into record, valid only while record lives. The empty object is static so
// that the fallback reference outlives the call.
const Json& replyUserInfo(const Json& record) {
    static const Json empty = Json::object();
    if (record.is_object() && record.contains("reply_user_info") && record["reply_user_info"].is_object()) {
        return record["reply_user_info"];
    }
    return empty;
}

// Avatar, name and time on the first line, the text under the name.
[[maybe_unused]] const bool kPostReplyCellNibRegistered = [] {
    platform::registerNib(KLPostReplyCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLPostReplyCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLPostReplyCell::kMinimumHeight));
        auto avatar = alloc<UIImageView>();
        avatar->initFromNib(CGRectMake(15, 15, kReplyAvatarSide, kReplyAvatarSide));
        auto name = alloc<UILabel>();
        name->initFromNib(CGRectMake(65, 15, 200, 18));
        name->setFont(UIFont::systemFontOfSize(14));
        auto date = alloc<UILabel>();
        date->initFromNib(CGRectMake(265, 15, 95, 16));
        date->setFont(UIFont::systemFontOfSize(12));
        date->setTextAlignment(NSTextAlignmentRight);
        // Keeps the time 15 points off the right edge (265 + 95 = 360 of 375) when the row grows
        // wider than the template.
        date->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        auto text = alloc<NQSelectableLabel>();
        text->initFromNib(CGRectMake(65, 38, 295, 18));
        text->setFont(UIFont::systemFontOfSize(15));
        for (const UIViewRef& view : {UIViewRef(avatar), UIViewRef(name), UIViewRef(date), UIViewRef(text)}) {
            cell->contentView()->addSubview(view);
        }
        // The outlets are weak, so the views must already be in the content view, which keeps them
        // alive once this function's own pointers are gone.
        cell->avatarView = avatar;
        cell->nameLabel = name;
        cell->dateLabel = date;
        cell->contentLabel = text;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// Needs avatarView wired beforehand; without it the long press still works but no avatar tap is
// attached.
void KLPostReplyCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    avatarTap_ = alloc<UITapGestureRecognizer>();
    avatarTap_->initWithTarget(self(), SEL("avatarTapped:", &KLPostReplyCell::avatarTapped));
    avatarTap_->setCancelsTouchesInView(true);
    if (auto avatar = avatarView.lock()) {
        // An image view ignores touches by default, so the tap would never fire without this.
        avatar->setUserInteractionEnabled(true);
        avatar->addGestureRecognizer(avatarTap_);
    }
    longPress_ = alloc<UILongPressGestureRecognizer>();
    longPress_->initWithTarget(self(), SEL("longPressed:", &KLPostReplyCell::longPressed));
    addGestureRecognizer(longPress_);
}

void KLPostReplyCell::avatarTapped(const std::shared_ptr<UITapGestureRecognizer>& recognizer) {
    if (auto d = delegate.lock()) d->handleImageTaped(recognizer);
}

void KLPostReplyCell::longPressed(const std::shared_ptr<UILongPressGestureRecognizer>& recognizer) {
    if (auto d = delegate.lock()) d->cellLongPress(recognizer);
}

// Used for both display and measuring, so the height always belongs to the string shown. With
// re_user_name "Li" and content "hi" it gives "回复Li：hi"; without a name, just "hi".
std::string KLPostReplyCell::replyText(const Json& record) {
    const std::string content = replyJsonText(record, "content");
    const std::string to = replyJsonText(record, "re_user_name");
    return to.empty() ? content : "回复" + to + "：" + content;
}

// Missing fields are written as empty text or the placeholder rather than skipped, so a reused
// cell shows nothing of its previous record.
void KLPostReplyCell::configCellWithInfo(const Json& record) {
    const Json& user = replyUserInfo(record);
    if (auto name = nameLabel.lock()) name->setText(replyJsonText(user, "name"));
    if (auto label = contentLabel.lock()) {
        label->setNumberOfLines(0);
        label->setSelectionHandler([](NSRange, const std::string& text) { KLLinkOpener::openLinkText(text); });
        const std::string text = replyText(record);
        auto attributed = NSMutableAttributedString::attributedStringWithString(text);
        // The length comes from the attributed string because the std::string counts bytes, and a
        // Chinese character takes several of them.
        const NSRange whole = NSMakeRange(0, attributed->length());
        attributed->addAttribute(NSFontAttributeName, Value(label->font()), whole);
        attributed->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::textMain()), whole);
        const std::string to = replyJsonText(record, "re_user_name");
        if (!to.empty()) {
            // The search stops at the first match, so a name repeated later in the content keeps
            // the main colour. The accent is added after the whole-range colour in order to
            // replace it there.
            const NSRange found = NSString::rangeOfString(text, to);
            if (found.found()) attributed->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::accent()), found);
        }
        label->setAttributedText(attributed);
    }
    user_cid = replyJsonText(record, "user_cid");
    if (auto date = dateLabel.lock()) {
        // Expects fourteen digits, year down to second; text that yields no date leaves the label
        // blank.
        auto when = NSDate_Stringfied::dateFromStringWithFormatter(replyJsonText(record, "create_time"), "yyyyMMddHHmmss");
        date->setText(when ? NSDate_Stringfied::generalTimeIntervalToNow(*when) : std::string());
    }
    if (auto avatar = avatarView.lock()) {
        // Only "2" selects the female placeholder; any other value, or none, gets the male one.
        const bool female = replyJsonText(user, "gender") == "2";
        auto placeholder = UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour");
        UIImageView_WebCache::setImageWithURL(avatar, replyJsonText(user, "logourl"), placeholder);
    }
}

// Also fills the cell with the record, as a side effect. The measuring is done on a separate label
// with the same font, so the visible label's frame stays untouched.
CGFloat KLPostReplyCell::heightForCell(const Json& record) {
    configCellWithInfo(record);
    auto label = contentLabel.lock();
    auto avatar = avatarView.lock();
    if (!label || !avatar) return kMinimumHeight;
    // With a 375-point screen and a 40-point avatar this is 295. layoutSubviews subtracts twice
    // the avatar's width instead, which matches only while the avatar is 40 wide and the cell as
    // wide as the screen; change both together.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 40 - avatar->frame().size.width;
    auto measure = alloc<UILabel>();
    measure->initWithFrame(CGRectZero);
    measure->setNumberOfLines(0);
    measure->setFont(label->font());
    measure->setText(replyText(record));
    const CGFloat textHeight = measure->sizeThatFits(CGSizeMake(width, 100000)).height;
    // A text height of 36.4 gives 36 + 52 = 88, while 17.9 gives 69 and is raised to 70.
    return std::max<CGFloat>(std::floor(textHeight) + 52, kMinimumHeight);
}

void KLPostReplyCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (auto name = nameLabel.lock()) name->setTextColor(KLPalette::textSecondary());
    if (auto date = dateLabel.lock()) date->setTextColor(KLPalette::textPlaceholder());
    if (auto avatar = avatarView.lock()) {
        avatar->layer()->setCornerRadius(avatar->frame().size.height / 2);
        avatar->setClipsToBounds(true);
        avatar->layer()->setBorderWidth(1);
        avatar->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
        avatar->setUserInteractionEnabled(true);
        if (auto text = contentLabel.lock()) {
            // Only the size changes; the origin stays as the nib set it. A 70-point row leaves 70
            // - 52 = 18 for the text, which is also the lower limit, so a shorter row cannot
            // shrink the label further.
            CGRect frame = text->frame();
            frame.size.width = bounds().size.width - 2 * avatar->frame().size.width;
            frame.size.height = std::max<CGFloat>(bounds().size.height - 52, 18);
            text->setFrame(frame);
        }
    }
}
