/*
 * Builds, places and fills a passenger card in separate steps that share the subview pointers.
 * buildFromNib creates the subviews, and awakeFromNib gives them their fixed look.
 * updateViewWithUserInfo then writes a passenger into them and asks for a new layout, because
 * layoutSubviews sizes the score box from its text. Until buildFromNib has run, the other steps
 * see a null pointer and skip their work.
 */
#include "trip/riding/KLMultiRideOtherPassengerView.h"

#include <algorithm>

#include "core/model/PersonalityEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserStatEntity.h"
#include "matching/MatchingViewParts.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/riding/KLRiderContact.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLMultiRideOtherPassengerView) {}

namespace {

constexpr CGFloat kOtherPassengerPhotoSide = 45;
constexpr CGFloat kOtherPassengerButtonSide = 44;

// Registers the nib name during static initialization, so it is known before loadFromNib asks for
// it. The constant exists only to make that call run.
[[maybe_unused]] const bool kOtherPassengerNibRegistered = MatchingViewParts::registerBuiltNib<KLMultiRideOtherPassengerView>(
    KLMultiRideOtherPassengerView::kNibName, CGRectMake(0, 0, 375, 83));

// The button gets no title, so the accessibility label is the only text that names it. No action
// is attached here.
std::shared_ptr<UIButton> otherPassengerButton(const UIViewRef& parent, const char* label) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setAccessibilityLabel(label);
    parent->addSubview(button);
    return button;
}

}  // namespace

// Returns null when the nib yields nothing or when its last object is of another class, so callers
// must check the result.
std::shared_ptr<KLMultiRideOtherPassengerView> KLMultiRideOtherPassengerView::loadFromNib(const std::shared_ptr<NSObject>& owner) {
    auto objects = loadNibNamed(nullptr, kNibName, owner);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLMultiRideOtherPassengerView>(objects.back());
}

// Creation order sets the stacking: the photo button goes over the photo to take its touches, and
// the gender mark comes later so that it shows on top of both. The score label is a child of the
// score box, so its frame is in the box's coordinates.
void KLMultiRideOtherPassengerView::buildFromNib() {
    auto self = this->self<UIView>();
    setBackgroundColor(UIColor::whiteColor());
    photoImageView_ = MatchingViewParts::image(self);
    photoImageView_->setContentMode(UIViewContentModeScaleAspectFill);
    photoBtn_ = otherPassengerButton(self, "同行乘客头像");
    genderImageView_ = MatchingViewParts::image(self);
    userNameLabel_ = UILabel_Plain::label(self, 16, KLPalette::textMain());
    starView_ = MatchingViewParts::view(self);
    starView_->setBackgroundColor(KLPalette::accent());
    starNumLabel_ = UILabel_Plain::label(starView_, 11, UIColor::whiteColor());
    starNumLabel_->setTextAlignment(NSTextAlignmentCenter);
    timesLabel_ = UILabel_Plain::label(self, 12, KLPalette::textSecondary());
    professionLabel_ = UILabel_Plain::label(self, 13, KLPalette::rgb(153, 153, 153));
    callPhoneBtn_ = otherPassengerButton(self, "打电话");
    chatBtn_ = otherPassengerButton(self, "聊天");
}

void KLMultiRideOtherPassengerView::awakeFromNib() {
    UIView::awakeFromNib();
    // The chat button is the last subview buildFromNib creates, so when it is set the others used
    // below are set too.
    if (!chatBtn_) return;
    chatBtn_->setBackgroundImage(UIImage::imageNamed("icon_message_orange"), UIControlStateNormal);
    chatBtn_->setBackgroundImage(UIImage::imageNamed("icon_message_orange_press"), UIControlStateHighlighted);
    chatBtn_->setBackgroundImage(UIImage::imageNamed("icon_message_gray"), UIControlStateDisabled);
    chatBtn_->setEnabled(true);
    callPhoneBtn_->setBackgroundImage(UIImage::imageNamed("b22_icon_phone"), UIControlStateNormal);
    callPhoneBtn_->setBackgroundImage(UIImage::imageNamed("b22_icon_phone_press"), UIControlStateHighlighted);
    callPhoneBtn_->setBackgroundImage(UIImage::imageNamed("b22_icon_phone_grey"), UIControlStateDisabled);
    // Calling stays off until updateViewWithUserInfo finds a phone number.
    callPhoneBtn_->setEnabled(false);
    // Half of 45 gives a radius of 22.5, which makes the square photo a circle. The clipping is
    // needed as well, since the radius alone does not crop the picture.
    photoImageView_->layer()->setCornerRadius(kOtherPassengerPhotoSide / 2);
    photoImageView_->setClipsToBounds(true);
    starView_->layer()->setCornerRadius(4);
    starView_->setClipsToBounds(true);
}

void KLMultiRideOtherPassengerView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!photoImageView_) return;
    const CGFloat width = bounds().size.width;
    const CGFloat height = bounds().size.height;
    const CGFloat middle = height / 2;
    photoImageView_->setFrame(CGRectMake(15, middle - kOtherPassengerPhotoSide / 2, kOtherPassengerPhotoSide, kOtherPassengerPhotoSide));
    photoBtn_->setFrame(photoImageView_->frame());
    // Puts the 14-point mark inside the photo's lower right corner: x runs from 46 to 60, where
    // the photo ends.
    genderImageView_->setFrame(CGRectMake(15 + kOtherPassengerPhotoSide - 14, middle + kOtherPassengerPhotoSide / 2 - 14, 14, 14));
    // The row is placed from the right edge inwards, and the text takes what remains. At width 375
    // the call button starts at 316, the chat button at 262 and the text at 70, which leaves 182
    // points for the text.
    callPhoneBtn_->setFrame(CGRectMake(width - 15 - kOtherPassengerButtonSide, middle - kOtherPassengerButtonSide / 2,
                                       kOtherPassengerButtonSide, kOtherPassengerButtonSide));
    chatBtn_->setFrame(CGRectMake(callPhoneBtn_->frame().origin.x - 10 - kOtherPassengerButtonSide, middle - kOtherPassengerButtonSide / 2,
                                  kOtherPassengerButtonSide, kOtherPassengerButtonSide));
    const CGFloat textX = 15 + kOtherPassengerPhotoSide + 10;
    const CGFloat textWidth = std::max<CGFloat>(0, chatBtn_->frame().origin.x - 10 - textX);
    // 66 is the height of the text block, whose last row starts at 46 and is 20 high. A height of
    // 83 gives a top of 8.5; a card lower than 66 starts the text at 0.
    const CGFloat top = std::max<CGFloat>(0, (height - 66) / 2);
    userNameLabel_->setFrame(CGRectMake(textX, top, textWidth, 22));
    // The label must be measured before the box is sized. A text 30 wide gives a box of 38, and
    // the ride count then starts 6 points after it. The label is afterwards stretched to the whole
    // box, where its centred text keeps 4 points on each side.
    starNumLabel_->sizeToFit();
    const CGFloat starWidth = starNumLabel_->frame().size.width + 8;
    starView_->setFrame(CGRectMake(textX, top + 26, starWidth, 16));
    starNumLabel_->setFrame(starView_->bounds());
    timesLabel_->setFrame(CGRectMake(textX + starWidth + 6, top + 25, std::max<CGFloat>(0, textWidth - starWidth - 6), 18));
    professionLabel_->setFrame(CGRectMake(textX, top + 46, textWidth, 20));
}

std::string KLMultiRideOtherPassengerView::professionText(const SimpleUserEntity& user) {
    std::string text = user.industry_name;
    // A missing personality record counts as no profession.
    if (user.personality && !user.personality->profession.empty()) text += " " + user.personality->profession;
    return text.empty() ? kNoProfessionText : text;
}

void KLMultiRideOtherPassengerView::updateViewWithUserInfo(const std::shared_ptr<SimpleUserEntity>& user) {
    // A null user leaves the card showing what it had before.
    if (!user || !photoImageView_) return;
    const bool male = user->gender == 1;
    UIImageView_WebCache::setImageWithURL(photoImageView_, user->logourl,
                                          UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour"));
    genderImageView_->setImage(UIImage::imageNamed(male ? "icon_male" : "icon_female"));
    userNameLabel_->setText(user->name);
    const auto& stats = user->stats;
    starNumLabel_->setText(KLRiderContact::scoreText(stats ? stats->as_passenger_average_score : 0));
    // The ride count is the sum of two counters, so 3 and 2 show as 5 rides. The first is widened
    // before the addition so that the sum is made in long long. Without stats both the score and
    // the count are formatted from 0.
    timesLabel_->setText(
        KLRiderContact::ridesText(stats ? static_cast<long long>(stats->booking_pay_num) + stats->booking_serve_num : 0));
    professionLabel_->setText(professionText(*user));
    callPhoneBtn_->setEnabled(!user->phone.empty());
    // The new score text can change the width of its box and so move the ride count beside it.
    setNeedsLayout();
}
