/*
 * Builds and fills two table rows, one with the user's avatar and masked phone number, one with
 * the company name and logo. Each row creates its subviews once in its init method and fills them
 * in a separate config method, which reads the current user's data itself. The cells keep only
 * weak references to the subviews, whose lifetime rests on the content view, so init must run
 * before config.
 */
#include "profile/editor/KLSelfSetInfoLogoCell.h"

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSelfSetInfoLogoCell) {}
KELO_CLASS(KLCompanyCell) {}

namespace {

constexpr CGFloat kLogoCellHeight = 100;
constexpr CGFloat kLogoSide = 80;
constexpr CGFloat kCompanyCellHeight = 45;

}  // namespace

// Keeps the first three characters and whatever follows the seventh, so "13812345678" becomes
// "138****5678". The mask is always four stars, even when fewer characters are hidden: "12345"
// becomes "123****".
std::string KLSelfSetInfoLogoCell::maskedPhone(const std::string& phone) {
    // Characters, not bytes: a number typed with wide digits must not be cut inside one.
    const std::size_t length = NSString::length(phone);
    // Up to three characters there is nothing to hide; returning here also keeps the cut at 3
    // inside the text. An empty phone stays empty.
    if (length <= 3) return phone;
    const std::string head = NSString::substringToIndex(phone, 3);
    // Index 7 is the eighth character. With seven or fewer there is no tail, and the test avoids
    // cutting past the end.
    const std::string tail = length > 7 ? NSString::substringFromIndex(phone, 7) : std::string();
    return head + "****" + tail;
}

void KLSelfSetInfoLogoCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(CGRectMake(0, 0, width, kLogoCellHeight));
    auto logo = alloc<UIImageView>();
    logo->initWithFrame(CGRectMake(15, (kLogoCellHeight - kLogoSide) / 2, kLogoSide, kLogoSide));
    contentView()->addSubview(logo);
    // Stored only after addSubview: the member is weak, so the content view has to keep the image
    // view alive once the local pointer is gone.
    headLogo_ = logo;
    auto phone = alloc<UILabel>();
    // Starts at 15 + 80 + 15 = 110 and ends 30 short of the right edge: at width 320 the label is
    // 180 wide and stops at 290.
    phone->initWithFrame(CGRectMake(15 + kLogoSide + 15, 0, width - kLogoSide - 60, kLogoCellHeight));
    phone->setFont(UIFont::systemFontOfSize(16));
    phone->setTextColor(KLPalette::textMain());
    contentView()->addSubview(phone);
    phoneLabel_ = phone;
    ApplicationUtils::addLineWithFram(CGRectMake(0, 0, width, 0.5), contentView());
    ApplicationUtils::addLineWithFram(CGRectMake(0, kLogoCellHeight - 0.5, width, 0.5), contentView());
    contentView()->setBackgroundColor(KLPalette::rgb(253, 253, 253));
}

void KLSelfSetInfoLogoCell::configCell() {
    auto entity = GlobalObj::userInfoEntity();
    auto logo = headLogo();
    // Without a user entity the address is empty and the default head serves as the placeholder.
    UIImageView_WebCache::setImageWithURL(logo, entity ? entity->logoUrl : std::string(), UIImage::imageNamed("default_head"));
    // Half of kLogoSide, which makes the square a circle; change both together. Clipping is needed
    // for the image to follow the rounded corner.
    logo->layer()->setCornerRadius(40);
    logo->setClipsToBounds(true);
    phoneLabel()->setText(maskedPhone(entity ? entity->phone : std::string()));
    // Turns off the system's selection look, since setHighlighted draws the pressed state by
    // itself.
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

void KLSelfSetInfoLogoCell::setHighlighted(bool highlighted, bool animated) {
    UITableViewCell::setHighlighted(highlighted, animated);
    // The normal colour must match the one set in initWithStyleReuseIdentifier, or the row would
    // change its shade after the first touch.
    contentView()->setBackgroundColor(highlighted ? KLPalette::rgb(231, 231, 231) : KLPalette::rgb(253, 253, 253));
}

void KLCompanyCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(CGRectMake(0, 0, width, kCompanyCellHeight));
    auto left = alloc<UILabel>();
    left->initWithFrame(CGRectMake(15, 0, 80, kCompanyCellHeight));
    left->setFont(UIFont::systemFontOfSize(15));
    left->setTextColor(KLPalette::textMain());
    contentView()->addSubview(left);
    leftLab_ = left;
    auto logo = alloc<UIImageView>();
    logo->initWithFrame(CGRectMake(width - 30 - 25, (kCompanyCellHeight - 25) / 2, 25, 25));
    logo->setHidden(true);
    contentView()->addSubview(logo);
    logoIcon_ = logo;
    auto right = alloc<UILabel>();
    // Begins where the left label ends (15 + 80 = 95) and stops 65 before the right edge, 10 short
    // of the logo, which starts at width - 55.
    right->initWithFrame(CGRectMake(95, 0, width - 95 - 65, kCompanyCellHeight));
    right->setFont(UIFont::systemFontOfSize(15));
    right->setTextAlignment(NSTextAlignmentRight);
    contentView()->addSubview(right);
    rightLab_ = right;
}

void KLCompanyCell::configCompanyCell() {
    const Value personality = KLUser::currentUser()->valueForProperty("personality");
    const auto name = personality["company_name"].stringValue();
    const auto logoAddress = personality["company_logo"].stringValue();
    // Leaves before any view is touched, so a new row keeps its hidden logo and blank labels, and
    // a reused row keeps what it showed before.
    if (!name || !logoAddress) return;
    leftLab()->setText("公司");
    rightLab()->setText(*name);
    rightLab()->setTextColor(KLPalette::textSecondary());
    logoIcon()->setHidden(false);
    UIImageView_WebCache::setImageWithURL(logoIcon(), *logoAddress);
}
