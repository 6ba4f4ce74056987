#pragma once
// A small drop-down menu: a bubble image 118 points wide with an arrow, one 44-point row per
// entry (an icon and a grey title), over a clear layer that covers the key window. Tapping an
// entry tells the delegate its index and closes the menu; tapping anywhere else closes it and
// tells the delegate it went away. A disabled entry shows its "_gray" icon, or its icon in
// grey when there is none, and a light grey title.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class KLPopDownMenuView;

// One entry: its title and the name of its icon.
class MenuBtnObject : public NSObject {
public:
    static std::shared_ptr<MenuBtnObject> menuBtnObjWithTitleImgName(const std::string& title, const std::string& imgName);
    void initWithTitleImgName(const std::string& title, const std::string& imgName) {
        title_ = title;
        imgName_ = imgName;
    }
    const std::string& title() const { return title_; }
    const std::string& imgName() const { return imgName_; }

private:
    std::string title_;
    std::string imgName_;
};

class KLPopDownMenuDelegate {
public:
    virtual ~KLPopDownMenuDelegate() = default;
    virtual void popMenuDidDismissed(const std::shared_ptr<KLPopDownMenuView>& menu) { (void)menu; }
    virtual void popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>& menu, long index) {
        (void)menu, (void)index;
    }
};

class KLPopDownMenuView : public UIView {
public:
    static constexpr CGFloat kMenuWidth = 118;
    static constexpr CGFloat kRowHeight = 44;
    // Entry buttons are tagged from here on (entry i: kButtonTagBase + i).
    static constexpr long kButtonTagBase = 2333;

    // One entry per title, the icon name at the same position; not yet on screen.
    static std::shared_ptr<KLPopDownMenuView> showMeauViewWithtitleArray(const std::vector<std::string>& titles,
                                                                         const std::vector<std::string>& images);
    // Elements that are no MenuBtnObject are skipped but keep their position.
    static std::shared_ptr<KLPopDownMenuView> popMenuWithMenuBtnObjAry(const std::vector<std::shared_ptr<NSObject>>& entries);
    void initWithMenuBtnObjAry(const std::vector<std::shared_ptr<NSObject>>& entries);
    void initWithFrame(const CGRect& frame) override;

    // Over the key window, the bubble 5 points from the right edge under a 64-point bar.
    void showUnderRightNavItem();
    // Over the key window, the bubble under the rectangle (window coordinates): right-aligned
    // with it when it ends within 118 points of the right screen edge, else left-aligned.
    void showUnderRect(const CGRect& rect);
    // An index outside the entries does nothing.
    void setBtnAryWithIndexEnabled(long index, bool enabled);
    // 0 the plain bubble, 1 arrow kept on the left, 2 arrow kept on the right; others stored.
    void setArrowPosition(long position);
    long arrowPosition() const { return arrowPosition_; }
    void setBackground(const UIImageRef& image);
    static UIImageRef resizeImageWithName(const std::string& name);
    static UIImageRef resizeImageWithInsertsName(const UIEdgeInsets& insets, const std::string& name);

    void dismiss();
    void coverClick();
    void menuBtnDidClicked(std::shared_ptr<UIButton> button);
    void layoutSubviews() override;

    std::shared_ptr<KLPopDownMenuDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLPopDownMenuDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UIButton> cover() const { return cover_.lock(); }
    std::shared_ptr<UIImageView> container() const { return container_.lock(); }
    CGFloat height() const { return height_; }
    const std::vector<std::shared_ptr<UIButton>>& btnAry() const { return btnAry_; }
    const UIViewRef& contentView() const { return contentView_; }
    void setContentView(const UIViewRef& view) { contentView_ = view; }

private:
    std::shared_ptr<UIButton> setupMenuBtnWithTitleImageName(const std::string& title, const std::string& imageName);

    std::weak_ptr<KLPopDownMenuDelegate> delegate_;
    long arrowPosition_ = 2;
    std::weak_ptr<UIButton> cover_;
    std::weak_ptr<UIImageView> container_;
    CGFloat height_ = 0;
    std::vector<std::shared_ptr<UIButton>> btnAry_;
    UIViewRef contentView_;
};
