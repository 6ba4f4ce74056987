// The car's plate and colour pieces: the whole-plate and tail checks, the prefix picker's two
// columns, the plate editor's filling and saving; the eleven colours with their codes (and the
// colour names the rest of the app shows), the choice by tap and by program, the weak target.

#include <gtest/gtest.h>

#include "certification/KLCarLicensePlateDetector.h"
#include "certification/KLCarNoEditController.h"
#include "certification/KLCarNoPicker.h"
#include "certification/KLColorPicker.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/Selector.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/UIDriverTest.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

TEST(CarPlate, WholePlateCheck) {
    // Every one of the 36 abbreviations opens a good plate.
    ASSERT_EQ(KLCarLicensePlateDetector::provinces().size(), 36u);
    // Building the plate from each listed abbreviation ties the check to the list: an entry that
    // the check did not know would fail here by name.
    for (const char* province : KLCarLicensePlateDetector::provinces()) {
        EXPECT_TRUE(KLCarLicensePlateDetector::checkLicense(std::string(province) + "A12345")) << province;
    }
    struct Row {
        const char* plate;
        bool passes;
    };
    // A good plate is an abbreviation, one letter and five letters or digits, in either case. The
    // refused rows break one part each: a tail of four, a tail of six, no abbreviation, the wrong
    // order, an unknown abbreviation, a digit where the letter belongs, an underscore, nothing at
    // all.
    const Row rows[] = {
        {"京A12345", true},  {"桂BK3X9Z", true},  {"港a1b2c3", true}, {"黔Zzzzzz", true},
        {"京A1234", false},  {"京A123456", false}, {"AA12345", false}, {"A京12345", false},
        {"鸡A12345", false}, {"京112345", false},  {"京A12_45", false}, {"", false},
    };
    for (const Row& row : rows) EXPECT_EQ(KLCarLicensePlateDetector::checkLicense(row.plate), row.passes) << row.plate;
}

TEST(CarPlate, TailCheck) {
    struct Row {
        const char* tail;
        bool passes;
    };
    // The tail check is looser than the whole-plate check: it takes underscores, so "12_34" passes
    // here while "京A12_45" is refused above. "京1234" has five characters but is still refused, as
    // the first is no ASCII letter.
    const Row rows[] = {
        {"12345", true}, {"K8Q21", true},  {"k8q21", true},  {"12_34", true},  {"_____", true},
        {"1234", false}, {"123456", false}, {"12-34", false}, {"京1234", false}, {"", false}, {"12 34", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KLCarLicensePlateDetector::checkLicenseWithoutProvinceCity(row.tail), row.passes) << row.tail;
    }
}

class CarPickersTest : public kelotest::UIDriverTest {};

TEST_F(CarPickersTest, PrefixPickerColumns) {
    const std::vector<std::string> provinces = {"京", "沪", "粤", "冀", "津", "渝", "豫", "云", "辽", "黑", "湘",
                                                "皖", "鲁", "新", "苏", "浙", "赣", "鄂", "桂", "甘", "晋", "蒙",
                                                "陕", "吉", "闽", "贵", "青", "藏", "川", "宁", "琼"};
    const std::string letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    auto picker = alloc<KLCarNoPicker>();
    picker->init();
    auto view = picker->view();
    EXPECT_EQ(view->frame().size.height, 200);
    EXPECT_EQ(view->frame().size.width, window->bounds().size.width);
    ASSERT_EQ(picker->numberOfComponentsInPickerView(view), 2);
    ASSERT_EQ(picker->pickerViewNumberOfRowsInComponent(view, 0), 31);
    ASSERT_EQ(picker->pickerViewNumberOfRowsInComponent(view, 1), 24);
    for (NSInteger row = 0; row < 31; ++row) {
        EXPECT_EQ(picker->pickerViewTitleForRowForComponent(view, row, 0), provinces[static_cast<std::size_t>(row)]);
    }
    for (NSInteger row = 0; row < 24; ++row) {
        EXPECT_EQ(picker->pickerViewTitleForRowForComponent(view, row, 1), std::string(1, letters[static_cast<std::size_t>(row)]));
    }
    // Read before any row is selected, so both columns must count as standing at row 0.
    EXPECT_EQ(picker->carNo(), "京A") << "a picker never moved";
    // Rows count from 0, so 30 and 23 are the last of the 31 provinces and 24 letters; an offset
    // in either column would show here.
    view->selectRow(30, 0, false);
    view->selectRow(23, 1, false);
    EXPECT_EQ(picker->carNo(), "琼Z");
}

// Keeps the plates in a list rather than the last one alone, so a test can tell one call from none
// or from two.
class RecordingPlateDelegate : public NSObject, public CarnoEditDelegate {
public:
    void CarnoEditFinished(const std::shared_ptr<KLCarNoEditController>&, const std::string& plate) override {
        plates.push_back(plate);
    }
    std::vector<std::string> plates;
};

TEST_F(CarPickersTest, PlateEditorFillsFromTheStoredPlateAndHandsBackAGoodOne) {
    KLAuth::saveSession("C1", "tk-1");  // the stored plate is a logged-in driver's
    auto navigation = kelotest::makePlainNavigation();
    window->setRootViewController(navigation);
    struct Row {
        const char* stored;  // nullptr: no plate
        const char* prefix;
        const char* tail;
    };
    // A full plate is split after its letter: "沪B54321" gives the prefix "沪B" and the tail
    // "54321". A stored value too short to hold a prefix ends up like no plate, with "京A" and an
    // empty tail.
    const Row rows[] = {{"沪B54321", "沪B", "54321"}, {"京", "京A", ""}, {nullptr, "京A", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "none");
        ValueDictionary driver;
        // For the null row the key is left out, not set to an empty string, so the driver record
        // has no plate entry.
        if (row.stored) driver.set("carplate", row.stored);
        // The record is replaced before the editor is made, so the editor finds this row's plate
        // whenever it reads it.
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "C1"}, {"driverinfo", Value(driver)}});
        auto editor = alloc<KLCarNoEditController>();
        editor->init();
        navigation->pushViewController(editor, false);
        ui.settle();
        EXPECT_EQ(editor->prefixBtn()->titleForState(UIControlStateNormal), row.prefix);
        EXPECT_EQ(editor->carnoField()->text(), row.tail);
        EXPECT_EQ(editor->prefixBtn()->layer()->cornerRadius(), 4);
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }

    // Saving: the tail in upper case; a bad tail stays with its message; back hands nothing.
    struct Save {
        const char* typed;
        const char* plate;  // nullptr: refused
    };
    // The prefix comes from the stored plate and only the tail is typed: "沪B" and "k8q21" give
    // "沪BK8Q21". "12_34" goes through because saving follows the looser tail rule; "1234" is too
    // short, and "12-34" has the right length but a character that is refused.
    for (const Save& save : {Save{"k8q21", "沪BK8Q21"}, Save{"12_34", "沪B12_34"}, Save{"1234", nullptr}, Save{"12-34", nullptr}}) {
        SCOPED_TRACE(save.typed);
        // Put back in each round, so the prefix is "沪B" whatever the round before it did to the
        // record.
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"driverinfo", Value(ValueDictionary{{"carplate", "沪B54321"}})}});
        auto delegate = alloc<RecordingPlateDelegate>();
        auto editor = alloc<KLCarNoEditController>();
        editor->init();
        editor->setEditDelegate(delegate);
        navigation->pushViewController(editor, false);
        ui.settle();
        editor->carnoField()->setText(save.typed);
        editor->save();
        ui.settle();
        if (save.plate) {
            // Comparing the whole list also proves that the delegate was called once. The editor
            // must then have left the top of the stack without a call to `back`.
            EXPECT_EQ(delegate->plates, std::vector<std::string>{save.plate});
            EXPECT_NE(navigation->topViewController(), editor);
        } else {
            EXPECT_TRUE(delegate->plates.empty());
            EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "车牌号格式不正确");
            EXPECT_EQ(navigation->topViewController(), editor);
            editor->back();
            ui.settle();
            EXPECT_TRUE(delegate->plates.empty()) << "leaving hands nothing back";
        }
        // Runs after good and refused rounds alike, so the message of one refusal is not left up
        // in the next round.
        KLNotifyViewManager::defaultManager()->hideNotify();
        // The editor should be gone by now, but a failed EXPECT does not stop the test; popping
        // here gives the next round the same start even then.
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST(CarColour, TheElevenColours) {
    struct Row {
        const char* name;
        const char* code;
        int r, g, b;
        double alpha;
    };
    // The rows follow the order of the table on screen, not that of the codes: 红色 has the code "2"
    // but stands at row 3. 其他 is fully transparent.
    const Row rows[] = {
        {"白色", "1", 255, 255, 255, 1}, {"黑色", "3", 37, 37, 37, 1},    {"银灰色", "4", 204, 204, 204, 1},
        {"红色", "2", 255, 92, 76, 1},   {"金色", "9", 241, 190, 36, 1},  {"黄色", "7", 255, 229, 9, 1},
        {"棕色", "10", 123, 92, 68, 1},  {"橙色", "11", 255, 139, 15, 1}, {"蓝色", "6", 43, 163, 255, 1},
        {"绿色", "8", 78, 154, 72, 1},   {"其他", "5", 0, 0, 0, 0},
    };
    const ValueArray& table = KLColorPicker::systemColors();
    ASSERT_EQ(table.size(), std::size(rows));
    // Addresses are compared because a table built anew for each call would have equal contents
    // too.
    EXPECT_EQ(&table, &KLColorPicker::systemColors()) << "built once";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(table[i]["name"].stringValue(), row.name);
        // The pointer-like result is tested before it is read, so a missing code fails the
        // comparison as "" instead of being dereferenced.
        EXPECT_EQ(table[i]["value"].string() ? *table[i]["value"].string() : "", row.code);
        auto colour = table[i]["color"].object<UIColor>();
        ASSERT_TRUE(colour);
        CGFloat r = 0, g = 0, b = 0, a = 0;
        colour->getRed(&r, &g, &b, &a);
        EXPECT_NEAR(a, row.alpha, 1e-6);
        // The components of a fully transparent colour are not seen, so 其他 is checked by its alpha
        // alone.
        if (row.alpha > 0) {
            // Components run from 0 to 1; scaled by 255, a tolerance of 0.5 allows for rounding
            // but not for the neighbouring value, so 92 cannot pass as 93.
            EXPECT_NEAR(r * 255, row.r, 0.5);
            EXPECT_NEAR(g * 255, row.g, 0.5);
            EXPECT_NEAR(b * 255, row.b, 0.5);
        }
        EXPECT_EQ(KLColorPicker::colorName(Value(row.code)), row.name);
        // The other colour names of the app agree with the table.
        EXPECT_EQ(ApplicationUtils::getColorWithNum(std::stoi(row.code)), row.name);
    }
    // Codes must match as whole strings: "11" is 橙色, not 白色, whose code "1" it starts with.
    EXPECT_EQ(KLColorPicker::colorName(Value("11")), "橙色");
    EXPECT_EQ(KLColorPicker::colorName(Value("5")), "其他");
    // One past the highest code, then an empty string and an empty value: each gives no name
    // instead of falling back to 其他.
    EXPECT_EQ(KLColorPicker::colorName(Value("12")), std::nullopt);
    EXPECT_EQ(KLColorPicker::colorName(Value("")), std::nullopt);
    EXPECT_EQ(KLColorPicker::colorName(Value()), std::nullopt);
    EXPECT_EQ(KLColorPicker::colorName(Value(11)), std::nullopt) << "a number never matches";
}

// Counts its calls, so both a missing and a doubled notification show up.
class ColourTarget : public NSObject {
public:
    void changed() { ++calls; }
    int calls = 0;
};

TEST_F(CarPickersTest, ColourChoiceByTapAndByProgram) {
    auto picker = alloc<KLColorPicker>();
    picker->init();
    auto target = alloc<ColourTarget>();
    picker->setTagertForValueChanged(target, SEL("changed", &ColourTarget::changed));
    auto table = picker->colorTable();
    // The table needs a size and a window before its cells can be fetched or tapped; the rows used
    // below, 3 and 4, must be among those shown.
    table->setFrame(CGRectMake(0, 0, 375, 200));
    window->addSubview(table);
    ui.settle();
    EXPECT_EQ(picker->tableViewNumberOfRowsInSection(table, 0), 11);

    // By program: by code or name, never telling the target.
    picker->setColor("红色");
    EXPECT_EQ(picker->color(), "2");
    picker->setColor("2");
    EXPECT_EQ(picker->color(), "2");
    // Row 3 is 红色 in the table's order. The cell is held on to, so the same tick can be looked at
    // again after the choice changes.
    auto red = std::dynamic_pointer_cast<UIColorTableViewCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(3, 0)));
    ASSERT_TRUE(red);
    EXPECT_FALSE(red->tick()->isHidden());
    // A name that is not in the table clears the earlier choice, and the tick must go from the
    // cell already on screen.
    picker->setColor("紫色");
    EXPECT_EQ(picker->color(), std::nullopt);
    EXPECT_TRUE(red->tick()->isHidden());
    // Gives the next line something to clear; after 紫色 there is no choice, and setting none would
    // prove nothing.
    picker->setColor("4");
    picker->setColor(std::nullopt);
    EXPECT_EQ(picker->color(), std::nullopt);
    // Covers all five settings above, the clearing ones included.
    EXPECT_EQ(target->calls, 0);

    // By tap: once.
    ASSERT_TRUE(ui.tap(platform::ViewQuery::text("金色")) == nullptr);
    ui.settle();
    // 金色 stands at row 4, so "9" shows that the choice is the code of the row's entry and not its
    // position.
    EXPECT_EQ(picker->color(), "9");
    EXPECT_EQ(target->calls, 1);

    // The target is not kept alive by the picker.
    std::weak_ptr<ColourTarget> weak = target;
    // Drops the test's own strong reference; had the picker kept one too, `weak` would not expire.
    target.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(picker->target());
    // As in UIKit, selecting a row by program does not tell the table's delegate, so the delegate
    // method is called by hand on the next line.
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0), false, UITableViewScrollPositionNone);
    picker->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(picker->color(), "1") << "a choice without a target is still a choice";
}

}  // namespace
