/*
 * Shows two options, marks the stored one and reports the one tapped. Type and index must be set
 * before the view loads, since viewDidLoad builds the views and then fills them once from those
 * values. Two numberings meet here: index comes in as the stored value, whose base depends on the
 * type, while initIndex and the reported number are positions, 0 or 1. A receiver that stores the
 * choice has to convert the position itself.
 */
#include "shell/push/KLSelectNotifyItemViewController.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLSelectNotifyItemViewController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.property("index", &Self::index, &Self::setIndex);
}

namespace {

constexpr CGFloat kSelectNotifyItemHeight = 50;

[[maybe_unused]] const bool kKLSelectNotifyItemRegistered = [] {
    platform::registerStoryboard(kKLBookDriverHomeStoryboard)
        .scene("KLSelectNotifyItemViewController", [] { return alloc<KLSelectNotifyItemViewController>(); });
    return true;
}();

}  // namespace

// firstStoredValue is the stored number that selects the first row; it differs by type, so index
// can't be used as a row position directly.
KLSelectNotifyItemViewController::Texts KLSelectNotifyItemViewController::textsForType(int type) {
    if (type == 0) return {"顺路偏好", "接受更多顺路订单推送", "仅接受非常顺路的订单推送", 1};
    return {"订单时间偏好", "接受所有出发时间的订单推送", "仅接受上下班时间的订单推送", 0};
}

void KLSelectNotifyItemViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // The views must exist before initView() runs, because it skips any label or image it doesn't
    // find.
    buildScene();
    initView();
}

// The scene: a white block of two rows under a 10-point gap, each row a text, a check mark
// at the right and a full-row button.
void KLSelectNotifyItemViewController::buildScene() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto block = alloc<UIView>();
    block->initWithFrame(CGRectMake(0, 10, width, kSelectNotifyItemHeight * 2));
    block->setBackgroundColor(UIColor::whiteColor());
    block->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(block);
    // Held weakly, like the labels, images and buttons below: the view tree owns them, so each is
    // added to its parent before the local pointer goes away.
    notifyTypeView_ = block;
    for (int tag = 0; tag < 2; ++tag) {
        const CGFloat y = kSelectNotifyItemHeight * tag;
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(15, y, width - 60, kSelectNotifyItemHeight));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
        auto check = alloc<UIImageView>();
        // 17 points above and below the 16-point image centre it in the 50-point row. It starts 10
        // points after the label, which ends at width - 45.
        check->initWithFrame(CGRectMake(width - 35, y + 17, 20, 16));
        check->setImage(UIImage::imageNamed("icon_check_orange"));
        check->setAccessibilityLabel("已选");
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(0, y, width, kSelectNotifyItemHeight));
        button->setTag(tag);
        button->addTarget(self<NSObject>(),
                          SEL("onClickItemButton:", &KLSelectNotifyItemViewController::onClickItemButton),
                          UIControlEventTouchUpInside);
        block->addSubview(label);
        block->addSubview(check);
        // The button is added after the label and the image so that it lies over both and takes a
        // tap anywhere in the row.
        block->addSubview(button);
        (tag == 0 ? firstItemLable_ : secondItemLable_) = label;
        (tag == 0 ? firstItemSelectedImage_ : secondItemSelectedImage_) = check;
        (tag == 0 ? firstButton_ : secondButton_) = button;
    }
}

void KLSelectNotifyItemViewController::initView() {
    ZBNavigationController::setNavigationBarLeftItem(
        0, self<UIViewController>(), SEL("clickBackBtn", &KLSelectNotifyItemViewController::clickBackBtn));
    addAllDividingLine();
    const Texts texts = textsForType(type_);
    setTitle(texts.title);
    if (auto first = firstItemLable()) first->setText(texts.first);
    if (auto second = secondItemLable()) second->setText(texts.second);
    // Any value other than firstStoredValue marks the second row. For type 0, index 1 marks the
    // first row and index 2 the second, with initIndex_ becoming 0 or 1.
    mark(index_ == texts.firstStoredValue);
}

// Exactly one of the two check marks shows afterwards. Only initIndex_ follows the choice; index_
// keeps the value the caller gave.
void KLSelectNotifyItemViewController::mark(bool first) {
    if (auto image = firstItemSelectedImage()) image->setHidden(!first);
    if (auto image = secondItemSelectedImage()) image->setHidden(first);
    initIndex_ = first ? 0 : 1;
}

// Each call adds three more lines to the block, so it is meant to run once per view. With the
// block 100 points high they lie at y = 0, 49.75 and 99.5.
void KLSelectNotifyItemViewController::addAllDividingLine() {
    auto holder = notifyTypeView();
    if (!holder) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat h = holder->bounds().size.height;
    const auto color = UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1);
    holder->addSubview(ApplicationUtils::getDividingLineWithRect(CGRectMake(0, 0, width, 0.5), color));
    holder->addSubview(ApplicationUtils::getDividingLineWithRect(CGRectMake(10, (h - 0.5) / 2, width - 16, 0.5), color));
    holder->addSubview(ApplicationUtils::getDividingLineWithRect(CGRectMake(0, h - 0.5, width, 0.5), color));
}

void KLSelectNotifyItemViewController::onClickItemButton(const std::shared_ptr<UIButton>& button) {
    // The tag is the row position given in buildScene(); a null button counts as the first row.
    const long tag = button ? button->tag() : 0;
    mark(tag == 0);
    // mark() has to run first, as it sets the initIndex_ sent here. A tap on the row already
    // marked is reported too. If the weakly held delegate is gone, the screen still pops.
    if (auto receiver = delegate()) receiver->onBackSelectedItemWithType(type_, initIndex_);
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLSelectNotifyItemViewController::clickBackBtn() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
