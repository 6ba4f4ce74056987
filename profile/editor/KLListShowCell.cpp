#include "profile/editor/KLListShowCell.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLListShowCell) {}

void KLListShowCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(CGRectMake(0, 0, width, kHeight));
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(15, 0, width - 70, kHeight));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(KLPalette::textMain());
    contentView()->addSubview(label);
    leftLabel_ = label;
    auto check = alloc<UIImageView>();
    check->initWithImage(UIImage::imageNamed("b28_choice"));
    check->setFrame(CGRectMake(width - 37, (kHeight - 22) / 2, 22, 22));
    check->setHidden(true);
    contentView()->addSubview(check);
    selectImage_ = check;
    ApplicationUtils::addLineWithFram(CGRectMake(0, 0, width, 0.5), contentView());
    ApplicationUtils::addLineWithFram(CGRectMake(0, kHeight - 0.5, width, 0.5), contentView());
}
