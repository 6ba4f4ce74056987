// The goods-delivery form and its goods field, and the goods and consignee form.

#include "booking/BookingTest_test.h"
#include "booking/KLTransportController.h"
#include "booking/KLTransportSettingController.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "shell/routing/KLWebViewController.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"

namespace bookingtest {
namespace {

// The goods field and the delivery form are placed in the window directly, while the consignee
// form comes from its storyboard and is presented from a plain root, so that submitting or
// cancelling can dismiss it. The goods record is a shared dictionary: the form is filled from it,
// writes into it on submission and hands the same pointer to its delegate. The recorders keep what
// the forms pass out, including whether the delivery form's views existed when its presenter was
// connected.
class ConnectRecorder : public KLBookFormPresenter {
public:
    // Looks at the views during the call itself, because after ui.settle() they would be there
    // whatever the order had been. A form of another class leaves viewsReady false.
    void connectWithUIController(const std::shared_ptr<UIViewController>& form) override {
        connected = form;
        auto transport = std::dynamic_pointer_cast<KLTransportController>(form);
        // The form's views exist when it hands itself over; the layout comes after.
        viewsReady = transport && transport->timeView() && transport->priceView() && transport->confirmBookView();
    }
    // Weak, so that the recorder does not keep the form alive.
    std::weak_ptr<UIViewController> connected;
    bool viewsReady = false;
};

class GoodsRecorder : public KLTransportSettingControllerDelegate {
public:
    // Keeps the shared pointer and not a copy of the values, so a test can tell whether it got its
    // own dictionary back.
    void transportSetInfo(const KLSharedDictionary& info) override { records.push_back(info); }
    std::vector<KLSharedDictionary> records;
};

class GoodsFormsTest : public BookingTest {
protected:
    // The consignee form presented in a navigation controller from a plain first screen.
    KLTransportSettingControllerRef openConsignee(const KLSharedDictionary& record) {
        root = alloc<KLBaseController>();
        root->init();
        window->setRootViewController(root);
        auto board = UIStoryboard::storyboardWithName(kTransportSettingStoryboard, nullptr);
        auto screen = std::dynamic_pointer_cast<KLTransportSettingController>(board->instantiateViewControllerWithIdentifier("KLTransportSettingController"));
        // Not an ASSERT, because those macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(screen);
        // Set before the presentation, so the fields are filled when the form appears; null opens
        // an empty form.
        screen->setTransportInfo(record);
        screen->setDelegate(goods);
        auto nav = alloc<UINavigationController>();
        nav->initWithRootViewController(screen);
        root->presentViewController(nav, false, nullptr);
        ui.settle();
        return screen;
    }
    // Goes through tapping and typing, so the fields' input rules apply. Tests that use setText
    // call checkInfo themselves.
    void typeInto(const UITextFieldRef& field, const std::string& text) {
        check(ui.tap(UIViewRef(field)));
        check(ui.type(text));
        ui.settle();
    }
    std::shared_ptr<KLBaseController> root;
    std::shared_ptr<GoodsRecorder> goods = alloc<GoodsRecorder>();
};

TEST_F(GoodsFormsTest, TheGoodsFieldShowsItsRecordAndTellsEachChange) {
    auto field = alloc<KLItemView>();
    field->initWithFrame(CGRectMake(0, 100, 375, 52));
    window->addSubview(field);
    int changes = 0, touches = 0;
    field->setBlockItemChanged([&] { ++changes; });
    field->setBlockTransportTouched([&] { ++touches; });
    EXPECT_EQ(field->itemButton->currentTitle(), "送什么物品？");
    EXPECT_TRUE(field->itemButton->currentTitleColor()->isEqual(KLPalette::textPlaceholder().get()));
    // With no goods set the check fails and reports a touch too, the same signal by which the
    // owner learns that the goods are to be entered.
    EXPECT_FALSE(field->checkAndSetItem());
    EXPECT_EQ(touches, 1);
    auto record = std::make_shared<ValueDictionary>(ValueDictionary{{"pkg_desc", "文件"}});
    // The same method as the consignee form's delegate call, so the field can take that form's
    // result directly.
    field->transportSetInfo(record);
    EXPECT_EQ(field->itemButton->currentTitle(), "文件");
    EXPECT_TRUE(field->itemButton->currentTitleColor()->isEqual(UIColor::colorWithWhite(0.2, 1).get()));
    EXPECT_TRUE(field->checkAndSetItem());
    field->setTransportInfo(std::make_shared<ValueDictionary>());
    EXPECT_TRUE(field->isItemSetted()) << "an empty record counts";
    field->setTransportInfo(nullptr);
    EXPECT_EQ(field->itemButton->currentTitle(), "送什么物品？");
    // The filled record, the empty one and null make three changes, whichever of the two setters
    // they came through.
    EXPECT_EQ(changes, 3) << "nil tells too";
}

TEST_F(GoodsFormsTest, TheFormIsLaidOutAt375By667AndConnectsBeforeTheLayout) {
    auto form = alloc<KLTransportController>();
    form->init();
    auto presenter = std::make_shared<ConnectRecorder>();
    form->setProxy(presenter);
    window->setRootViewController(form);
    ui.settle();
    EXPECT_EQ(presenter->connected.lock(), form);
    EXPECT_TRUE(presenter->viewsReady);
    // The bottom panel is measured from the real content height, so the expected frames hold
    // whatever part of the window the content gets.
    const CGFloat contentHeight = form->contentView()->bounds().size.height;
    // From the top: 10 + 52 = 62, 62 + 52 = 114, 114 + 104 = 218, then a gap of 10 gives 228. At
    // the bottom, 15 + 40 + 15 = 70 lies under the price, and 70 + 73 + 10 makes the panel's 153.
    // The button's width is 375 - 2 * 17 = 341.
    struct Frame {
        const char* what;
        UIViewRef view;
        CGRect expected;
    } frames[] = {
        {"time", form->timeView(), CGRectMake(0, 10, 375, 52)},
        {"goods", form->itemView(), CGRectMake(0, 62, 375, 52)},
        {"addresses", form->addressView(), CGRectMake(0, 114, 375, 104)},
        {"function bar", form->functionView(), CGRectMake(0, 228, 375, 75)},
        {"bottom panel", form->containerView(), CGRectMake(0, contentHeight - 153, 375, 153)},
        {"price", form->priceView(), CGRectMake(0, contentHeight - 70 - 73, 375, 73)},
        {"confirm", form->confirmBookView(), CGRectMake(17, contentHeight - 15 - 40, 341, 40)},
        {"scroll view", form->scrollView(), CGRectMake(0, 0, 375, contentHeight - 153)},
    };
    for (const auto& f : frames) EXPECT_EQ(f.view->frame(), f.expected) << f.what;
    // The panel is still hidden, yet the scroll view already leaves its 153 points free.
    EXPECT_TRUE(form->containerView()->isHidden());
    EXPECT_EQ(form->scrollContent()->frame().size.height, contentHeight - 153 + 1) << "always one point taller";
    EXPECT_EQ(form->priceView()->tipsText(), "车主不方便停车，请您将物品送至车内");
}

TEST_F(GoodsFormsTest, TheConsigneeFormAcceptsOnlyValidValues) {
    // The limits count characters and not bytes: ten Chinese characters take 30 bytes in UTF-8 and
    // still pass. A phone number needs all eleven digits.
    struct Case {
        const char* what;
        std::string goods, name, phone;
        long gender;  // 0: leave the default
        bool enabled;
    } cases[] = {
        {"all valid", "文件", "李雷", "13912345678", 0, true},
        {"ten characters of goods", "一二三四五六七八九十", "李雷", "13912345678", 0, true},
        {"no goods", "", "李雷", "13912345678", 0, false},
        {"no name", "文件", "", "13912345678", 0, false},
        {"five characters of name", "文件", "一二三四五", "13912345678", 2, true},
        {"ten digits", "文件", "李雷", "1391234567", 0, false},
    };
    for (const auto& c : cases) {
        auto screen = openConsignee(nullptr);
        EXPECT_EQ(screen->title(), "物急送");
        EXPECT_EQ(screen->gender(), 1) << "male at first";
        EXPECT_TRUE(screen->maleBtn->isSelected());
        EXPECT_FALSE(screen->submitItem()->enable());
        screen->goodsNameInputView->setText(c.goods);
        screen->consigneeNameTextField->setText(c.name);
        screen->consigneePhoneTextField->setText(c.phone);
        if (c.gender) screen->clickGenderBtn(c.gender == 2 ? screen->femaleBtn : screen->maleBtn);
        // checkInfo returns the verdict and also sets the button, so both are compared with the
        // same value.
        EXPECT_EQ(screen->checkInfo(), c.enabled) << c.what;
        EXPECT_EQ(screen->submitItem()->enable(), c.enabled) << c.what;
        window->setRootViewController(nullptr);
    }
}

TEST_F(GoodsFormsTest, TypingCleansThePhoneAndRefusesTheNamesExtraCharacters) {
    auto screen = openConsignee(nullptr);
    // Thirteen characters are typed; without the two dashes eleven digits are left.
    typeInto(screen->consigneePhoneTextField, "139-1234-5678");
    EXPECT_EQ(screen->consigneePhoneTextField->text(), "13912345678");
    // Clearing the text leaves the focus in the field, so the paste goes there without another
    // tap.
    screen->consigneePhoneTextField->setText("");
    check(ui.paste("13912345678901"));
    ui.settle();
    EXPECT_EQ(screen->consigneePhoneTextField->text(), "13912345678") << "14 digits pasted keep the first 11";
    typeInto(screen->consigneeNameTextField, "一二三四五");
    // The field is full at five characters, so the sixth is refused and does not replace the last
    // one.
    check(ui.type("六"));
    ui.settle();
    EXPECT_EQ(screen->consigneeNameTextField->text(), "一二三四五");
    screen->consigneeNameTextField->setText("");
    check(ui.type(" "));
    ui.settle();
    EXPECT_EQ(screen->consigneeNameTextField->text(), "") << "no leading blank";
}

TEST_F(GoodsFormsTest, SubmittingEditsTheCallersRecordInPlace) {
    // A complete record with gender 2, so the form must open on the female button and not on its
    // default of 1.
    auto record = std::make_shared<ValueDictionary>(ValueDictionary{
        {"pkg_desc", "文件"}, {"recipient_name", "李雷"}, {"recipient_gender", 2}, {"recipient_phone", "13912345678"}, {"ride_id", 8812}});
    auto screen = openConsignee(record);
    EXPECT_EQ(screen->goodsNameInputView->text(), "文件");
    EXPECT_EQ(screen->gender(), 2);
    EXPECT_TRUE(screen->femaleBtn->isSelected());
    EXPECT_FALSE(screen->maleBtn->isSelected());
    EXPECT_TRUE(screen->submitItem()->enable()) << "a complete record";
    screen->goodsNameInputView->setText("钥匙");
    // setText does not stand for typing, so the check is run by hand before submitting.
    screen->checkInfo();
    screen->comit();
    ui.settle();
    ASSERT_EQ(goods->records.size(), 1u);
    EXPECT_EQ(goods->records[0], record) << "the caller's dictionary, not a copy";
    EXPECT_EQ((*record)["pkg_desc"].description(), "钥匙");
    EXPECT_EQ((*record)["recipient_gender"].integerValue(), 2);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // A number that is no mobile number is refused with its toast.
    auto again = openConsignee(record);
    again->consigneePhoneTextField->setText("12345678901");
    EXPECT_TRUE(again->checkInfo()) << "eleven characters enable the button";
    // The check has two stages: the button only needs the right length, and submitting looks at
    // the number itself. A refusal tells the delegate nothing, so its count stays at 1.
    again->comit();
    ui.settle();
    EXPECT_TRUE(shows("请输入正确的手机号"));
    EXPECT_EQ(goods->records.size(), 1u);
    // Cancelling leaves the record alone.
    again->goodsNameInputView->setText("雨伞");
    // The fields are written to the record on submission and not while editing, so closing simply
    // drops the new text.
    again->closeView();
    ui.settle();
    EXPECT_EQ((*record)["pkg_desc"].description(), "钥匙");
}

TEST_F(GoodsFormsTest, ThePhoneFieldLiftsTheScreenAboveTheKeyboard) {
    auto screen = openConsignee(nullptr);
    // As on a small screen: the consignee box low enough for the keyboard to cover the phone.
    CGRect box = screen->consigneeInfoView->frame();
    box.origin.y = 420;
    screen->consigneeInfoView->setFrame(box);
    // Hides the fixture's root inside this test: here it is the screen's own view, the one that is
    // moved.
    auto root = screen->view();
    const CGRect field = screen->consigneePhoneTextField->superview()->convertRectToView(screen->consigneePhoneTextField->frame(), root.get());
    // How far the field's bottom reaches below the keyboard's top edge, cut to whole points; the
    // view must rise by exactly this much.
    const CGFloat overlap = std::trunc(CGRectGetMaxY(field) - (root->frame().size.height - KLTransportSettingController::kKeyboardHeight));
    // Guards the setup: without an overlap the view would have no reason to move, and the checks
    // below would prove nothing.
    ASSERT_GE(overlap, 1);
    check(ui.tap(UIViewRef(screen->consigneePhoneTextField)));
    // Gives the movement time to finish before the frame is read.
    advance(0.3);
    EXPECT_EQ(root->frame().origin.y, -overlap);
    screen->textFieldDidEndEditing(screen->consigneePhoneTextField);
    advance(0.3);
    EXPECT_EQ(root->frame().origin.y, 0);
    // The agreement page from the web host.
    screen->clickRuleBtn();
    ui.settle();
    // The page is pushed onto the form's own navigation controller and not presented over it.
    auto page = std::dynamic_pointer_cast<KLWebViewController>(screen->navigationController()->topViewController());
    ASSERT_TRUE(page);
}

}  // namespace
}  // namespace bookingtest
