// Form rows: the frames by style (measured with the real fonts), the weight scan with Chinese
// characters counting two, the typing filters per input type, the cut after a paste with upper
// case, and whether a row counts as new.

#include <gtest/gtest.h>

#include "certification/KLSelectedCell.h"
#include "certification/KLSelfInfoCellFM.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/UIKitTest.h"

namespace {

class FormRowsTest : public kelotest::UIKitTest {
protected:
    static KLSelfInfoCellFMRef rowOf(int style, const std::string& detail = "京A12345", int tags = 0) {
        auto model = KLSelfInfoCellModel::modelWithTitleAndStyle("车牌号", style);
        model->detailText = detail;
        for (int i = 0; i < tags; ++i) model->tags.push_back(nullptr);
        auto fm = alloc<KLSelfInfoCellFM>();
        fm->setBaseModel(model);
        return fm;
    }
    static std::shared_ptr<KLEditInputCell> textRow(int maxNum, int inputType, int caseType = 0) {
        auto model = KLSelfInfoCellModel::modelWithTitleAndStyle("真实姓名", 1);
        model->maxNum = maxNum;
        model->inputType = inputType;
        model->caseStringType = caseType;
        auto fm = alloc<KLSelfInfoCellFM>();
        fm->setBaseModel(model);
        auto cell = alloc<KLEditInputCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, KLEditInputCell::kIdentifier);
        cell->setInputType(inputType);
        cell->setModelFM(fm);
        return cell;
    }
};

TEST_F(FormRowsTest, FramesByStyle) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    const CGSize value = ApplicationUtils::CGSizeWithSize(CGSizeMake(180, 0), "京A12345", 16);
    struct Row {
        int style;
        int tags;
        CGFloat arrow;  // g
        CGFloat inset;  // f
        CGFloat height;
    };
    const Row rows[] = {
        {0, 0, 0, 5, std::max<CGFloat>(value.height + 30, 45)},
        {1, 0, 25, 0, std::max<CGFloat>(value.height + 30, 45)},
        {3, 2, 25, 0, 45},
        {3, 3, 25, 0, 65},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.style << "/" << row.tags);
        auto fm = rowOf(row.style, "京A12345", row.tags);
        EXPECT_DOUBLE_EQ(fm->cellHeight, row.height);
        EXPECT_DOUBLE_EQ(fm->arrowFrame.size.width, row.arrow);
        EXPECT_DOUBLE_EQ(fm->arrowFrame.origin.x, width - row.arrow + 17);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(fm->detailFrame), width - row.arrow - 10 - row.inset);
        EXPECT_DOUBLE_EQ(fm->titleFrame.origin.x, 15);
    }
    // A style-0 row's value ends 15 from the edge; its zero-width arrow lies beyond it.
    auto plain = rowOf(0);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(plain->detailFrame), width - 15);
    EXPECT_GT(plain->arrowFrame.origin.x, width);
}

TEST_F(FormRowsTest, WeightScan) {
    auto cell = textRow(5, 2);
    EXPECT_TRUE(cell->hasChinese("ab陈明华"));
    EXPECT_EQ(cell->limitedNum(), 4) << "running weights 1, 2, 4, 6: the fourth unit is the last kept";
    auto ascii = textRow(20, 2);
    EXPECT_FALSE(ascii->hasChinese(std::string(25, 'a')));
    EXPECT_EQ(ascii->limitedNum(), 20);
    auto chinese = textRow(20, 2);
    EXPECT_TRUE(chinese->hasChinese("二三四五六七八九十百千万"));
    EXPECT_EQ(chinese->limitedNum(), 10) << "ten Chinese characters fill twenty units";
    // The range is open at both ends: U+4E00 and U+9FFF weigh one, their neighbours inside two.
    auto edges = textRow(3, 2);
    EXPECT_FALSE(edges->hasChinese("\u4E00\u4E00\u4E00"));
    EXPECT_EQ(edges->limitedNum(), 3);
    EXPECT_FALSE(edges->hasChinese("\u9FFF"));
    EXPECT_TRUE(edges->hasChinese("\u4E01\u4E01"));
    EXPECT_EQ(edges->limitedNum(), 2);
    EXPECT_TRUE(edges->hasChinese("\u9FFE"));

    // A paste of two letters and three Chinese characters keeps the letters and two of them.
    auto field = cell->inputTextView();
    field->setText("ab陈明华");
    cell->textFieldDidChange();
    EXPECT_EQ(field->text(), "ab陈明");
    EXPECT_EQ(cell->modelFM()->baseModel()->detailText, "ab陈明");

    // Upper case after every change.
    auto upper = textRow(18, 1, 1);
    upper->inputTextView()->setText("ab12");
    upper->textFieldDidChange();
    EXPECT_EQ(upper->inputTextView()->text(), "AB12");
}

TEST_F(FormRowsTest, TypingFilters) {
    struct Row {
        int inputType;
        const char* typed;
        bool accepted;
    };
    const Row rows[] = {
        {1, "A", true}, {1, "7", true},  {1, "-", false}, {1, "陈", false}, {1, " ", false}, {1, "", true},
        {2, "陈", true}, {2, "a", true}, {2, "1", false}, {2, "-", false}, {2, " ", false}, {2, "", true},
        {0, "-", true},
    };
    for (const Row& row : rows) {
        auto cell = textRow(20, row.inputType);
        auto field = cell->inputTextView();
        field->setText("");
        EXPECT_EQ(cell->textFieldShouldChangeCharactersInRangeReplacementString(field, NSMakeRange(0, 0), row.typed).value_or(true),
                  row.accepted)
            << row.inputType << " '" << row.typed << "'";
    }
    // A deletion goes through at the limit. A text at the limit still passes the check (the
    // limit is not below its length); the cut after the change keeps it at four.
    auto full = textRow(4, 1);
    full->inputTextView()->setText("ABCD");
    EXPECT_TRUE(full->textFieldShouldChangeCharactersInRangeReplacementString(full->inputTextView(), NSMakeRange(3, 1), "").value_or(true));
    EXPECT_TRUE(full->textFieldShouldChangeCharactersInRangeReplacementString(full->inputTextView(), NSMakeRange(4, 0), "E").value_or(true));
    full->inputTextView()->setText("ABCDE");
    full->textFieldDidChange();
    EXPECT_EQ(full->inputTextView()->text(), "ABCD");
    // Past the limit (a Chinese character weighing two), more text is refused.
    auto wide = textRow(4, 2);
    wide->inputTextView()->setText("ab陈d");
    EXPECT_FALSE(wide->textFieldShouldChangeCharactersInRangeReplacementString(wide->inputTextView(), NSMakeRange(4, 0), "e").value_or(true));
}

TEST_F(FormRowsTest, NeedNew) {
    auto user = alloc<UserInfoEntity>();
    user->cid = "C3";
    GlobalObj::setUserInfoEntity(user);
    auto defaults = NSUserDefaults::standardUserDefaults();
    struct Row {
        const char* stored;  // nullptr: none
        bool isEmpty;
        bool isNew;
    };
    const Row rows[] = {{nullptr, true, true}, {"", true, true}, {"haveClicked", true, false}, {nullptr, false, false}, {"x", false, false}};
    for (const Row& row : rows) {
        if (row.stored) defaults->setObject(Value(row.stored), "C3职业");
        else defaults->removeObjectForKey("C3职业");
        auto fm = rowOf(1);
        fm->baseModel()->isEmpty = row.isEmpty;
        EXPECT_EQ(fm->needNew("职业"), row.isNew) << (row.stored ? row.stored : "-") << "/" << row.isEmpty;
    }
}

}  // namespace
