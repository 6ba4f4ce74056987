// The typed records of two replies: the home information and the startup pages, read from
// replies of the shapes the server sends (keys renamed where the reply's names clash).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/DriverComplaintEntity.h"
#include "core/model/RideItemInfoEntity.h"
#include "core/model/UserStatEntity.h"
#include "home/StartupPageEntity.h"
#include "home/UserHomeInfoEntity.h"

namespace {

// Reads one full reply with a different value in each of the similar counters, so a mix-up between
// them would show, then a bare reply for the defaults.
TEST(HomeReplyModels, TheHomeInformation) {
    const auto reply = nlohmann::json::parse(R"({
        "code": 0,
        "info": {"passenger_todo_count": 1, "passenger_todo_count_v3": 2, "driver_todo_count": "3",
                 "car_photo": "http://img/car.png", "havelicensephoto": "1", "havedriverlicensephoto": "0",
                 "autoReport": 1, "customReport": 0, "driver_allVerified": 3, "todayIncome": 12.5,
                 "passengerRideList": [{"id": 7, "type": 3}], "driverRideList": [],
                 "carPhotoInfos": [{"photo_url": "http://img/p.png"}], "stat_info": {},
                 "driver_complaint": {"state": 1}, "driver_account_status": 2, "drivers_count": 4,
                 "config_version": 9, "nearby_user_avatars": ["http://img/a.png", "http://img/b.png"]}})");
    auto model = UserHomeInfoEntity::fromDictionary(reply, nullptr);
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->info);
    // A reference into the model, taken only after the asserts above have ruled out a null model
    // and a null info.
    const UserHomeEntity& info = *model->info;
    EXPECT_EQ(info.passenger_todo_count, 1);
    EXPECT_EQ(info.passenger_todo_count_v3, 2);
    // Sent as the text "3" and read as a number, while havelicensephoto below stays the text it
    // was sent as.
    EXPECT_EQ(info.driver_todo_count, 3);
    EXPECT_EQ(info.car_photo, "http://img/car.png");
    EXPECT_EQ(info.havelicensephoto, "1");
    EXPECT_EQ(info.autoReport, 1);
    EXPECT_EQ(info.driver_allVerified, 3);
    EXPECT_DOUBLE_EQ(info.todayIncome, 12.5);
    ASSERT_EQ(info.passengerRideList.size(), 1u);
    EXPECT_TRUE(info.driverRideList.empty());
    EXPECT_EQ(info.carPhotoInfos.size(), 1u);
    // An empty object still gives a record. Only a key that is absent leaves the pointer null, as
    // the bare reply shows for the complaint.
    EXPECT_TRUE(info.stat_info);
    ASSERT_TRUE(info.driver_complaint);
    EXPECT_EQ(info.driver_complaint->state, 1);
    EXPECT_EQ(info.driver_account_status, 2);
    EXPECT_EQ(info.drivers_count, 4);
    EXPECT_EQ(info.config_version, 9);
    EXPECT_EQ(info.nearby_user_avatars.size(), 2u);

    // Every field is optional: a bare reply reads.
    auto bare = UserHomeInfoEntity::fromDictionary(nlohmann::json::parse(R"({"code":0,"info":{}})"), nullptr);
    ASSERT_TRUE(bare);
    ASSERT_TRUE(bare->info);
    EXPECT_EQ(bare->info->driver_allVerified, 0);
    EXPECT_FALSE(bare->info->driver_complaint);
}

// Today's income and the statistics' and complaint's amounts pass the money check wherever the
// reply is mapped: one that fails, or is below 0 where its use allows none, refuses the reply.
// Only the complaint's debt may be below 0 (none open); only the statistics' lifetime totals
// pass a million (up to the totals' bound).
TEST(HomeReplyModels, TheHomeAmountsPassTheMoneyCheck) {
    // The two pass columns hold the verdict on size and form only: one for ordinary amounts, one
    // for lifetime totals. The sign is judged later from read, which is why the negative rows are
    // marked as passing.
    struct Row {
        const char* label;
        nlohmann::json value;
        double read;
        bool passes;
        bool passesAsATotal;
    };
    // 1000000.01 is the one row where the two columns differ. Where both are false, read is never
    // compared, because no model comes back. NaN and the infinities are sent as text, since JSON
    // has no number for them.
    const Row rows[] = {
        {"a number", 12.5, 12.5, true, true},
        {"a text", "12.345", 12.345, true, true},
        {"negative", -5, -5, true, true},
        {"a cent below 0", "-0.01", -0.01, true, true},
        {"-0", "-0", 0, true, true},
        {"0", 0, 0, true, true},
        {"NaN", "NaN", 0, false, false},
        {"Infinity", "Infinity", 0, false, false},
        {"-Infinity", "-Infinity", 0, false, false},
        {"1e308", 1e308, 0, false, false},
        {"past a million", 1000000.01, 1000000.01, false, true},
        {"past the totals' bound", "1000000000000.01", 0, false, false},
        {"words", "12abc", 0, false, false},
    };
    struct Key {
        const char* path;
        bool belowZero;
        bool total;
    };
    // Five keys with 13 rows each give 65 replies, each differing from a good one in a single
    // amount.
    for (const Key& key : {Key{"todayIncome", false, false}, Key{"stat_info.as_driver_sum_income", false, true},
                           Key{"stat_info.as_passenger_sum_payout", false, true}, Key{"driver_complaint.con_money", false, false},
                           Key{"driver_complaint.debt_money", true, false}}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(key.path) + ": " + row.label);
            // The other amounts in this base reply are valid, so a refusal can only come from the
            // slot under test.
            nlohmann::json info = {{"todayIncome", 1}, {"stat_info", {{"as_driver_sum_income", 2}}},
                                   {"driver_complaint", {{"state", 1}, {"debt_money", 3}}}};
            const std::string path(key.path);
            const auto dot = path.find('.');
            // For "stat_info.as_driver_sum_income" the dot is at 9, which splits the path into
            // "stat_info" and the key after it. The operator[] adds a key the base lacks, such as
            // con_money. The slot refers into info, so it must be filled before info is copied
            // into the reply.
            nlohmann::json& slot = dot == std::string::npos ? info[path] : info[path.substr(0, dot)][path.substr(dot + 1)];
            slot = row.value;
            const nlohmann::json reply = {{"code", 0}, {"info", info}};
            // With -5, debt_money passes because it may be below zero, but todayIncome is refused.
            // With 1000000.01, the two totals pass and the other three keys are refused. "-0" has
            // a read of 0 and so counts as not negative.
            const bool passes = (key.total ? row.passesAsATotal : row.passes) && (row.read >= 0 || key.belowZero);
            auto model = UserHomeInfoEntity::fromDictionary(reply, nullptr);
            // A bad amount must cost the whole reply: the result is null, not a model with that
            // field at 0.
            ASSERT_EQ(model != nullptr, passes);
            if (!model) continue;
            ASSERT_TRUE(model->info && model->info->stat_info && model->info->driver_complaint);
            const UserHomeEntity& read = *model->info;
            // The last branch takes whatever path is left, so a new key in the list above needs
            // its own branch here.
            const double got = path == "todayIncome"                           ? read.todayIncome
                               : path == "stat_info.as_driver_sum_income"    ? read.stat_info->as_driver_sum_income
                               : path == "stat_info.as_passenger_sum_payout" ? read.stat_info->as_passenger_sum_payout
                               : path == "driver_complaint.con_money"        ? read.driver_complaint->con_money
                                                                             : read.driver_complaint->debt_money;
            EXPECT_NEAR(got, row.read, 1e-6);
            // The comparison above cannot tell -0 from 0, as the two are equal; only the sign bit
            // shows the difference.
            EXPECT_FALSE(got == 0 && std::signbit(got)) << "-0 reads as 0";
        }
    }
}

// Covers a list with one full page, then an empty list without a show time, which must fall back
// to the default.
TEST(HomeReplyModels, TheStartupPages) {
    auto list = StartupPageListEntity::fromDictionary(nlohmann::json::parse(R"({
        "code": 0, "show_time": 2500,
        "startupPages": [{"id": 3, "page_url": "http://img/s640.png", "link_url": "http://kelo.test/s", "width": 640,
                          "height": 1136, "start_time": "2016-07-01 00:00:00", "end_time": "2016-08-01 00:00:00",
                          "description": "暑期", "create_time": "2016-06-30 12:00:00"}]})"),
                                                     nullptr);
    ASSERT_TRUE(list);
    // The time is in milliseconds, so 2500 stands for 2.5 s.
    EXPECT_DOUBLE_EQ(list->show_time, 2500);
    ASSERT_EQ(list->startupPages.size(), 1u);
    const StartupPageEntity& page = *list->startupPages[0];
    // The keys "id" and "description" arrive in fields with a leading underscore; the other keys
    // checked here keep their names.
    EXPECT_EQ(page._id, 3);
    EXPECT_EQ(page._description, "暑期");
    EXPECT_EQ(page.page_url, "http://img/s640.png");
    EXPECT_EQ(page.link_url, "http://kelo.test/s");
    EXPECT_EQ(page.width, 640);
    EXPECT_EQ(page.height, 1136);
    // Dates are kept as the text that was sent; the mapping does not parse them.
    EXPECT_EQ(page.end_time, "2016-08-01 00:00:00");
    // Without "show_time" a page shows 3.5 s.
    auto plain = StartupPageListEntity::fromDictionary(nlohmann::json::parse(R"({"startupPages":[]})"), nullptr);
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->show_time, 3500);
    EXPECT_TRUE(plain->startupPages.empty());
}

}  // namespace
