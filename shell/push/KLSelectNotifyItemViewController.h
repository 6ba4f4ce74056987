#pragma once
// The chooser of one of two options for an order reminder (storyboard "KLBookDriverHome",
// scene "KLSelectNotifyItemViewController"): type 0 the way preference ("顺路偏好", stored
// 1 or 2), any other type the time preference ("订单时间偏好", stored 0 or 1). A tap on an item
// reports the type and the item (0 first, 1 second) and pops; the back arrow reports nothing.

#include <memory>
#include <string>

#include "ui/screens/KLBaseController.h"

class UIButton;
class UIImageView;
class UILabel;

class KLSelectNotifyItemDelegate {
public:
    virtual ~KLSelectNotifyItemDelegate() = default;
    virtual void onBackSelectedItemWithType(int type, int index) = 0;
};

inline constexpr const char* kKLBookDriverHomeStoryboard = "KLBookDriverHome";

class KLSelectNotifyItemViewController : public KLBaseController {
public:
    struct Texts {
        const char* title;
        const char* first;
        const char* second;
        int firstStoredValue;
    };
    static Texts textsForType(int type);

    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    int initIndex() const { return initIndex_; }
    std::shared_ptr<KLSelectNotifyItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelectNotifyItemDelegate>& delegate) { delegate_ = delegate; }

    UIViewRef notifyTypeView() const { return notifyTypeView_.lock(); }
    std::shared_ptr<UILabel> firstItemLable() const { return firstItemLable_.lock(); }
    std::shared_ptr<UILabel> secondItemLable() const { return secondItemLable_.lock(); }
    std::shared_ptr<UIImageView> firstItemSelectedImage() const { return firstItemSelectedImage_.lock(); }
    std::shared_ptr<UIImageView> secondItemSelectedImage() const { return secondItemSelectedImage_.lock(); }
    std::shared_ptr<UIButton> itemButton(int tag) const { return (tag == 0 ? firstButton_ : secondButton_).lock(); }

    void viewDidLoad() override;
    void initView();
    void addAllDividingLine();
    void onClickItemButton(const std::shared_ptr<UIButton>& button);
    void clickBackBtn();

private:
    void buildScene();
    void mark(bool first);

    int type_ = 0;
    int index_ = 0;
    int initIndex_ = 0;
    std::weak_ptr<KLSelectNotifyItemDelegate> delegate_;
    std::weak_ptr<UIView> notifyTypeView_;
    std::weak_ptr<UILabel> firstItemLable_;
    std::weak_ptr<UILabel> secondItemLable_;
    std::weak_ptr<UIImageView> firstItemSelectedImage_;
    std::weak_ptr<UIImageView> secondItemSelectedImage_;
    std::weak_ptr<UIButton> firstButton_;
    std::weak_ptr<UIButton> secondButton_;
};
