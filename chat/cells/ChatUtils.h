#pragma once
// What the chat's cells, the chat screen, the emoji keyboard and the recent-chat list share:
// the stretchable bubble and button images, the emoji list ("emoji.plist" of the bundle, each
// entry's \uXXXX escapes turned into characters; an entry that does not read is skipped), the
// circular avatar loader and two text operations. No state.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/UIImage.h"

class UIImageView;

class ChatUtils {
public:
    // The pictures message rows show, by name: the bubbles (incoming, outgoing, a rich
    // message's), the failure, delivered and read marks, the avatar placeholders (the user's
    // own, a man's, a woman's).
    static constexpr const char* kIncomingBubbleImage = "bg_message_white";
    static constexpr const char* kOutgoingBubbleImage = "bg_message_gray";
    static constexpr const char* kRichBubbleImage = "bg_chat_bubble_right";
    static constexpr const char* kFailureMarkImage = "icon_message_failure";
    static constexpr const char* kDeliveredMarkImage = "icon_deliver";
    static constexpr const char* kReadMarkImage = "icon_read";
    static constexpr const char* kOwnHeadImage = "default_head";
    static constexpr const char* kMaleHeadImage = "F0_default_male_colour";
    static constexpr const char* kFemaleHeadImage = "F0_default_female_colour";
    static constexpr const char* kMsgSendImage = "bg_graysend_76";
    static constexpr const char* kMsgSendPressedImage = "bg_graysend_76_press";
    static constexpr const char* kRowImages[] = {kIncomingBubbleImage, kOutgoingBubbleImage, kRichBubbleImage,
                                                 kFailureMarkImage,    kDeliveredMarkImage,   kReadMarkImage,
                                                 kOwnHeadImage,        kMaleHeadImage,        kFemaleHeadImage};

    static UIImageRef makeStretchableIncoming();
    static UIImageRef makeStretchableOutgoing();
    static UIImageRef makeStretchableMsgSend();
    static UIImageRef makeStretchableMsgSendPressed();
    static UIImageRef makeStretchableInvite();
    static UIImageRef makeStretchableInvitePressed();
    static UIImageRef makeStretchableSend();
    static UIImageRef makeStretchableSendPressed();
    static UIImageRef makeStretchableSendDisable();
    static UIImageRef makeStretchableCloseConvene();
    static UIImageRef makeStretchableCloseConvenePressed();
    static UIImageRef makeStretchableForbidConvene();
    static UIImageRef makeStretchableEnrollConvene();
    static UIImageRef makeStretchableSystemMessageCellBG();
    static UIImageRef makeStretchableWeakTextMessageCellBG();
    static UIImageRef makeStretchableTeamTopInfoGray();
    static UIImageRef makeStretchableTeamTopInfoOrange();
    static UIImageRef makeStretchableIdentityDriver();
    static UIImageRef makeStretchableIdentityPassenger();
    static UIImageRef makeStretchableRichMsgForNoneCellBG();
    static UIImageRef makeStretchableRichMsgForOperationCellBG();

    // The emoji of the emoji keyboard, in file order; empty without the file.
    static std::vector<std::string> getEmojiArray();
    // The text with its Unicode escapes (backslash, "u", four hex digits; a surrogate pair
    // makes one character) resolved as an old-style property-list string does; nullopt when
    // the text does not read so.
    static std::optional<std::string> replaceUnicode(std::string_view text);
    // Shows the circular placeholder at once ("default_head" for the current user, else by
    // gender), then the downloaded avatar, rounded the same way (the placeholder when none).
    static void setAvatarImageViewWithUrlUserCidGender(const std::shared_ptr<UIImageView>& view, const std::string& url,
                                                       const std::string& userCid, std::int64_t gender);
    // Has a worker decode the pictures message rows show (kRowImages), and those of the parts
    // shown beside them (the input bar's), into the named pictures, as the warm-up
    // ChatRowPictures (runloop/WarmUp.h: once per process), so that a screen's first rows find
    // them there instead of decoding them on the main thread as its first page is drawn.
    // Returns at once.
    static void prepareRowImages(std::span<const char* const> shownBeside = {});
    // The side of a row's round avatar.
    static constexpr CGFloat kAvatarSide = 40;
    // Rounds the three placeholders at the rows' avatar size into the placeholders' cache, on
    // the main thread as the rows would at a first page.
    static void prepareAvatarPlaceholders();
    // Without one trailing "\n".
    static std::string removeLastNewLine(std::string_view text);
    // A found phone number as the call sheet takes it: its digits, with a leading "+" kept;
    // "+86" or "0086" before an 11-digit mobile (1 and ten digits) dropped. Nothing is cut
    // otherwise ("010-12345678" stays "01012345678"). Empty when no digit is left.
    static std::string dialableNumber(std::string_view found);
    // The text unchanged.
    static std::string trimWhitespace(std::string_view text) { return std::string(text); }
};
