/*
 * Builds a menu from entries, one button per row inside a bubble image view, above a clear button
 * that fills the whole menu. Building only prepares the views; a show method then sizes the menu
 * to the key window, adds it there and places the bubble. A tap on a row or on the clear layer
 * reaches the delegate first and then removes the menu from its window. The bubble's height is
 * summed up while rows are added, and both the show methods and each later layout pass rely on it.
 */
#include "ui/KLPopDownMenuView.h"

#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/media/UIImage+Grayscale.h"

namespace {

// The white level runs from 0 to 255, so 102 gives 0.4 in each channel.
UIColorRef popDownMenuGrey(CGFloat white, CGFloat alpha = 1) {
    return UIColor::colorWithRed(white / 255, white / 255, white / 255, alpha);
}

CGFloat popDownMenuScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

}  // namespace

std::shared_ptr<MenuBtnObject> MenuBtnObject::menuBtnObjWithTitleImgName(const std::string& title,
                                                                          const std::string& imgName) {
    auto entry = alloc<MenuBtnObject>();
    entry->initWithTitleImgName(title, imgName);
    return entry;
}

std::shared_ptr<KLPopDownMenuView> KLPopDownMenuView::showMeauViewWithtitleArray(const std::vector<std::string>& titles,
                                                                                 const std::vector<std::string>& images) {
    std::vector<std::shared_ptr<NSObject>> entries;
    // Titles set the number of entries. With three titles and one image the last two get an empty
    // icon name, and surplus images are ignored.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        entries.push_back(MenuBtnObject::menuBtnObjWithTitleImgName(titles[i], i < images.size() ? images[i] : ""));
    }
    return popMenuWithMenuBtnObjAry(entries);
}

std::shared_ptr<KLPopDownMenuView> KLPopDownMenuView::popMenuWithMenuBtnObjAry(
    const std::vector<std::shared_ptr<NSObject>>& entries) {
    auto menu = alloc<KLPopDownMenuView>();
    menu->initWithMenuBtnObjAry(entries);
    return menu;
}

// The cover is added before the container, so the bubble lies above it and its rows get their
// touches first. The cover has no size yet; layoutSubviews gives it one.
void KLPopDownMenuView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    auto cover = UIButton::buttonWithType(UIButtonTypeCustom);
    cover->setBackgroundColor(UIColor::clearColor());
    cover->addTarget(self<NSObject>(), SEL("coverClick", &KLPopDownMenuView::coverClick), UIControlEventTouchUpInside);
    addSubview(cover);
    cover_ = cover;
    auto container = alloc<UIImageView>();
    container->init();
    // Image views ignore touches by default, which would also cut off the buttons inside this one.
    container->setUserInteractionEnabled(true);
    addSubview(container);
    container_ = container;
    // This comes last because it sets the bubble's image on the container, which must exist by
    // then.
    setArrowPosition(2);
}

void KLPopDownMenuView::initWithMenuBtnObjAry(const std::vector<std::shared_ptr<NSObject>>& entries) {
    initWithFrame(CGRectZero);
    // The height starts with the 8 points above the first row and grows by 44 per button, so three
    // entries give 8 + 132 = 140.
    height_ = 8;
    btnAry_.clear();
    btnAry_.reserve(entries.size());
    auto box = container();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto entry = std::dynamic_pointer_cast<MenuBtnObject>(entries[i]);
        if (!entry) continue;
        auto button = setupMenuBtnWithTitleImageName(entry->title(), entry->imgName());
        // Row i starts at 8 + 44 * i, which puts the third row at 96.
        button->setFrame(CGRectMake(16, 8 + kRowHeight * static_cast<CGFloat>(i), 86, kRowHeight));
        // The tag carries the position to the click handler: entry 2 is tagged 2335, and
        // subtracting the base gives 2 again.
        button->setTag(kButtonTagBase + static_cast<long>(i));
        btnAry_.push_back(button);
        box->addSubview(button);
        height_ += kRowHeight;
    }
}

std::shared_ptr<UIButton> KLPopDownMenuView::setupMenuBtnWithTitleImageName(const std::string& title,
                                                                            const std::string& imageName) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->setBackgroundColor(UIColor::clearColor());
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    button->imageView()->setContentMode(UIViewContentModeScaleAspectFit);
    button->setTitleColor(popDownMenuGrey(102), UIControlStateNormal);
    button->setTitleColor(popDownMenuGrey(102, 0.7), UIControlStateHighlighted);
    button->setTitleColor(popDownMenuGrey(216), UIControlStateDisabled);
    // One icon name leads to three images: the plain name, the name with "_press" while touched,
    // and the name with "_gray" when disabled.
    auto normal = UIImage::imageNamed(imageName);
    button->setImage(normal, UIControlStateNormal);
    button->setImage(UIImage::imageNamed(imageName + "_press"), UIControlStateHighlighted);
    auto gray = UIImage::imageNamed(imageName + "_gray");
    button->setImage(gray ? gray : UIImage_Grayscale::grayScaleImage(normal), UIControlStateDisabled);
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 8));
    // Moved 8 points right of the icon with its whole width: four characters read whole.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 8, 0, -8));
    button->addTarget(self<NSObject>(), SEL("menuBtnDidClicked:", &KLPopDownMenuView::menuBtnDidClicked),
                      UIControlEventTouchUpInside);
    return button;
}

// Keeps the origin chosen by the show methods and only restores the bubble's size, so a layout
// pass does not move the menu. The cover follows the bounds so that taps beside the bubble land on
// it.
void KLPopDownMenuView::layoutSubviews() {
    UIView::layoutSubviews();
    if (auto c = cover()) c->setFrame(bounds());
    if (auto box = container()) {
        const CGPoint origin = box->frame().origin;
        box->setFrame(CGRectMake(origin.x, origin.y, kMenuWidth, height_));
    }
}

void KLPopDownMenuView::setArrowPosition(long position) {
    // The value is stored before the switch, so an unknown position is remembered while the
    // current image stays.
    arrowPosition_ = position;
    switch (position) {
        case 0:
            setBackground(UIImage::imageNamed("bj_dropdown"));
            break;
        case 1:
            // The caps are not stretched. Left and right add up to 107 + 11 = 118, the menu's full
            // width, so only the height stretches and the arrow keeps its shape. Position 2
            // mirrors these caps.
            setBackground(resizeImageWithInsertsName(UIEdgeInsetsMake(11, 107, 11, 11), "bj_dropdown"));
            break;
        case 2:
            setBackground(resizeImageWithInsertsName(UIEdgeInsetsMake(11, 11, 11, 107), "bj_dropdown"));
            break;
        default:
            break;
    }
}

void KLPopDownMenuView::setBackground(const UIImageRef& image) {
    if (auto box = container()) box->setImage(image);
}

UIImageRef KLPopDownMenuView::resizeImageWithName(const std::string& name) {
    return resizeImageWithInsertsName(UIEdgeInsetsMake(11, 11, 11, 11), name);
}

UIImageRef KLPopDownMenuView::resizeImageWithInsertsName(const UIEdgeInsets& insets, const std::string& name) {
    auto image = UIImage::imageNamed(name);
    // A missing image gives null instead of a call on an empty pointer.
    return image ? image->resizableImageWithCapInsets(insets, UIImageResizingModeStretch) : nullptr;
}

void KLPopDownMenuView::showUnderRightNavItem() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    setFrame(window->bounds());
    window->addSubview(self<UIView>());
    if (auto box = container()) {
        // On a screen 375 points wide the bubble starts at 375 - 118 - 5 = 252.
        box->setFrame(CGRectMake(popDownMenuScreenWidth() - kMenuWidth - 5, 64, kMenuWidth, height_));
    }
}

void KLPopDownMenuView::showUnderRect(const CGRect& rect) {
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return;
    setFrame(window->bounds());
    window->addSubview(self<UIView>());
    CGFloat x;
    // On a 375-point screen the limit is 257. A rectangle from 300 to 344 passes it, so the bubble
    // starts at 344 - 118 = 226 with its arrow on the right. One from 20 to 80 does not, so the
    // bubble starts at 20 with its arrow on the left.
    if (CGRectGetMaxX(rect) > popDownMenuScreenWidth() - kMenuWidth) {
        setArrowPosition(2);
        x = CGRectGetMaxX(rect) - kMenuWidth;
    } else {
        setArrowPosition(1);
        x = rect.origin.x;
    }
    if (auto box = container()) box->setFrame(CGRectMake(x, CGRectGetMaxY(rect), kMenuWidth, height_));
}

void KLPopDownMenuView::setBtnAryWithIndexEnabled(long index, bool enabled) {
    // The sign is tested first because the cast would turn a negative index into a very large one.
    if (index < 0 || static_cast<std::size_t>(index) >= btnAry_.size()) return;
    btnAry_[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

void KLPopDownMenuView::coverClick() { dismiss(); }

void KLPopDownMenuView::dismiss() {
    // This strong reference keeps the menu alive through the callback and the removal, even if the
    // delegate drops its own. The delegate is told while the menu is still in its window.
    auto me = self<KLPopDownMenuView>();
    if (auto d = delegate()) d->popMenuDidDismissed(me);
    removeFromSuperview();
}

void KLPopDownMenuView::menuBtnDidClicked(std::shared_ptr<UIButton> button) {
    auto me = self<KLPopDownMenuView>();
    // A chosen entry is reported through this call alone; popMenuDidDismissed is not sent as well.
    // Without a button or a delegate the menu still closes.
    if (auto d = delegate(); d && button) d->popMenuClickedButtonAtIndex(me, button->tag() - kButtonTagBase);
    removeFromSuperview();
}
