/*
 * Builds the companion post form and keeps its rows, submit button and model in step. Every input
 * (topic chooser, address page, text field, photo grid) writes to model_ first and then calls
 * reloadWithModel, which copies the texts back to the rows and lets the model's check decide
 * whether submitting is possible. Heights are computed by hand in layoutForm, which runs again
 * whenever the photos change. The topic may be set before the view exists, so the model is created
 * on demand and the rows catch up in viewDidLoad. Submitting hands the model to KLPostUtil and
 * leaves without waiting for the network.
 */
#include "social/publish/KLPostPublishController.h"

#include <algorithm>

#include "core/api/KLServerConfig.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "map/KLDetailAdressController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "shell/routing/KLWebViewController.h"
#include "social/feed/CategoryEntity.h"
#include "social/publish/KLPostPublishModel.h"
#include "social/publish/KLPostUtil.h"
#include "social/publish/KLTopicChooseController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLCommonSelectView.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLPostPublishController) {}

namespace {
constexpr CGFloat kPublishRowHeight = 52;
constexpr CGFloat kPublishTextHeight = 121;
}  // namespace

void KLPostPublishController::init() {
    KLBaseController::init();
    model_ = alloc<KLPostPublishModel>();
}

void KLPostPublishController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // Covers a view that loads without init() having run; the code below dereferences model_
    // unchecked.
    if (!model_) model_ = alloc<KLPostPublishModel>();
    setTitle("发布结伴");
    auto content = contentView();
    auto submitItem = alloc<KLBarButtonItem>();
    submitItem->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(), SEL("submit", &KLPostPublishController::submit));
    // Disabled until the reloadWithModel at the end of this method has asked the model.
    submitItem->setEnable(false);
    setRightItem(submitItem);

    scrollView_ = alloc<UIScrollView>();
    scrollView_->initWithFrame(content->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self()));
    content->addSubview(scrollView_);
    formView_ = alloc<UIView>();
    formView_->initWithFrame(CGRectZero);
    scrollView_->addSubview(formView_);

    // The rows are owned by this controller and keep these callbacks, so capturing a strong
    // pointer would form a cycle and the form would never be released.
    auto weak = weakSelf<KLPostPublishController>();
    // Rows start with an empty frame, since layoutForm places them all. formView_ must exist
    // before the first call because the row is added to it here.
    auto makeRow = [&](const char* icon, const char* placeholder) {
        auto row = alloc<KLCommonSelectView>();
        row->initWithFrame(CGRectZero);
        row->setLeftIcon(UIImage::imageNamed(icon));
        row->setPlaceHolder(placeholder);
        formView_->addSubview(row);
        return row;
    };
    topicRow_ = makeRow("icon_companion_theme", "选择结伴主题");
    topicRow_->setSelected([weak](const std::shared_ptr<KLCommonSelectView>&) {
        auto me = weak.lock();
        // The flag is read at each tap, so a later setCategoryChangable takes effect without
        // wiring the row again.
        if (!me || !me->topicChangable_) return;
        me->openTopicChooser();
    });
    destinationRow_ = makeRow("icon_companion_want_to_go", "选择想去的地方");
    destinationRow_->setSelected([weak](const std::shared_ptr<KLCommonSelectView>&) {
        // The text passed here does double duty: the address page gets it as its special choice,
        // and it later tells detailAddressDidSelectInAddress which row the answer belongs to.
        if (auto me = weak.lock()) me->openAddressPage(kUndecidedDestination);
    });

    textField_ = alloc<KLMultiTextField>();
    textField_->initWithFrame(CGRectZero);
    textField_->setPlaceHolder("请简单介绍本次结伴的主题内容和大体安排，你对小伙伴的要求及你的自身情况。");
    textField_->setFont(UIFont::systemFontOfSize(15));
    textField_->setTextColor(KLPalette::textSecondary());
    textField_->setPlaceHolderColor(KLPalette::textPlaceholder());
    // The length limit is set on the field only; the model's check tests for blank text, not for
    // length.
    textField_->setMaxTextLength(500);
    textField_->setEmojiEnable(true);
    textField_->setDelegate(std::dynamic_pointer_cast<KLMultiTextFieldDelegate>(self()));
    formView_->addSubview(textField_);

    photoGrid_ = alloc<KLImagePickController>();
    photoGrid_->init();
    photoGrid_->setDelegate(std::dynamic_pointer_cast<KLImagePickDelegate>(self()));
    // UIKit's containment order: the child is added first, then its view, and
    // didMoveToParentViewController closes the sequence.
    addChildViewController(photoGrid_);
    formView_->addSubview(photoGrid_->view());
    photoGrid_->didMoveToParentViewController(self<UIViewController>());

    positionRow_ = makeRow("icon_companion_my_position", "我的位置");
    positionRow_->setSelected([weak](const std::shared_ptr<KLCommonSelectView>&) {
        if (auto me = weak.lock()) me->openAddressPage(kHiddenPosition);
    });
    separator_ = alloc<UIView>();
    separator_->initWithFrame(CGRectZero);
    separator_->setBackgroundColor(KLPalette::separator());
    formView_->addSubview(separator_);

    ruleButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    ruleButton_->setBackgroundColor(UIColor::clearColor());
    ruleButton_->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
    ruleButton_->setTitle(" 结伴规则说明", UIControlStateNormal);
    ruleButton_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
    ruleButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    ruleButton_->addTarget(self(), SEL("openRules", &KLPostPublishController::openRules), UIControlEventTouchUpInside);
    formView_->addSubview(ruleButton_);

    // With no location known, both fields stay empty, the row shows its placeholder and the post
    // can still be submitted, since check() does not ask for a position.
    if (auto here = KLLocationService::defaultService()->currentLocation()) {
        model_->currentLocation = here;
        model_->currentDescribe = here->short_address();
    }
    // Frames come before texts; all the parts that layoutForm touches have been created by now.
    layoutForm();
    reloadWithModel();
}

// Stacks the parts from top to bottom with a running y. For a grid 100 high the tops are: topic
// 10, destination 62, text 119, photos 240, position 340, and y ends at 392. A new part needs its
// own step in y, or the ones below will overlap it.
void KLPostPublishController::layoutForm() {
    const CGFloat width = contentView()->bounds().size.width;
    CGFloat y = 10;
    topicRow_->setFrame(CGRectMake(0, y, width, kPublishRowHeight));
    y += kPublishRowHeight;
    destinationRow_->setFrame(CGRectMake(0, y, width, kPublishRowHeight));
    y += kPublishRowHeight + 5;
    textField_->setFrame(CGRectMake(0, y, width, kPublishTextHeight));
    y += kPublishTextHeight;
    const CGFloat gridHeight = photoGrid_->suggestHeight();
    photoGrid_->view()->setFrame(CGRectMake(0, y, width, gridHeight));
    y += gridHeight;
    positionRow_->setFrame(CGRectMake(0, y, width, kPublishRowHeight));
    // Shares its y with the position row and was added after it, so the hairline is drawn over
    // that row's top edge.
    separator_->setFrame(CGRectMake(15, y, width - 15, 0.5));
    y += kPublishRowHeight;
    // The rule button at least 10 below, the content at least 1 taller than the scroll view.
    const CGFloat minimumBottom = scrollView_->bounds().size.height + 1;
    // With y at 392 and a scroll view 603 high, this is max(402, 532) = 532 and the content
    // becomes 532 + 52 + 20 = 604. With y at 592 the first term wins: 602, and a content of 674.
    // The extra point keeps even a short form draggable, and dragging is what puts the keyboard
    // away.
    const CGFloat ruleTop = std::max(y + 10, minimumBottom - 20 - kPublishRowHeight);
    ruleButton_->setFrame(CGRectMake(0, ruleTop, width, kPublishRowHeight));
    const CGFloat height = ruleTop + kPublishRowHeight + 20;
    formView_->setFrame(CGRectMake(0, 0, width, height));
    scrollView_->setContentSize(CGSizeMake(width, height));
}

void KLPostPublishController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    view()->endEditing(true);
}

void KLPostPublishController::scrollViewWillBeginDragging(const UIScrollViewRef&) { view()->endEditing(true); }

// May be called before the view loads: the values wait in the model, and the reload in viewDidLoad
// shows them.
void KLPostPublishController::setCategoryChangable(std::int64_t topicId, const std::string& title, bool changable) {
    if (!model_) model_ = alloc<KLPostPublishModel>();
    model_->selectedID = topicId;
    model_->category = title;
    topicChangable_ = changable;
    if (isViewLoaded()) reloadWithModel();
}

void KLPostPublishController::setCategoryChangable(const std::shared_ptr<CategoryEntity>& category, bool changable) {
    // Without a category both the current topic and the changable flag stay as they were.
    if (!category) return;
    setCategoryChangable(category->_id, category->title, changable);
}

// Does not look at topicChangable_ itself; the topic row's callback does that before calling.
void KLPostPublishController::openTopicChooser() {
    auto chooser = alloc<KLTopicChooseController>();
    chooser->init();
    chooser->setSelectedID(model_->selectedID);
    chooser->setDelegate(self<KLPostPublishController>());
    if (auto nav = navigationController()) nav->pushViewController(chooser, true);
}

void KLPostPublishController::topicChoosen(const std::shared_ptr<CategoryEntity>& category) {
    // Passing true keeps the row open for another choice. A null category changes nothing, but the
    // chooser is still closed.
    setCategoryChangable(category, true);
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLPostPublishController::openAddressPage(const std::string& specialChoice) {
    auto board = UIStoryboard::storyboardWithName(kInterCityAdressStoryboard, nullptr);
    auto page = std::dynamic_pointer_cast<KLDetailAdressController>(board ? board->instantiateInitialViewController() : nullptr);
    // A missing storyboard, or one whose first controller is of another class, leaves the user on
    // the form.
    if (!page) return;
    page->setSpecialChooseText(specialChoice);
    if (specialChoice == kHiddenPosition) page->setShowNearby(true);
    page->setDelegate(std::dynamic_pointer_cast<KLDetailAdressControllerDelegate>(self()));
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// Receives the choice for both address rows and tells them apart by the page's special text. A
// null address stands for the special choice itself: the location is cleared and the special text
// becomes the description, so the row shows it and paramsWithModel sends no coordinates for that
// place.
void KLPostPublishController::detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page,
                                                              const KLLocationRef& address) {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    if (!page) return;
    if (page->specialChooseText() == kUndecidedDestination) {
        model_->destinationLocation = address;
        // City "北京" with short address "三里屯" reads "北京 • 三里屯". The undecided text is not empty, so
        // it satisfies check() although there is no location.
        model_->destinationDescribe =
            address ? address->keloCityName() + " • " + address->short_address() : std::string(kUndecidedDestination);
    } else if (page->specialChooseText() == kHiddenPosition) {
        model_->currentLocation = address;
        model_->currentDescribe = address ? address->short_address() : std::string(kHiddenPosition);
    }
    reloadWithModel();
}

void KLPostPublishController::multiTextFieldDidChanged(const std::shared_ptr<KLMultiTextField>& field) {
    if (field) model_->content = field->text();
    reloadWithModel();
}

void KLPostPublishController::imagesChanged() {
    model_->selectedImages = photoGrid_->selectedImages();
    // The grid's suggested height depends on its contents, so everything below it has to move
    // before the texts are refreshed.
    layoutForm();
    reloadWithModel();
}

void KLPostPublishController::reloadWithModel() {
    // topicRow_ is null until viewDidLoad has run, and the other rows are used below without a
    // test of their own.
    if (!topicRow_) return;
    // An empty description is skipped and does not clear the row, so the placeholder or the last
    // text stays.
    if (!model_->destinationDescribe.empty()) destinationRow_->setText(model_->destinationDescribe);
    if (!model_->currentDescribe.empty()) positionRow_->setText(model_->currentDescribe);
    // The item is absent while submit() has it removed.
    if (rightItem()) rightItem()->setEnable(model_->check());
    if (!model_->category.empty()) topicRow_->setText("# " + model_->category + " #");
}

std::string KLPostPublishController::submitText() const { return rightItem() ? rightItem()->title() : std::string(); }

void KLPostPublishController::setSubmitText(const std::string& text) {
    if (rightItem()) rightItem()->setTitle(text);
}

void KLPostPublishController::submit() {
    // Repeats the test behind the button's enabled state, because submit() is public and can be
    // called without the button.
    if (!model_->check()) return;
    UsageAnalytics::primary()->event("together_news_submit");
    view()->endEditing(true);
    auto submitItem = rightItem();
    // Taken off the bar before the post is stored, so a second tap cannot submit the same form
    // twice.
    setRightItem(nullptr);
    auto app = UIApplication::sharedApplication();
    app->setNetworkActivityIndicatorVisible(true);
    // Captures nothing of the form: it usually runs after the form has been popped, when a post is
    // finished or given up.
    auto indicatorOff = [] { UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false); };
    // On false the failure callback has already run inside the call, so the activity indicator
    // needs no switching off in this branch.
    if (!KLPostUtil::addPostSuccessFailure(model_, indicatorOff, indicatorOff)) {
        // Not kept anywhere (the failed notification tells so): the form stays, with all the
        // user wrote, to be submitted again.
        setRightItem(submitItem);
        // Sets the restored button's enabled state from the model again.
        reloadWithModel();
        return;
    }
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLPostPublishController::openRules() {
    auto board = UIStoryboard::storyboardWithName(KLWebViewController::kStoryboardName, nullptr);
    auto page = std::dynamic_pointer_cast<KLWebViewController>(board ? board->instantiateInitialViewController() : nullptr);
    if (!page) return;
    std::string host = KLServerConfig::WebHost();
    while (!host.empty() && host.back() == '/') host.pop_back();
    // Trailing slashes are stripped from the host first, so it joins with exactly one slash
    // whether or not it was configured with one.
    page->setWebUrl(host + "/static" + kRulePath);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}
