/*
 * Builds the block list's row in code and fills it from a user. The nib factories are registered
 * at static initialisation, so a cell asked for by nib name arrives with its subviews laid out and
 * its fields connected. configWithUser then sets the images and texts, and places the sex icon by
 * the measured width of the name. BlackListView is created through the same nib mechanism.
 */
#include "ratings/KLBlackListTableViewCell.h"

#include <algorithm>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/BlackListEntity.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLBlackListTableViewCell) {}
KELO_CLASS(BlackListView) {}

namespace {

constexpr CGFloat kBlackListAvatar = 50;

[[maybe_unused]] const bool kBlackListNibsRegistered = [] {
    platform::registerNib(KLBlackListTableViewCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLBlackListTableViewCell>();
        // The frames below assume this width of 375. The back view and the date label stretch with
        // the cell, while the name and icon are placed again by configWithUser.
        cell->initFromNib(CGRectMake(0, 0, 375, KLBlackListTableViewCell::kRowHeight));
        auto content = cell->contentView();
        auto back = alloc<UIView>();
        back->initFromNib(content->bounds());
        back->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        back->setBackgroundColor(UIColor::clearColor());
        content->addSubview(back);
        auto head = alloc<UIImageView>();
        head->initFromNib(CGRectMake(15, 15, kBlackListAvatar, kBlackListAvatar));
        // Half of the 50-point avatar, which makes it a circle; it has to follow any change of
        // kBlackListAvatar. Clipping is needed for the image itself to be cut to that shape.
        head->layer()->setCornerRadius(25);
        head->setClipsToBounds(true);
        back->addSubview(head);
        auto name = alloc<UILabel>();
        name->initFromNib(CGRectMake(77, 17, 200, 22));
        name->setFont(UIFont::systemFontOfSize(16));
        name->setTextColor(KLPalette::textMain());
        back->addSubview(name);
        auto sex = alloc<UIImageView>();
        sex->initFromNib(CGRectMake(281, 21, 14, 14));
        back->addSubview(sex);
        auto date = alloc<UILabel>();
        date->initFromNib(CGRectMake(77, 45, 283, 18));
        date->setFont(UIFont::systemFontOfSize(13));
        date->setTextColor(KLPalette::textPlaceholder());
        date->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        back->addSubview(date);
        cell->backView = back;
        cell->headIconView = head;
        cell->nameLabel = name;
        cell->sexIconView = sex;
        cell->dateLabel = date;
        return std::vector<id>{cell};
    });
    platform::registerNib("BlackListView", [](const id&, const ValueDictionary&) {
        auto view = alloc<BlackListView>();
        view->initFromNib(CGRectMake(0, 0, 375, 80));
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

std::shared_ptr<UIView> BlackListView::initBlakView() {
    auto objects = UINib::nibWithNibName("BlackListView", nullptr)->instantiateWithOwner(nullptr, ValueDictionary{});
    // Takes the last top-level object, which is the only one the factory above returns, and gives
    // null when the nib yields nothing.
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<UIView>(objects.back());
}

std::string KLBlackListTableViewCell::blockTimeText(const std::string& blackTime) {
    // The label words are part of the pattern, so the caller gets the finished line.
    return ApplicationUtils::formatBasicTime(blackTime, "屏蔽时间 yyyy年MM月dd日 HH:mm");
}

void KLBlackListTableViewCell::configWithUser(const std::shared_ptr<BlackUserInfoEntity>& user) {
    setHasHighlighted(true);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    // Without a user the selection style is still set, but the texts and images stay as they were.
    if (!user) return;
    // Any value other than 1 selects the female images, including one that means no gender was
    // given.
    const bool male = user->gender == 1;
    if (auto head = headIconView.lock()) {
        UIImageView_WebCache::setImageWithURL(head, user->image_url,
                                              UIImage::imageNamed(male ? "F0_default_male_colour" : "F0_default_female_colour"));
    }
    auto name = nameLabel.lock();
    if (name) {
        name->setText(user->nick_name);
        // Measures the name, after which the height goes back to 22 so the text stays centred at
        // 28, level with the icon. The width is capped at 200 so that a long name leaves room for
        // the icon.
        name->sizeToFit();
        CGRect frame = name->frame();
        frame.size.height = 22;
        frame.size.width = std::min<CGFloat>(frame.size.width, 200);
        name->setFrame(frame);
    }
    if (auto sex = sexIconView.lock()) {
        sex->setImage(UIImage::imageNamed(male ? "icon_male" : "icon_female"));
        // Must follow the sizing of the name. A name 60 points wide ends at 137 and puts the icon
        // at 143; one at the cap puts it at 283.
        if (name) sex->setFrame(CGRectMake(CGRectGetMaxX(name->frame()) + 6, 21, 14, 14));
    }
    if (auto date = dateLabel.lock()) date->setText(blockTimeText(user->black_time));
}
