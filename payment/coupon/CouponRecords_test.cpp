// The coupon records as the server sends them: key maps, nested kinds, missing fields, and the
// list and add replies read from the whole reply.

#include <gtest/gtest.h>

#include "payment/coupon/CouponGetEntity.h"
#include "payment/coupon/CouponListEntity.h"
#include "payment/coupon/UserCouponEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

// The cases share the platform fixture and add no state of their own; each one parses its own
// literal JSON.
class CouponRecords : public kelotest::PlatformTest {};

// The record mixes numbers sent as text ("42", "12.5", "0.85") with plain numbers (3, 8), so it
// covers the conversion of both. It also holds "id" beside "_id" and a "description" on both
// levels, because the two record types map these keys differently.
TEST_F(CouponRecords, KeysMapOntoTheirProperties) {
    auto coupon = UserCouponEntity::fromJSONString(R"({
        "cid": "c-1", "id": "42", "code": "KELO", "price": "12.5", "status": "0", "create_time": "20160501000000",
        "expire_time": "20160531235959", "valid_begin_time": "20160501000000", "real_unit_price": 3, "enable": 1,
        "_id": 7, "description": "ignored at this level",
        "coupon_set_info": {"_id": 9, "id": 10, "title": "同城券", "description": "仅限同城", "code_rule": "r",
                            "general_code": "g", "user_type_allowed": "1", "user_daily_max": 2,
                            "order_type_allowed": "1,2,3", "order_value_min": 10, "start_time": "s", "end_time": "e",
                            "unit_cost": "0.5", "unit_price": 8, "quantity": 100, "used_quantity": 3,
                            "coupon_type": 2, "discount": "0.85"}})");
    ASSERT_TRUE(coupon);
    EXPECT_EQ(coupon->_id, 42) << "\"id\" fills _id, \"_id\" is not read";
    EXPECT_EQ(coupon->cid, "c-1");
    EXPECT_EQ(coupon->price, 12.5);
    EXPECT_EQ(coupon->valid_begin_time, "20160501000000");
    EXPECT_EQ(coupon->enable, 1);
    // The nested kind goes through its own key map: its "description" lands in `descriptio`, while
    // the text of the same key one level up is not used.
    const auto& set = coupon->coupon_set_info;
    ASSERT_TRUE(set);
    EXPECT_EQ(set->_id, 9) << "the kind's id comes from \"_id\"";
    EXPECT_EQ(set->descriptio, "仅限同城");
    EXPECT_EQ(set->order_type_allowed, "1,2,3");
    EXPECT_DOUBLE_EQ(set->unit_cost, 0.5);
    EXPECT_DOUBLE_EQ(set->unit_price, 8);
    EXPECT_EQ(set->coupon_type, 2);
    EXPECT_EQ(set->discount, 0.85);

    // With only an id in the reply the record is still built: the nested kind is null, so users of
    // a coupon have to test it before reading from it.
    auto bare = UserCouponEntity::fromJSONString(R"({"id": 1})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->coupon_set_info, nullptr);
    EXPECT_EQ(bare->valid_begin_time, "") << "a missing begin stays empty";
    EXPECT_EQ(bare->enable, 0);
}

// The replies are parsed with their "code" and "message" still in place, although neither model
// has a property for them.
TEST_F(CouponRecords, ListAndAddRepliesReadTheWholeReply) {
    auto page = CouponListEntity::fromJSONString(
        R"({"code": 0, "message": "", "total_count": 21, "list": [{"id": 1}, "junk", {"id": 2, "enable": 1}]})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total_count, 21);
    // Three elements come in and two stay, so index 1 is the coupon with id 2. The assertion on
    // the size has to stop the test before that index is read.
    ASSERT_EQ(page->list.size(), 2u) << "an element that is no coupon is skipped";
    EXPECT_EQ(page->list[1]->_id, 2);

    auto none = CouponListEntity::fromJSONString(R"({"code": 0, "list": []})");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->total_count, 0) << "no count reads as no coupons";

    // A coupon with enable 0 is still delivered by the add reply.
    auto added = CouponGetEntity::fromJSONString(R"({"code": 0, "info": {"id": 5, "enable": 0}})");
    ASSERT_TRUE(added && added->info);
    EXPECT_EQ(added->info->_id, 5);
}

}  // namespace
