/*
 * Prepares what chat rows draw and dial: stretchable backgrounds cut from named pictures, round
 * avatars, emoji resolved from escapes, and phone numbers reduced to digits. An avatar view first
 * gets a rounded placeholder, then the load's answer replaces it, falling back to the same
 * placeholder. Rounded placeholders live in one small static cache without a lock, which ties that
 * path to the main thread. The two prepare functions only fill caches ahead of time; avatars show
 * correctly without them.
 */
#include "chat/cells/ChatUtils.h"

#include <vector>

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/WarmUp.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "ui/media/UIImage+RoundedCorner.h"

namespace {

// The insets run top, left, bottom, right; those margins keep their size while the middle
// stretches or tiles. The result is null when no picture has the name.
UIImageRef chatStretchable(const char* name, CGFloat top, CGFloat left, CGFloat bottom, CGFloat right,
                           UIImageResizingMode mode = UIImageResizingModeStretch) {
    auto image = UIImage::imageNamed(name);
    return image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(top, left, bottom, right), mode) : nullptr;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern, such as
// a backslash and quote for a quote, is not matched again. The pattern must not be empty, or the
// loop would never end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Half the height as radius gives a circle only when the size is square, as 20 for 40 by 40.
UIImageRef roundedAvatar(const UIImageRef& image, CGSize size) {
    return UIImage_RoundedCorner::drawRectWithRoundedCorner(image, size.height / 2, size);
}

// A placeholder rounded once per picture and size and shared by every view that shows it: each
// row of a chat shows one of three, and drawing it anew made two bitmaps per row (the view's
// and the picture load's answer with no picture), on the main thread as the page comes in.
// Found by the very picture it was made from, so a picture named again after the named
// pictures were dropped is rounded again. On the main thread, as the cells are.
UIImageRef roundedPlaceholder(const UIImageRef& image, CGSize size) {
    // The source is held weakly, so the cache does not keep a dropped named picture alive; the
    // rounded copy is held strongly, as it is what the cache is for.
    struct Made {
        std::weak_ptr<UIImage> from;
        CGSize size;
        UIImageRef rounded;
    };
    // A few placeholders at a few sizes; the oldest goes past this.
    constexpr std::size_t kKept = 8;
    static std::vector<Made> made;
    if (!image) return nullptr;
    for (const Made& m : made) {
        // Pictures are compared by identity. The null check above matters here: a null image would
        // otherwise equal the expired source of an old entry.
        if (m.size == size && m.from.lock() == image) return m.rounded;
    }
    auto rounded = roundedAvatar(image, size);
    if (!rounded) return nullptr;
    // Dead entries go first, so a live one is pushed out only when eight live ones are left. New
    // entries join at the back and a hit does not move them, so the front is the oldest made, not
    // the least recently used.
    std::erase_if(made, [](const Made& m) { return m.from.expired(); });
    if (made.size() >= kKept) made.erase(made.begin());
    made.push_back({image, size, rounded});
    return rounded;
}

}  // namespace

UIImageRef ChatUtils::makeStretchableIncoming() { return chatStretchable(kIncomingBubbleImage, 27, 12, 12, 5); }
// The side insets mirror the incoming bubble's, with the wide 12-point margin on the right instead
// of the left. This is the one background here that tiles its middle.
UIImageRef ChatUtils::makeStretchableOutgoing() {
    return chatStretchable(kOutgoingBubbleImage, 33, 5, 5, 12, UIImageResizingModeTile);
}
UIImageRef ChatUtils::makeStretchableMsgSend() { return chatStretchable(kMsgSendImage, 7, 7, 7, 7); }
UIImageRef ChatUtils::makeStretchableMsgSendPressed() { return chatStretchable(kMsgSendPressedImage, 7, 7, 7, 7); }
UIImageRef ChatUtils::makeStretchableInvite() { return chatStretchable("btn_invite", 10, 15, 10, 10); }
UIImageRef ChatUtils::makeStretchableInvitePressed() { return chatStretchable("btn_invite_pressed", 10, 15, 10, 10); }
UIImageRef ChatUtils::makeStretchableSend() { return chatStretchable("btu_orange", 7, 7, 7, 7); }
UIImageRef ChatUtils::makeStretchableSendPressed() { return chatStretchable("btu_orange_preesed", 7, 7, 7, 7); }
UIImageRef ChatUtils::makeStretchableSendDisable() { return chatStretchable("btu_orange_50", 4, 4, 4, 4); }
UIImageRef ChatUtils::makeStretchableCloseConvene() { return chatStretchable("button_frame", 5, 6, 5, 6); }
UIImageRef ChatUtils::makeStretchableCloseConvenePressed() { return chatStretchable("button_frame_pressed", 20, 20, 20, 20); }
// Uses the same picture and insets as makeStretchableCloseConvenePressed, so replacing that
// picture changes both.
UIImageRef ChatUtils::makeStretchableForbidConvene() { return chatStretchable("button_frame_pressed", 20, 20, 20, 20); }
UIImageRef ChatUtils::makeStretchableEnrollConvene() { return chatStretchable("button_frame", 15, 15, 15, 15); }
UIImageRef ChatUtils::makeStretchableSystemMessageCellBG() { return chatStretchable("bg_input_white", 15, 20, 15, 20); }
UIImageRef ChatUtils::makeStretchableWeakTextMessageCellBG() { return chatStretchable("bg_gray_ca", 4, 4, 4, 4); }
UIImageRef ChatUtils::makeStretchableTeamTopInfoGray() { return chatStretchable("bg_messagetop_gray", 7, 7, 7, 7); }
UIImageRef ChatUtils::makeStretchableTeamTopInfoOrange() { return chatStretchable("bg_messagetop_orange", 7, 7, 7, 7); }
UIImageRef ChatUtils::makeStretchableIdentityDriver() { return chatStretchable("bg_talk_name_blue", 0, 7, 0, 7); }
UIImageRef ChatUtils::makeStretchableIdentityPassenger() { return chatStretchable("bg_talk_name_green", 0, 7, 0, 7); }
UIImageRef ChatUtils::makeStretchableRichMsgForNoneCellBG() { return chatStretchable("bg_talk_white_d6", 7, 7, 7, 7); }
// The deep bottom inset keeps the lowest 42 points of the picture unstretched however tall the
// background grows.
UIImageRef ChatUtils::makeStretchableRichMsgForOperationCellBG() { return chatStretchable("bg_talk_order", 7, 7, 42, 7); }

std::vector<std::string> ChatUtils::getEmojiArray() {
    std::vector<std::string> emoji;
    auto path = NSBundle::mainBundle()->pathForResource("emoji", "plist");
    if (!path) return emoji;
    // A file that does not read as an array gives an empty list, the same answer as a missing
    // file.
    for (const auto& entry : arrayWithContentsOfFile(*path).value_or(ValueArray{})) {
        auto text = entry.stringValue();
        auto resolved = text ? replaceUnicode(*text) : std::nullopt;
        if (!resolved) {
            platform::log::warn("chat: an emoji entry does not read and is skipped");
            continue;
        }
        emoji.push_back(std::move(*resolved));
    }
    return emoji;
}

// Lets the property-list parser resolve the escapes by turning the text into a quoted old-style
// string, where they are spelled with a capital U. Inner quotes are escaped before the outer pair
// is added; otherwise a"b would end the string after the a.
std::optional<std::string> ChatUtils::replaceUnicode(std::string_view text) {
    std::string quoted(text);
    replaceAll(quoted, "\\u", "\\U");
    replaceAll(quoted, "\"", "\\\"");
    quoted = "\"" + quoted + "\"";
    // Starts as a format other than the one tested below, so a parse that leaves it unset counts
    // as a failure.
    NSPropertyListFormat format = NSPropertyListXMLFormat_v1_0;
    Value plist = NSPropertyListSerialization::propertyListWithData(NSData::fromString(quoted), &format);
    auto resolved = plist.stringValue();
    if (!resolved || format != NSPropertyListOpenStepFormat) return std::nullopt;
    // This matches four visible characters, backslash r backslash n, that are still in the text
    // after parsing, not a real carriage return and line feed.
    replaceAll(*resolved, "\\r\\n", "\n");
    return resolved;
}

void ChatUtils::setAvatarImageViewWithUrlUserCidGender(const std::shared_ptr<UIImageView>& view, const std::string& url,
                                                       const std::string& userCid, std::int64_t gender) {
    if (!view) return;
    auto user = GlobalObj::userInfoEntity();
    // The non-empty test keeps an empty id from matching a user whose own id is empty. A gender
    // other than 1, including 0, takes the female picture.
    const char* name = user && !user->cid.empty() && user->cid == userCid ? kOwnHeadImage
                       : gender == 1                                       ? kMaleHeadImage
                                                                           : kFemaleHeadImage;
    auto placeholder = UIImage::imageNamed(name);
    // The size comes from the bounds, so the view needs its frame before this call. It is read
    // again when the load ends, in case the view was resized meanwhile.
    view->setImage(roundedPlaceholder(placeholder, view->bounds().size));
    // A pending load must not keep a discarded view alive, hence the weak reference. The
    // placeholder is captured strongly, so its cache entry can still be matched when the answer
    // comes.
    std::weak_ptr<UIImageView> weak = view;
    UIImageView_WebCache::setImageWithURL(
        view, url, view->image(), 0,
        [weak, placeholder](const UIImageRef& image, const NSErrorPtr&, ImageCacheType, const std::string&) {
            if (auto v = weak.lock()) {
                const CGSize size = v->bounds().size;
                v->setImage(image ? roundedAvatar(image, size) : roundedPlaceholder(placeholder, size));
            }
        });
}

void ChatUtils::prepareRowImages(std::span<const char* const> shownBeside) {
    // The span may be gone when the work runs, so its pointers are copied. The characters are not,
    // so the names must outlive the work, as string literals do.
    platform::warmUp(platform::WarmUp::ChatRowPictures, [beside = std::vector<const char*>(shownBeside.begin(), shownBeside.end())] {
        for (const char* name : kRowImages) UIImage::imageNamed(name);
        for (const char* name : beside) UIImage::imageNamed(name);
    });
}

// The rounded results are dropped on purpose; the calls are made for their cache entries. Entries
// are found by exact size, so this helps only views of 40 by 40.
void ChatUtils::prepareAvatarPlaceholders() {
    for (const char* name : {kOwnHeadImage, kMaleHeadImage, kFemaleHeadImage})
        roundedPlaceholder(UIImage::imageNamed(name), CGSizeMake(kAvatarSide, kAvatarSide));
}

std::string ChatUtils::removeLastNewLine(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return std::string(text);
}

// A plus counts only before the first digit; every other non-digit is skipped wherever it stands.
std::string ChatUtils::dialableNumber(std::string_view found) {
    std::string number;
    bool plus = false;
    for (char c : found) {
        if (c >= '0' && c <= '9') number += c;
        else if (c == '+' && number.empty()) plus = true;
    }
    if (number.empty()) return number;
    // True when exactly 11 digits starting with 1 follow the prefix, so 13 digits in all after
    // "+86" and 15 with "0086". A landline behind the same prefix normally fails this and keeps
    // it.
    const auto mobileAfter = [&](std::size_t prefix) {
        return number.size() == prefix + 11 && number[prefix] == '1';
    };
    // The prefix is cut only when a plus or the two zeros mark it as a country code; bare digits
    // beginning with 86 stay whole.
    if (plus && number.starts_with("86") && mobileAfter(2)) return number.substr(2);
    if (!plus && number.starts_with("0086") && mobileAfter(4)) return number.substr(4);
    return plus ? "+" + number : number;
}
