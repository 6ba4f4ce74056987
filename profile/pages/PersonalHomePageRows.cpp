/*
 * Builds the profile rows in code and fills them from user records. A static initialiser registers
 * one builder per nib name; loading a nib creates the cell and its subviews and hands them over
 * through setOutlets, which must come before any configuring or measuring because those methods
 * use the outlets directly. A detail row turns a record into a UserBasicInfo, picks title and text
 * by item type, and is measured from the label it has just filled. The statistics row reads the
 * stored user from GlobalObj, while the picture row gets its addresses from the caller.
 */
#include "profile/pages/PersonalHomePageRows.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/model/PersonalityEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLUserInfoDetailCell) {}
KELO_CLASS(KLPersonalHomePageInfoCell) {}
KELO_CLASS(KLUserDynamicInfoCell) {}

namespace {

// The right column starts at 15 + 80 = 95 and keeps 15 free at the right edge, so a 320 pt wide
// row leaves it 210 pt. The nib builder and layoutSubviews both work from these values and have to
// agree, since the height is measured before layout runs.
constexpr CGFloat kDetailLeftWidth = 80;
constexpr CGFloat kDetailMargin = 15;
constexpr CGFloat kDetailTop = 12;

// The label starts with an empty frame; the builder or the cell's layoutSubviews has to place it
// before it can show text.
std::shared_ptr<UILabel> rowLabel(CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

// Runs during static initialisation, so the three names are registered without an explicit call.
// The bool exists only to trigger the lambda, hence maybe_unused.
[[maybe_unused]] const bool kPersonalHomeRowNibsRegistered = [] {
    platform::registerNib(KLUserInfoDetailCell::kNibName, [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto cell = alloc<KLUserInfoDetailCell>();
        cell->initFromNib(CGRectMake(0, 0, width, KLUserInfoDetailCell::kMinimumHeight));
        auto left = rowLabel(15, KLPalette::textSecondary());
        auto right = rowLabel(15, KLPalette::textMain());
        // The frame is needed already here: measuredHeight wraps the text at this label's width,
        // and a height may be asked for before the first layout pass. The left label can wait for
        // layoutSubviews because nothing measures it.
        right->setFrame(CGRectMake(kDetailMargin + kDetailLeftWidth, kDetailTop, width - 2 * kDetailMargin - kDetailLeftWidth, 21));
        cell->contentView()->addSubview(left);
        cell->contentView()->addSubview(right);
        cell->setOutlets(left, right);
        return std::vector<id>{cell};
    });
    platform::registerNib(KLPersonalHomePageInfoCell::kNibName, [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto cell = alloc<KLPersonalHomePageInfoCell>();
        cell->initFromNib(CGRectMake(0, 0, width, 60));
        std::shared_ptr<UILabel> labels[3];
        for (int i = 0; i < 3; ++i) {
            labels[i] = rowLabel(18, KLPalette::textMain());
            labels[i]->setTextAlignment(NSTextAlignmentCenter);
            // Width is a CGFloat, so the thirds are not cut to whole points: at 320 the labels
            // start at 0, 106.67 and 213.33.
            labels[i]->setFrame(CGRectMake(i * width / 3, 0, width / 3, 60));
            // Flexible width and side margins let the three columns keep their share when the
            // content view gets another width than the screen's.
            labels[i]->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleLeftMargin |
                                           UIViewAutoresizingFlexibleRightMargin);
            cell->contentView()->addSubview(labels[i]);
        }
        cell->setOutlets(labels[0], labels[1], labels[2]);
        return std::vector<id>{cell};
    });
    platform::registerNib(KLUserDynamicInfoCell::kNibName, [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto cell = alloc<KLUserDynamicInfoCell>();
        cell->initFromNib(CGRectMake(0, 0, width, 80));
        std::vector<std::shared_ptr<UIImageView>> views;
        for (int i = 0; i < 4; ++i) {
            auto view = alloc<UIImageView>();
            // Squares of 60 with a gap of 5: the left edges are 15, 80, 145 and 210, and the last
            // one ends at 270.
            view->initFromNib(CGRectMake(kDetailMargin + i * 65, 10, 60, 60));
            // Out of sight until it is given a picture.
            view->setHidden(true);
            cell->contentView()->addSubview(view);
            views.push_back(view);
        }
        // The order of the vector is the order of the pictures, since configCellWithImgs pairs
        // slots and addresses by index.
        cell->setOutlets(std::move(views));
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// ---- KLUserInfoDetailCell ----

std::string KLUserInfoDetailCell::titleForItemType(long itemType) {
    // Indexed by section, then row. The first group is a filler that makes type 10 land in group
    // 1; type 21 gives group 2, row 1, "我的范儿". A new row needs an entry here and a case in
    // textForItemType.
    static const std::vector<std::vector<std::string>> titles = {
        {""}, {"家乡", "常出没地", "年龄层", "公司", "情感状态"}, {"个性签名", "我的范儿"}};
    const long group = itemType / 10, row = itemType % 10;
    // Negative types are refused on their own because the remainder keeps the sign: -5 gives group
    // 0 and row -5, which both upper bounds would let through. Type 15 fails the row bound, as
    // group 1 ends at row 4.
    if (itemType < 0 || group >= static_cast<long>(titles.size()) || row >= static_cast<long>(titles[group].size())) return "";
    return titles[group][row];
}

// The case numbers have to stay in step with the positions in the title table, or a title would
// stand beside another field's text.
std::string KLUserInfoDetailCell::textForItemType(const UserBasicInfo& info, long itemType) {
    switch (itemType) {
        case 10: return info.homeTown;
        case 11: return info.appearArea;
        case 12: return info.ageSection;
        case 13: return info.companyName;
        case 14: return info.marriedStatus;
        case 20: return info.signature;
        case 21: return info.stylish;
        default: return "";
    }
}

// Reads through the entity's own optional getters, unlike basicInfoOfUser, which goes to the
// nested records. A missing value becomes an empty text.
UserBasicInfo KLUserInfoDetailCell::basicInfoOfCurrentUser(const UserInfoEntity& user) {
    UserBasicInfo info;
    info.homeTown = user.getHomeTownForShow().value_or("");
    info.appearArea = user.getApperAreaForShow().value_or("");
    info.ageSection = user.getAgeLevelForShow().value_or("");
    info.signature = user.getSignatureForShow().value_or("");
    info.stylish = user.getStylishesForShow().value_or("");
    info.marriedStatus = user.getMarriedStatusForShow().value_or("");
    info.companyName = user.getCompanyNameForShow().value_or("");
    return info;
}

namespace {

// Another user's texts, from either kind of record.
template <class Record>
UserBasicInfo detailTextsOfRecord(const Record& user) {
    // The texts are spread over two optional sub-records. If one is absent its fields stay empty
    // and the other is still used. Both entity types fit the template because they name these
    // members alike.
    UserBasicInfo info;
    if (const auto& p = user.personality) {
        info.homeTown = p->getHomeTownForShow();
        info.ageSection = p->getAgeLevelForShow();
        info.stylish = p->getStylishesForShow();
        info.companyName = p->getCompanyNameForShow();
        info.marriedStatus = p->getMarriedStatusForShow();
    }
    if (const auto& profile = user.user_profile_info) {
        info.appearArea = profile->getApperAreaForShow();
        info.signature = profile->getSignatureForShow();
    }
    return info;
}

}  // namespace

UserBasicInfo KLUserInfoDetailCell::basicInfoOfUser(const UserInfoEntity& user) { return detailTextsOfRecord(user); }

UserBasicInfo KLUserInfoDetailCell::basicInfoOfUser(const UserSimpleEntity& user) { return detailTextsOfRecord(user); }

void KLUserInfoDetailCell::setOutlets(std::shared_ptr<UILabel> left, std::shared_ptr<UILabel> right) {
    leftLabel_ = std::move(left);
    rightLabel_ = std::move(right);
}

// A null user still updates the row: the title is set and the right text is emptied. The overloads
// for other users return early instead and leave the row as it was.
void KLUserInfoDetailCell::configWithCurrentUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType) {
    updateCellWithUserBasicInfoItemType(user ? basicInfoOfCurrentUser(*user) : UserBasicInfo{}, itemType);
}

void KLUserInfoDetailCell::configWithUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType) {
    if (!user) return;
    updateCellWithUserBasicInfoItemType(basicInfoOfUser(*user), itemType);
}

void KLUserInfoDetailCell::configWithUserEntityItemType(const std::shared_ptr<UserSimpleEntity>& user, long itemType) {
    if (!user) return;
    updateCellWithUserBasicInfoItemType(basicInfoOfUser(*user), itemType);
}

// Measures the plain text in the label's font, without the extra line spacing, which
// heightForCurrentConfiguration adds itself. The result depends on the label's current text, font
// and width, so all three must be set first.
CGFloat KLUserInfoDetailCell::measuredHeight(long* lines) const {
    const std::string text = rightLabel_->text();
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(rightLabel_->font()));
    const CGRect rect = NSStringDrawing::boundingRectWithSize(
        text, CGSizeMake(rightLabel_->bounds().size.width, 10000),
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading, attributes);
    const CGFloat lineHeight = rightLabel_->font()->lineHeight();
    // Part of a line is dropped: a height of 54 at a line height of 18 gives 3, and 50 gives 2.
    // The check avoids a division by zero.
    if (lines) *lines = lineHeight > 0 ? static_cast<long>(std::floor(rect.size.height / lineHeight)) : 0;
    return rect.size.height;
}

void KLUserInfoDetailCell::updateCellWithUserBasicInfoItemType(const UserBasicInfo& info, long itemType) {
    leftLabel_->setText(titleForItemType(itemType));
    const std::string text = textForItemType(info, itemType);
    // The text has to be in the label before measuring, because measuredHeight reads it from
    // there.
    rightLabel_->setText(text);
    long lines = 0;
    measuredHeight(&lines);
    if (lines > 1) {
        auto paragraph = alloc<NSMutableParagraphStyle>();
        paragraph->setLineSpacing(kLineSpacing);
        auto attributed = NSMutableAttributedString::attributedStringWithString(text);
        const NSRange all = NSMakeRange(0, attributed->length());
        // Font and colour are copied from the label because an attributed string brings its own
        // attributes; with the paragraph style alone the text could lose the row's look.
        attributed->addAttribute(NSFontAttributeName, Value(rightLabel_->font()), all);
        attributed->addAttribute(NSForegroundColorAttributeName, Value(rightLabel_->textColor()), all);
        attributed->addAttribute(NSParagraphStyleAttributeName, Value(std::static_pointer_cast<NSObject>(paragraph)), all);
        rightLabel_->setAttributedText(attributed);
    }
    setNeedsLayout();
}

// Works on whatever the label holds, so the heightOfCell methods configure the cell first.
CGFloat KLUserInfoDetailCell::heightForCurrentConfiguration() {
    rightLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
    long lines = 0;
    CGFloat h = measuredHeight(&lines);
    const long shown = rightLabel_->numberOfLines();
    // A limit of 0 means unlimited lines and skips this. Otherwise the height is cut to the lines
    // that can be shown: five measured lines with a limit of 3 count as 3.
    if (shown > 0 && lines > shown) {
        h = shown * rightLabel_->font()->lineHeight();
        lines = shown;
    }
    // A text below 35 pt high gets the minimum row, which covers a single line and an empty text.
    if (h + 10 < kMinimumHeight) return kMinimumHeight;
    // Adds 30 for the margins and one spacing between neighbouring lines, thus one fewer than
    // there are lines. Three lines of 18 give 54 + 30 + 16 = 100.
    return h + 30 + (lines * kLineSpacing - kLineSpacing);
}

// Measuring configures this very cell, so its title and text are replaced by those of the given
// item; the same holds for the two overloads below.
CGFloat KLUserInfoDetailCell::heightOfCellByCurrentUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType) {
    configWithCurrentUserEntityItemType(user, itemType);
    return heightForCurrentConfiguration();
}

CGFloat KLUserInfoDetailCell::heightOfCellByUserEntityItemType(const std::shared_ptr<UserInfoEntity>& user, long itemType) {
    configWithUserEntityItemType(user, itemType);
    return heightForCurrentConfiguration();
}

CGFloat KLUserInfoDetailCell::heightOfCellByUserEntityItemType(const std::shared_ptr<UserSimpleEntity>& user, long itemType) {
    configWithUserEntityItemType(user, itemType);
    return heightForCurrentConfiguration();
}

void KLUserInfoDetailCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width;
    leftLabel_->setFrame(CGRectMake(kDetailMargin, kDetailTop, kDetailLeftWidth, 21));
    const CGFloat rightWidth = width - 2 * kDetailMargin - kDetailLeftWidth;
    // Uses the content view's real width, which can differ from the screen width assumed by the
    // nib builder.
    const CGSize fitted = rightLabel_->sizeThatFits(CGSizeMake(rightWidth, contentView()->bounds().size.height));
    // The height is capped at the space below the top margin, so the text cannot run past the
    // row's bottom: 33 in a row of 45.
    rightLabel_->setFrame(CGRectMake(kDetailMargin + kDetailLeftWidth, kDetailTop, rightWidth,
                                     std::min(fitted.height, contentView()->bounds().size.height - kDetailTop)));
}

// ---- KLPersonalHomePageInfoCell ----

void KLPersonalHomePageInfoCell::setOutlets(std::shared_ptr<UILabel> number, std::shared_ptr<UILabel> kilometre,
                                            std::shared_ptr<UILabel> kilogram) {
    number_ = std::move(number);
    kilometre_ = std::move(kilometre);
    kilogram_ = std::move(kilogram);
}

KLPersonalHomePageInfoCell::Figures KLPersonalHomePageInfoCell::figuresOf(const UserInfoEntity& user) {
    Figures figures;
    if (const auto& stat = user.stat_info) {
        figures.rides = stat->booking_pay_num + stat->booking_serve_num;
        // The metres are added before the division: 1999 and 1001 give 3 km, while cutting each
        // part first would give 2.
        figures.kilometres = static_cast<std::int32_t>(stat->as_passenger_sum_meters + stat->as_driver_sum_meters) / 1000;
    }
    // Rounded as the "%.0f" format rounds.
    char text[32];
    // Starts from the already cut kilometres: 2999 m count as 2 km, and 2 × 0.27 = 0.54 prints as
    // "1".
    std::snprintf(text, sizeof text, "%.0f", figures.kilometres * 0.27);
    figures.kilograms = std::atoi(text);
    return figures;
}

void KLPersonalHomePageInfoCell::getInfo() {
    auto user = GlobalObj::userInfoEntity();
    // Without a stored user the row shows zeros rather than keeping old figures.
    const Figures figures = user ? figuresOf(*user) : Figures{};
    auto show = [](const std::shared_ptr<UILabel>& label, const std::string& number, const std::string& unit) {
        auto text = NSMutableAttributedString::attributedStringWithString(number + unit);
        // Both lengths come from attributed strings, so the ranges use the units addAttribute
        // counts in. Byte lengths would not fit, as "公里" takes six bytes in UTF-8.
        const NSUInteger numberLength = NSMutableAttributedString::attributedStringWithString(number)->length();
        const NSRange unitRange = NSMakeRange(numberLength, text->length() - numberLength);
        text->addAttribute(NSFontAttributeName, Value(label->font()), NSMakeRange(0, numberLength));
        text->addAttribute(NSForegroundColorAttributeName, Value(label->textColor()), NSMakeRange(0, numberLength));
        text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(11)), unitRange);
        text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(102, 102, 102)), unitRange);
        label->setAttributedText(text);
    };
    show(number_, std::to_string(figures.rides), "次");
    show(kilometre_, std::to_string(figures.kilometres), "公里");
    show(kilogram_, std::to_string(figures.kilograms), "千克");
}

// ---- KLUserDynamicInfoCell ----

void KLUserDynamicInfoCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
}

void KLUserDynamicInfoCell::configCellWithImgs(const std::vector<std::string>& addresses) {
    // Runs over the slots, not the addresses, so addresses beyond the last slot are ignored.
    for (std::size_t i = 0; i < imageViews_.size(); ++i) {
        const auto& view = imageViews_[i];
        // A slot beyond the list keeps what it shows; one that never had a picture stays out of sight.
        if (i >= addresses.size()) {
            if (!view->image()) view->setHidden(true);
            continue;
        }
        view->setHidden(false);
        UIImageView_WebCache::setImageWithURL(view, addresses[i], nullptr, WebImageRetryFailed);
        // Filling a square with an oblong picture makes it larger than the view, so it must be
        // clipped or it would cover its neighbours.
        view->setContentMode(UIViewContentModeScaleAspectFill);
        view->setClipsToBounds(true);
    }
}
