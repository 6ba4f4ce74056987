// The group wrapper among the ride-bound chat's records: its one key holds a whole group record.

#include <gtest/gtest.h>

#include "chat/legacy/ChatRideRecords.h"
#include "chat/legacy/MessageGetControl.h"
#include "tests/support/FieldTable.h"
#include "tests/support/PlatformTest.h"

namespace {

class ChatRideRecordsTest : public kelotest::PlatformTest {};

TEST_F(ChatRideRecordsTest, GroupInfoHoldsTheGroupRecord) {
    GroupInfo info;
    // A nested record is written back as it came: every key of the group read and kept.
    kelotest::expectFieldTable(info, {{"groupSimpleEntity",
                                       R"({"groupId": "g-1", "driverid": "d-2", "tripid": "t-3", "groupname": "上班拼车",
                                           "membercount": "4", "drivername": "老王", "groupstatus": "1",
                                           "setoutstatus": "0", "grouplogo": "http://127.0.0.1/g.png"})",
                                       "groupSimpleEntity", Value()}});
    ASSERT_TRUE(info.groupSimpleEntity);
    EXPECT_EQ(info.groupSimpleEntity->driverName, "老王");
    auto empty = GroupInfo::fromJSONString("{}");
    ASSERT_TRUE(empty) << "the group is optional";
    EXPECT_EQ(empty->groupSimpleEntity, nullptr);
}

}  // namespace
