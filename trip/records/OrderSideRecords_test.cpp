/*
 * Parses small JSON replies into the order-side models and checks which keys are renamed, which
 * missing keys fall back to defaults and which missing key makes parsing fail. The tests start
 * from literal strings and assert that a model came back before reading through it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/GroupEntity.h"
#include "core/model/InsuranceOrderEntity.h"
#include "core/model/InsuredPersonEntity.h"
#include "core/model/JoinUserListEntity.h"
#include "core/model/RideEntity.h"
#include "tests/support/PlatformTest.h"
#include "trip/records/GetRemarkByTripid.h"
#include "trip/records/GroupInfoGet.h"
#include "trip/records/insureInfoEntity.h"

namespace {

class OrderSideRecords : public kelotest::PlatformTest {};

TEST_F(OrderSideRecords, JoinedMember) {
    auto member = JoinUserListEntity::fromJSONString(R"({"jointime": "2016-08-01 08:00", "name": "甲"})");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->joinTime, "2016-08-01 08:00");
    EXPECT_EQ(member->name, "甲");
    // Keys missing from the JSON leave these strings empty and do not fail the parse.
    EXPECT_EQ(member->cid, "");
    EXPECT_EQ(member->avatar, "");
    EXPECT_EQ(member->phone, "");
    // The renaming also works on the way out: joinTime is written back as jointime.
    EXPECT_EQ(member->toDictionary()["jointime"], "2016-08-01 08:00");
}

TEST_F(OrderSideRecords, InsuranceOrderOfARide) {
    auto ride = RideEntity::fromJSONString(R"({"insurance_order_list": [{"_id": 7, "insurance_fee": 1.5}]})");
    ASSERT_TRUE(ride);
    ASSERT_EQ(ride->insurance_order_list.size(), 1u);
    const auto& order = *ride->insurance_order_list[0];
    EXPECT_EQ(order._id, 7);
    EXPECT_EQ(order.insurance_fee, 1.5);
    EXPECT_EQ(order.product_id, 0);
    EXPECT_EQ(order.order_id, 0);
    EXPECT_EQ(order.user_cid, "");
    EXPECT_EQ(order.insurance_provider_cid, "");
    EXPECT_EQ(order.status, "");
}

TEST_F(OrderSideRecords, ReplyRecords) {
    auto remark = GetRemarkByTripid::fromJSONString("{}");
    ASSERT_TRUE(remark);
    EXPECT_EQ(remark->remark, "");
    auto insured = insureInfoEntity::fromJSONString("{}");
    ASSERT_TRUE(insured);
    EXPECT_TRUE(insured->list.empty());
    // GroupInfoGet declares no property optional, so a reply without info gives no object at all,
    // unlike the two replies above.
    EXPECT_FALSE(GroupInfoGet::fromJSONString("{}"));

    auto group = GroupInfoGet::fromJSONString(R"({"info": {"tripid": "t", "ulist": [{"cid": "a"}]}})");
    ASSERT_TRUE(group && group->info);
    EXPECT_EQ(group->info->userList.size(), 1u);
    auto persons = insureInfoEntity::fromJSONString(R"({"list": [{"id": 2, "name": "乙", "is_owner": 1}]})");
    ASSERT_TRUE(persons);
    ASSERT_EQ(persons->list.size(), 1u);
    EXPECT_EQ(persons->list[0]->_id, 2);
    // The JSON number 1 is converted on parsing, because the field holds a string.
    EXPECT_EQ(persons->list[0]->is_owner, "1");
    EXPECT_EQ(GetRemarkByTripid::fromJSONString(R"({"remark": "带伞"})")->remark, "带伞");
}

}  // namespace
