// The driver violation record: the states' titles and agree button, counting ";"-joined orders
// (an empty text is none), the open debt, and the record inside an appeal reply.

#include <gtest/gtest.h>

#include "core/model/DriverComplaintEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class DriverComplaintRecord : public kelotest::PlatformTest {};

TEST_F(DriverComplaintRecord, StatesGiveTheirTitleAndAgreeButton) {
    // The rows step past both ends of the titled states with -1 and 7 and include the gap at 4, so
    // the fallback title is checked on each side.
    struct Case {
        std::int32_t state;
        const char* title;
        bool agree;
    } const cases[] = {
        {0, "", false}, {1, "申诉提交成功", false}, {2, "小可洛反馈", true}, {3, "申诉成功", false},
        {4, "", false}, {5, "申诉成功", false},   {6, "申诉失败", false},  {7, "", false}, {-1, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DriverComplaintEntity::statusTitle(c.state), c.title) << c.state;
        EXPECT_EQ(DriverComplaintEntity::showsAgreeButton(c.state), c.agree) << c.state;
    }
}

TEST_F(DriverComplaintRecord, OrdersDebtsAndTheReplysRecord) {
    struct Case {
        const char* ids;
        std::size_t count;
    } const cases[] = {{"", 0}, {"8821", 1}, {"8821;8822", 2}, {"8821;", 2}};
    // A trailing separator still counts: "8821;" holds one ';', so the result is 1 + 1 = 2.
    for (const Case& c : cases) EXPECT_EQ(DriverComplaintEntity::orderCount(c.ids), c.count) << c.ids;

    // "money" and "pay_money" are left out on purpose of the check below: the record must still be
    // kept, so an absent amount is not a bad one.
    auto info = DriverComplaintInfoEntity::fromJSONString(
        R"({"code": 0, "driver_complaint": {"ride_ids": "", "con_ride_ids": "8821;8822", "con_money": 46.5, "state": 2, "debt_money": 0}})");
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->driver_complaint);
    EXPECT_EQ(info->driver_complaint->state, 2);
    EXPECT_EQ(DriverComplaintEntity::orderCount(info->driver_complaint->ride_ids), 0u);
    EXPECT_EQ(DriverComplaintEntity::orderCount(info->driver_complaint->con_ride_ids), 2u);
    // 46.5 has an exact binary form, so plain equality holds here.
    EXPECT_EQ(info->driver_complaint->con_money, 46.5);
    EXPECT_FALSE(info->driver_complaint->hasOpenDebt());
    // Zero was just shown to be no debt; one hundredth more must turn the answer, which pins the
    // strict comparison.
    info->driver_complaint->debt_money = 0.01;
    EXPECT_TRUE(info->driver_complaint->hasOpenDebt());
}

}  // namespace
