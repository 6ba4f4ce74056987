/*
 * Builds the grabbed-order card in code, under a nib name, and fills it from a ride. The
 * registered builder creates the parts, hands them to the view through connect and returns the
 * finished card. Setting a ride runs loadMainView, which chooses the car block, sets the card's
 * height, writes the message and then fills in the driver. The name must be sized before
 * placeIcons runs, because the icons are placed from its right edge. The same card can be given
 * another ride, so the height and the star row are worked out afresh.
 */
#include "app/push/AttentionView.h"

#include <cstdio>

#include "core/model/DriverEntity.h"
#include "core/model/SimpleRideEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"

KELO_CLASS(AttentionView) {}

namespace {

constexpr CGFloat kAttentionViewWidth = 270;
constexpr CGFloat kAttentionIconGap = 5;
// Under the car photo, the card's last part.
constexpr CGFloat kAttentionBottomMargin = 15;

// The one orange of the card, shared by the score and the two message values.
UIColorRef attentionOrange() { return UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1); }
UIColorRef attentionGrey(double value) { return UIColor::colorWithRed(value / 255, value / 255, value / 255, 1); }

template <class T>
std::shared_ptr<T> attentionPart(const CGRect& frame) {
    // Parts go through initFromNib with a frame in the parent's coordinates, the way a view loaded
    // from a nib is set up.
    auto part = alloc<T>();
    part->initFromNib(frame);
    return part;
}

std::shared_ptr<UILabel> attentionLabel(const CGRect& frame, CGFloat size, double grey) {
    auto label = attentionPart<UILabel>(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(attentionGrey(grey));
    return label;
}

// The message card over the driver row and the car block.
[[maybe_unused]] const bool kAttentionXibRegistered = [] {
    // The bool exists only so that this registration runs during static initialisation. The
    // builder makes a new set of parts on each call, so cards do not share views.
    platform::registerNib(kAttentionXibName, [](const id&, const ValueDictionary&) {
        // The starting height fits the layout with a photo: the photo starts at 135, is 80 high
        // and has 15 points under it, which gives 230. loadMainView changes it once a ride is set.
        auto view = attentionPart<AttentionView>(CGRectMake(0, 0, kAttentionViewWidth, 230));
        view->setBackgroundColor(UIColor::whiteColor());
        auto date = attentionLabel(CGRectMake(15, 15, kAttentionViewWidth - 30, 40), 14, 51);
        // Zero lines means no line limit, so a long message wraps within the 40-point frame.
        date->setNumberOfLines(0);
        date->setTextAlignment(NSTextAlignmentCenter);
        auto head = attentionPart<UIImageView>(CGRectMake(15, 70, 50, 50));
        auto name = attentionLabel(CGRectMake(75, 72, 100, 20), 15, 51);
        auto gender = attentionPart<UIImageView>(CGRectMake(180, 75, 14, 14));
        auto vip = attentionPart<UIImageView>(CGRectMake(199, 75, 14, 14));
        vip->setImage(UIImage::imageNamed("icon_vip"));
        auto driverInfo = attentionPart<UIView>(CGRectMake(75, 96, kAttentionViewWidth - 90, 30));
        auto carType = attentionLabel(CGRectMake(0, 0, kAttentionViewWidth - 90, 14), 12, 102);
        auto stars = attentionPart<UIView>(CGRectMake(0, 16, 70, 14));
        auto score = attentionLabel(CGRectMake(75, 16, 50, 14), 12, 255);
        // Replaces the grey of 255, plain white, that the helper needed as an argument.
        score->setTextColor(attentionOrange());
        driverInfo->addSubview(carType);
        driverInfo->addSubview(stars);
        driverInfo->addSubview(score);
        auto carPhoto = attentionPart<UIImageView>(CGRectMake(15, 135, kAttentionViewWidth - 30, 80));
        carPhoto->setContentMode(UIViewContentModeScaleAspectFill);
        // Aspect fill scales the photo until it covers the frame, so the overflow has to be cut
        // off or it would be drawn over the rest of the card.
        carPhoto->setClipsToBounds(true);
        for (const UIViewRef& part : std::vector<UIViewRef>{date, head, name, gender, vip, driverInfo, carPhoto})
            view->addSubview(part);
        // The view keeps only weak references to its parts. They live on because their superviews
        // own them, so each part must be in the view tree before this builder returns.
        view->connect(date, head, gender, vip, name, carType, stars, score, driverInfo, carPhoto);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

void AttentionView::connect(const std::shared_ptr<UILabel>& date, const std::shared_ptr<UIImageView>& head,
                            const std::shared_ptr<UIImageView>& gender, const std::shared_ptr<UIImageView>& vip,
                            const std::shared_ptr<UILabel>& name, const std::shared_ptr<UILabel>& carType,
                            const UIViewRef& stars, const std::shared_ptr<UILabel>& score, const UIViewRef& driverInfo,
                            const std::shared_ptr<UIImageView>& carPhoto) {
    dateLabel_ = date;
    headImage_ = head;
    genderImageView_ = gender;
    vipIcon_ = vip;
    nameLabel_ = name;
    carTypeLabel_ = carType;
    starBackView_ = stars;
    scoreLabel_ = score;
    driverInfoBackView_ = driverInfo;
    carPhotoImage_ = carPhoto;
}

// Setting a ride refreshes the card at once. A null entity replaces the old one, but loadMainView
// then stops after the corners and leaves the shown content as it was.
void AttentionView::setRideEntity(const std::shared_ptr<SimpleRideEntity>& entity) {
    rideEntity_ = entity;
    loadMainView();
}

std::optional<AttentionView::SplitMessage> AttentionView::splitMessage(const std::string& message) {
    auto count = [&message](char c) { return std::count(message.begin(), message.end(), c); };
    // Exactly two of each bracket are required, so "[a][b][c]" and "车费[25元]" are refused here. The
    // brackets are single ASCII bytes, which never occur inside a multi-byte UTF-8 character, so
    // searching by byte is sound.
    if (count('[') != 2 || count(']') != 2) return std::nullopt;
    const std::size_t open1 = message.find('[');
    // Each search starts where the previous one ended, so the four positions come out in the order
    // open, close, open, close. A nested "[a[b]]" finds no second opening after its first closing
    // and is refused.
    const std::size_t close1 = message.find(']', open1);
    const std::size_t open2 = close1 == std::string::npos ? std::string::npos : message.find('[', close1);
    const std::size_t close2 = open2 == std::string::npos ? std::string::npos : message.find(']', open2);
    // Two pairs, each opened before it is closed.
    if (close1 == std::string::npos || open2 == std::string::npos || close2 == std::string::npos) return std::nullopt;
    if (message.find(']') < open1 || message.find('[', open1 + 1) < close1) return std::nullopt;
    const std::string before = message.substr(0, open1);
    const std::string first = message.substr(open1 + 1, close1 - open1 - 1);
    const std::string between = message.substr(close1 + 1, open2 - close1 - 1);
    const std::string second = message.substr(open2 + 1, close2 - open2 - 1);
    const std::string after = message.substr(close2 + 1);
    SplitMessage split;
    // A space takes the place of each bracket, even where the text beside it is empty; a message
    // that starts with "[" therefore starts with a space.
    split.text = before + " " + first + " " + between + " " + second + " " + after;
    // Locations count UTF-16 units, as attributed-text ranges do, not the bytes used for the
    // searches above. For "预计[08:30]出发，车费[25元]" the first value starts at 2 + 1 = 3 and is 5 long.
    split.firstLocation = NSString::length(before) + 1;
    split.firstLength = NSString::length(first);
    // The two ones are the spaces on either side of the middle text. In the same message this
    // gives 3 + 5 + 1 + 5 + 1 = 15, with a length of 3.
    split.secondLocation = split.firstLocation + split.firstLength + 1 + NSString::length(between) + 1;
    split.secondLength = NSString::length(second);
    return split;
}

void AttentionView::loadMainView() {
    layer()->setCornerRadius(5);
    setClipsToBounds(true);
    auto head = headImage();
    if (head) {
        // Half of the 50-point avatar, which makes it a circle.
        head->layer()->setCornerRadius(25);
        head->setClipsToBounds(true);
    }
    // The rounding above needs no ride, so it is applied even to an empty card.
    if (!rideEntity_) return;
    // May be null. The car block, height and message below cope with that, so a ride without a
    // driver still shows its message.
    const auto driver = rideEntity_->driver_user_info;
    auto carPhoto = carPhotoImage();
    auto driverInfo = driverInfoBackView();

    // Car data.
    if (driver && driver->driverInfo) {
        if (!driver->driverInfo->carPhotoUrl.empty()) {
            if (carPhoto) {
                // An earlier ride may have hidden the photo, so it is shown again explicitly.
                carPhoto->setHidden(false);
                UIImageView_WebCache::setImageWithURL(carPhoto, driver->driverInfo->carPhotoUrl,
                                                      UIImage::imageNamed("bj_photo_default"));
            }
        } else if (carPhoto) {
            carPhoto->setHidden(true);
        }
    } else {
        if (driverInfo) driverInfo->setHidden(true);
        if (carPhoto) carPhoto->setHidden(true);
    }
    // The card ends under what it shows: without the photo, right under the driver's row.
    if (carPhoto) {
        CGRect card = frame();
        const CGRect photo = carPhoto->frame();
        // Computed from the photo's fixed frame and not from the current height, so repeated fills
        // do not add up: 135 + 80 + 15 = 230 with the photo, 135 without.
        card.size.height = carPhoto->isHidden() ? photo.origin.y : CGRectGetMaxY(photo) + kAttentionBottomMargin;
        setFrame(card);
    }

    // The message.
    if (auto date = dateLabel()) {
        const std::string& message = rideEntity_->rideMessage;
        if (auto split = splitMessage(message)) {
            auto text = NSMutableAttributedString::attributedStringWithString(split->text, {});
            text->addAttribute(NSForegroundColorAttributeName, Value(attentionOrange()),
                               NSMakeRange(split->firstLocation, split->firstLength));
            text->addAttribute(NSForegroundColorAttributeName, Value(attentionOrange()),
                               NSMakeRange(split->secondLocation, split->secondLength));
            date->setAttributedText(text);
        } else {
            date->setText(message);
        }
    }
    if (!driver) return;
    // Any gender value other than 1 gets the female avatar placeholder and icon.
    const bool male = driver->gender == 1;
    if (head) {
        UIImageView_WebCache::setImageWithURL(
            head, driver->logourl, UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour"));
    }
    if (auto name = nameLabel()) {
        name->setText(driver->name);
        // Shrinks the label to its text, so that placeIcons measures from the end of the name and
        // not from the 100-point frame the builder gave it.
        name->sizeToFit();
    }
    if (auto gender = genderImageView()) gender->setImage(UIImage::imageNamed(male ? "icon_male" : "icon_female"));
    // Only the value 3 shows the badge; missing driver data counts as not verified.
    placeIcons(driver->driverInfo && driver->driverInfo->allVerified == 3);
    if (auto carType = carTypeLabel()) carType->setText(driver->driverInfo ? driver->driverInfo->carTypeName : "");

    // Without statistics the score is 0, which shows as an empty rating of "0.0分".
    const double score = driver->stat_info ? driver->stat_info->as_driver_average_score : 0;
    if (auto stars = starBackView()) {
        // A second ride replaces the row instead of stacking another one.
        for (const auto& old : stars->subviews()) old->removeFromSuperview();
        stars->addSubview(ApplicationUtils::creatStarsWithFrame(CGRectMake(0, 0, 70, 14), score));
    }
    if (auto scoreText = scoreLabel()) {
        char buffer[32];
        // One decimal, rounded: 4.75 shows as "4.8分".
        std::snprintf(buffer, sizeof buffer, "%.1f", score);
        scoreText->setText(std::string(buffer) + "分");
    }
}

// Puts the gender icon and the badge after the name. Positions are first computed from the name's
// full width, then pushed back from the right limit if they pass it, and the name gives up
// whatever width is lacking. The frames are written only at the end.
void AttentionView::placeIcons(bool verified) {
    auto name = nameLabel();
    auto gender = genderImageView();
    auto vip = vipIcon();
    // The name and gender icon are required; the badge is optional and is checked wherever it is
    // used.
    if (!name || !gender) return;
    if (vip) vip->setHidden(!verified);
    // On a card 270 wide the limit is 265.
    const CGFloat limit = bounds().size.width - kAttentionIconGap;
    CGRect nameFrame = name->frame();
    CGRect genderFrame = gender->frame();
    genderFrame.origin.x = CGRectGetMaxX(nameFrame) + kAttentionIconGap;
    CGRect vipFrame = vip ? vip->frame() : CGRectZero;
    if (verified && vip) {
        vipFrame.origin.x = CGRectGetMaxX(genderFrame) + kAttentionIconGap;
        if (CGRectGetMaxX(vipFrame) > limit) {
            // The badge is pinned to the limit and the gender icon is placed back from it. With
            // icons 14 wide, the badge lands at 251 and the gender icon at 251 - 5 - 14 = 232.
            vipFrame.origin.x = limit - vipFrame.size.width;
            genderFrame.origin.x = vipFrame.origin.x - kAttentionIconGap - genderFrame.size.width;
        }
    } else if (CGRectGetMaxX(genderFrame) > limit) {
        // Without a badge the gender icon takes the last place itself, at 265 - 14 = 251.
        genderFrame.origin.x = limit - genderFrame.size.width;
    }
    const CGFloat nameRight = genderFrame.origin.x - kAttentionIconGap;
    // With the gender icon at 232 the name must end at 227, so a name starting at 75 is cut to 152
    // points. The lower bound of 0 prevents a negative width.
    if (CGRectGetMaxX(nameFrame) > nameRight) nameFrame.size.width = std::max<CGFloat>(0, nameRight - nameFrame.origin.x);
    name->setFrame(nameFrame);
    gender->setFrame(genderFrame);
    if (vip) vip->setFrame(vipFrame);
}
