// The push router: which type a payload carries, both ways; the handler lists; the handlers
// the router registers for every type; local notifications to the post publisher.

#include "app/push/KLNotificationManager.h"

#include <gtest/gtest.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/uikit/app/UIApplication.h"
#include "app/push/KLCommentHandler.h"
#include "app/push/KLMessageHandler.h"
#include "app/push/KLOrderHandler.h"
#include "app/push/KLVerifyHandler.h"
#include "shell/push/PushTest_test.h"
#include "social/publish/KLPostUtil.h"

namespace {

// Feeds JSON payloads to the push router and checks which handler calls come out. The recording
// handler notes "receive" or "open" with the type, plus the payload, and the fixture registers it
// under four types in a router of its own. Custom messages go in through handleRemote and taps
// through opneRemote, after which a test compares the record; tables that share one fixture clear
// that record before each case. The driver command test and the handler table test use the shared
// router instead, and the last test passes local notifications through to the post banner.
class RouterRecordingHandler : public NSObject, public NotificationHandler {
public:
    void receiveNotification(const ValueDictionary& payload, const std::string& type) override {
        calls.push_back("receive " + type);
        payloads.push_back(payload);
    }
    void openNotification(const ValueDictionary& payload, const std::string& type) override {
        calls.push_back("open " + type);
        payloads.push_back(payload);
    }
    // Grows in step with payloads: entry n of one belongs to entry n of the other. That holds only
    // while both are cleared together, so a test that clears calls alone must not match the two by
    // index.
    std::vector<std::string> calls;
    std::vector<ValueDictionary> payloads;
};

class NotificationManagerTest : public pushtest::PushTest {
protected:
    // The base fixture is set up first, then each test gets a new router and an empty record, so
    // nothing registered or recorded in one test shows up in the next.
    void SetUp() override {
        PushTest::SetUp();
        router = alloc<KLNotificationManager>();  // a bare table: no handlers of the app
        handler = alloc<RouterRecordingHandler>();
        // One entry in each of four lists. A type outside these four has no list in this router,
        // so a well-formed push of type 108 ends in no call at all.
        for (const char* type : {"102", "109", "115", "703"}) router->registerHandler(handler, type);
    }
    std::shared_ptr<KLNotificationManager> router;
    std::shared_ptr<RouterRecordingHandler> handler;
};

TEST_F(NotificationManagerTest, TheTypeOfACustomMessage) {
    struct Case {
        const char* payload;
        std::vector<std::string> calls;
    };
    // The type is matched as text, whether it arrives as a number or a string: 102, "102" and
    // 109.0 find the lists "102", "102" and "109". A missing type, or extras that are null or no
    // dictionary, calls nobody and must not fail.
    const Case cases[] = {
        {R"({"content":"a","extras":{"pushInfoType":102,"pushId":"8812"}})", {"receive 102"}},
        {R"({"extras":{"pushInfoType":"102"}})", {"receive 102"}},
        {R"({"extras":{"pushInfoType":109.0}})", {"receive 109"}},
        {R"({"extras":{"pushId":"8812"}})", {}},           // no type
        {R"({"content":"a"})", {}},                        // no extras
        {R"({"extras":null})", {}},
        {R"({"extras":"102"})", {}},                       // extras of the wrong kind
        {R"({"extras":{"pushInfoType":" 102"}})", {}},     // not trimmed
        {R"({"extras":{"pushInfoType":108}})", {}},        // nobody's type
        {R"({"extras":{"pushInfoType":{"a":1}}})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // Both lists are emptied, because entry 0 of payloads is read below and has to be the one
        // from this case.
        handler->calls.clear();
        handler->payloads.clear();
        const ValueDictionary p = pushtest::payload(c.payload);
        router->handleRemote(p);
        EXPECT_EQ(handler->calls, c.calls);
        // The whole payload, not only "extras".
        if (!c.calls.empty()) {
            // Wrapping both sides in Value compares the dictionaries by content, nested ones
            // included. It is read only for cases that expect a call, since otherwise the list is
            // empty and has no entry 0.
            EXPECT_EQ(Value(handler->payloads[0]), Value(p));
        }
    }
    // Custom messages leave no usage event. One look after the loop covers all ten cases, because
    // events pile up and are not cleared in between.
    EXPECT_TRUE(UsageAnalytics::primary()->events().empty());
}

TEST_F(NotificationManagerTest, TheTypeOfATappedNotification) {
    struct Case {
        const char* payload;
        std::vector<std::string> calls;
    };
    // The text is split at the semicolons and the second element is the type: "8812;102;x;y" gives
    // 102 and the rest is ignored. An empty first element still opens, as ";109" shows, while a
    // number, a list or null in place of the text opens nothing.
    const Case cases[] = {
        {R"({"e":"8812;102"})", {"open 102"}},
        {R"({"e":"8812;102;x;y"})", {"open 102"}},  // further elements
        {R"({"e":"8812"})", {}},                    // one element
        {R"({"e":"8812; 102"})", {}},               // a blank before the type
        {R"({"e":"8812;108"})", {}},                // nobody's type
        {R"({"e":";109"})", {"open 109"}},
        {R"({"e":8812})", {}},
        {R"({"e":""})", {}},
        {R"({"e":null})", {}},
        {R"({"e":["8812","102"]})", {}},
        {R"({})", {}},
    };
    // Counts the taps made so far. The analytics log keeps growing through the loop, so the third
    // case, which opens nothing, still expects three "all_push_click" entries.
    std::size_t opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        handler->calls.clear();
        router->opneRemote(pushtest::payload(c.payload));
        ++opened;
        EXPECT_EQ(handler->calls, c.calls);
        // Every tap is counted, whatever it opens.
        EXPECT_EQ(UsageAnalytics::primary()->events(), std::vector<std::string>(opened, "all_push_click"));
    }
}

TEST_F(NotificationManagerTest, HandlersGetThePayloadWithItsTextsCleaned) {
    router->handleRemote(pushtest::payload(
        R"({"content":"乘客\u202egnp.exe\u0007\u001b[0m","extras":{"pushInfoType":102,"pushId":"8812","n":"a\u0000b"}})"));
    router->opneRemote(pushtest::payload(R"({"e":"8812;102","alert":"\u202e好\u0085"})"));
    // An assertion that stops the test, because both entries are indexed next. The received
    // message comes first and the tapped one second, in the order of the two calls.
    ASSERT_EQ(handler->payloads.size(), 2u);
    // Control characters vanish but the printable text after them stays: of the escape sequence
    // only "[0m" is left, and "a", zero, "b" becomes "ab". The direction override U+202E is kept
    // and closed with an added U+202C, so its effect ends with the text. Numbers and ids come
    // through unchanged.
    EXPECT_EQ(Value(handler->payloads[0]),
              Value(pushtest::payload(R"({"content":"乘客\u202egnp.exe[0m\u202c","extras":{"pushInfoType":102,"pushId":"8812","n":"ab"}})")));
    EXPECT_EQ(Value(handler->payloads[1]), Value(pushtest::payload(R"({"e":"8812;102","alert":"\u202e好\u202c"})")));
}

// What the router was handed stays a record of the newest: a long run of pushes keeps it at its
// bound, oldest first, the newest last.
TEST_F(NotificationManagerTest, ReceivedCountsTheCustomMessagesThePushRouterWasHanded) {
    // This local hides the fixture's router of the same name. The pushes go to the shared router,
    // and the counts below show that this is the one the driver command reads.
    auto router = KLNotificationManager::defaultManager();
    router->handleRemote(ValueDictionary{{"content", "给乘客"}});
    // Carries the same text as the message before it but also a type. Both count, so the expected
    // total for this text is 2: the record goes by content and not by whether a type was found.
    router->handleRemote(ValueDictionary{{"content", "给乘客"}, {"extras", ValueDictionary{{"pushInfoType", 121}}}});
    router->handleRemote(ValueDictionary{{"content", "给司机"}});
    // A tapped notification is no custom message.
    router->opneRemote(ValueDictionary{{"content", "打开"}});
    // A command ends in one of three ways: done with an output, failed with an error, or pending
    // with an error text that tells what it waits for. A null output marks the last two, and the
    // pending flag tells them apart.
    struct Case {
        std::vector<std::string> arguments;
        const char* output;  // done with this output
        bool pending;
        const char* error;   // else fails (or waits) with this text
    } cases[] = {
        {{"给乘客", "2"}, "2", false, nullptr},
        {{"给司机"}, "1", false, nullptr},
        {{"给他人", "0"}, "0", false, nullptr},
        {{"打开", "0"}, "0", false, nullptr},
        {{"给乘客"}, nullptr, false, "\"给乘客\" reached the app 2 time(s), expected 1"},
        {{"给司机", "0"}, nullptr, false, "reached the app 1 time(s), expected 0"},
        {{"给他人"}, nullptr, true, "reached the app 0 time(s) so far, expected 1"},
        {{"给乘客", "-1"}, nullptr, false, "sim received expects a count, not -1"},
        {{"给乘客", "2x"}, nullptr, false, "sim received expects a count, not 2x"},
        {{}, nullptr, false, "usage: sim received TEXT [COUNT]"},
    };
    for (const auto& c : cases) {
        // Label for failure messages. The empty argument list of the usage case is handled apart,
        // since arguments[0] would be out of range there.
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
        // Without a count the command expects 1. A text seen once then succeeds, one not seen yet
        // stays pending because it may still arrive, and one seen twice fails at once. With an
        // explicit 0, a text that never came succeeds immediately.
        auto result = platform::runDriverCommand("sim.received", c.arguments);
        EXPECT_EQ(result.pending, c.pending) << name;
        if (c.output) {
            EXPECT_FALSE(result.error) << name;
            EXPECT_EQ(result.output, c.output) << name;
        } else {
            // Stops the test when there is no error, because the next statement reads its
            // description. Pending results pass through here too, as they carry a text as well.
            ASSERT_TRUE(result.error) << name;
            // Looks for the expected words anywhere in the description, so a row may name just the
            // part that matters to it.
            EXPECT_NE(result.error->localizedDescription().find(c.error), std::string::npos)
                << name << ": " << result.error->localizedDescription();
        }
    }
}

TEST_F(NotificationManagerTest, TheRecordOfHandedPushesKeepsTheNewest) {
    constexpr std::size_t kept = KLNotificationManager::kHandledKept;
    const auto text = [](std::size_t i) { return "m" + std::to_string(i); };
    // Three times the bound, alternating a received message for even numbers with a tap for odd
    // ones. Both kinds share one record, and each push carries its own number as text so that it
    // can be recognised afterwards.
    for (std::size_t i = 0; i < 3 * kept; ++i) {
        if (i % 2 == 0) {
            router->handleRemote(pushtest::payload(R"({"content":")" + text(i) + R"(","extras":{"pushInfoType":102}})"));
        } else {
            router->opneRemote(pushtest::payload(R"({"e":"8812;102","alert":")" + text(i) + R"("})"));
        }
    }
    const auto& handled = router->handled();
    ASSERT_EQ(handled.size(), kept);
    for (std::size_t i = 0; i < kept; ++i) {
        // The first two thirds have been pushed out. With a bound of 4, pushes 0 to 11 are sent
        // and entries 0 to 3 hold pushes 8 to 11.
        const std::size_t n = 2 * kept + i;
        SCOPED_TRACE(n);
        EXPECT_EQ(handled[i].kind, n % 2 == 0 ? "receive" : "open");
        // The number sits under "content" in a received message and under "alert" in a tapped one,
        // so the parity that chose the kind also chooses the key.
        EXPECT_EQ(handled[i].payload[n % 2 == 0 ? "content" : "alert"].stringValue().value_or(""), text(n));
    }
}

TEST_F(NotificationManagerTest, IdsOfAnotherFormDropThePush) {
    struct Case {
        const char* payload;
        bool handled;
    };
    // A ride id may be a number or digits up to 9223372036854775807, the largest signed 64-bit
    // value; one more, a minus sign or a path is refused. An empty id counts as absent and passes.
    // One bad id among several drops the whole push, even when "pushId" itself is fine.
    const Case received[] = {
        {R"({"extras":{"pushInfoType":102,"pushId":"8801","i":"9900","r":"57","sender":"C-1_a"}})", true},
        {R"({"extras":{"pushInfoType":102,"pushId":8802}})", true},
        {R"({"extras":{"pushInfoType":102,"pushId":""}})", true},  // no id at all
        {R"({"extras":{"pushInfoType":102,"pushId":"9223372036854775807"}})", true},
        {R"({"extras":{"pushInfoType":102,"pushId":"../../../etc/passwd"}})", false},
        {R"({"extras":{"pushInfoType":102,"pushId":"9223372036854775808"}})", false},
        {R"({"extras":{"pushInfoType":102,"pushId":"-1"}})", false},
        {R"({"extras":{"pushInfoType":102,"pushId":"8812","i":"1;2"}})", false},
        {R"({"extras":{"pushInfoType":102,"pushId":"8812","r":"5 7"}})", false},
        {R"({"extras":{"pushInfoType":102,"pushId":{"id":1}}})", false},
        {R"({"extras":{"pushInfoType":703,"sender":"C1/../x"}})", false},
    };
    for (const auto& c : received) {
        SCOPED_TRACE(c.payload);
        handler->calls.clear();
        router->handleRemote(pushtest::payload(c.payload));
        // The handler is registered once for each type used here, so a push that passes gives
        // exactly one call and a dropped one gives none.
        EXPECT_EQ(handler->calls.size(), c.handled ? 1u : 0u);
    }
    // For a tap the ride id is the first element of "e", and the other ids stand at the top level,
    // not in "extras". The same rules apply: a trailing blank, twenty nines or "1e3" drop the tap,
    // though the type 115 is readable.
    const Case opened[] = {
        {R"({"e":"8812;115"})", true},
        {R"({"e":";115"})", true},
        {R"({"e":"8812;115","i":"9900","r":"57","sender":"C1"})", true},
        {R"({"e":"../../../etc/passwd;115"})", false},
        {R"({"e":"8812 ;115"})", false},
        {R"({"e":"99999999999999999999;115"})", false},
        {R"({"e":"8812;115","i":"x"})", false},
        {R"({"e":"8812;115","r":"1e3"})", false},
        {R"({"e":"8812;115","sender":"a b"})", false},
    };
    for (const auto& c : opened) {
        SCOPED_TRACE(c.payload);
        handler->calls.clear();
        router->opneRemote(pushtest::payload(c.payload));
        EXPECT_EQ(handler->calls.size(), c.handled ? 1u : 0u);
    }
}

TEST_F(NotificationManagerTest, APushDeliveredTwiceActsOnce) {
    // Returns how many handler calls this one push caused: 1 when it acted, 0 when it was taken
    // for a repeat. Clearing first keeps earlier pushes out of the number.
    const auto count = [&](const std::string& json) {
        handler->calls.clear();
        router->handleRemote(pushtest::payload(json));
        return handler->calls.size();
    };
    const std::string order = R"({"content":"您有新的上班顺路订单","extras":{"pushInfoType":109,"pushId":"8812"}})";
    EXPECT_EQ(count(order), 1u);
    EXPECT_EQ(count(order), 0u) << "the same new order again";
    EXPECT_EQ(count(R"({"extras":{"pushInfoType":109,"pushId":"8813"}})"), 1u) << "another order";
    // The ride is the same as in the first push, yet this one acts: a repeat has to agree in its
    // other ids too, not in "pushId" alone.
    EXPECT_EQ(count(R"({"extras":{"pushInfoType":109,"pushId":"8812","i":"7"}})"), 1u) << "other ids";
    // A push that reloads what it names acts each time.
    EXPECT_EQ(count(R"({"extras":{"pushInfoType":102,"pushId":"8812"}})"), 1u) << "another type";
    EXPECT_EQ(count(R"({"extras":{"pushInfoType":102,"pushId":"8812"}})"), 1u);
    // Without the id that names the order nothing tells a repeat.
    EXPECT_EQ(count(R"({"extras":{"pushInfoType":109}})"), 1u);
    EXPECT_EQ(count(R"({"extras":{"pushInfoType":109}})"), 1u);
    // A chat message names no message: two alike may be two.
    const std::string chat = R"({"content":"王五：好的","extras":{"pushInfoType":703,"sender":"C777"}})";
    EXPECT_EQ(count(chat), 1u);
    EXPECT_EQ(count(chat), 1u);
    // The window: just inside it still a repeat, at its end a new push.
    advance(KLNotificationManager::kRepeatWindow - 1);
    EXPECT_EQ(count(order), 0u);
    advance(1);
    // The window runs from the push that acted. The repeat dropped one unit earlier did not start
    // it again, or this push would be dropped as well.
    EXPECT_EQ(count(order), 1u);
    // Tapped notifications are the user's own taps: each opens.
    handler->calls.clear();
    router->opneRemote(pushtest::payload(R"({"e":"8812;109"})"));
    router->opneRemote(pushtest::payload(R"({"e":"8812;109"})"));
    EXPECT_EQ(handler->calls.size(), 2u);
}

TEST_F(NotificationManagerTest, HandlerLists) {
    // Twice registered, twice run, in order.
    auto second = alloc<RouterRecordingHandler>();
    // The fixture has already registered its handler for 102, so the list becomes handler, second,
    // handler. That is why the size below is 3 and the second handler sits at index 1.
    router->registerHandler(second, "102");
    router->registerHandler(handler, "102");
    router->handleRemote(pushtest::payload(R"({"extras":{"pushInfoType":102}})"));
    EXPECT_EQ(handler->calls, (std::vector<std::string>{"receive 102", "receive 102"}));
    EXPECT_EQ(second->calls, std::vector<std::string>{"receive 102"});
    ASSERT_EQ(router->handlerDic().at("102").size(), 3u);
    EXPECT_EQ(router->handlerDic().at("102")[1], std::shared_ptr<NotificationHandler>(second));

    // Unregistering takes every entry of that handler, for that type only.
    router->unregisterHandler(handler, "102");
    router->unregisterHandler(handler, "555");  // no list: nothing
    handler->calls.clear();
    second->calls.clear();
    router->handleRemote(pushtest::payload(R"({"extras":{"pushInfoType":102}})"));
    router->handleRemote(pushtest::payload(R"({"extras":{"pushInfoType":109}})"));
    EXPECT_EQ(handler->calls, std::vector<std::string>{"receive 109"});
    EXPECT_EQ(second->calls, std::vector<std::string>{"receive 102"});
    // Neither registering elsewhere nor the unregister call for an unknown type may leave an empty
    // list behind.
    EXPECT_FALSE(router->handlerDic().count("555"));
}

TEST_F(NotificationManagerTest, TheAppsHandlersForEveryType) {
    auto app = KLNotificationManager::defaultManager();
    EXPECT_EQ(app, KLNotificationManager::defaultManager());
    struct Row {
        const char* kind;
        std::vector<const char*> types;
    };
    // The full table of types and the handler that owns each: 8 message, 6 comment, 21 order and 6
    // verify types, 41 in all. A type added to or removed from the app's registration has to
    // change here too.
    const Row rows[] = {
        {"message", {"121", "126", "601", "602", "603", "701", "702", "703"}},
        {"comment", {"129", "130", "136", "137", "135", "138"}},
        {"order", {"1", "2", "101", "102", "103", "104", "105", "106", "107", "109", "114", "115", "116", "132", "133",
                   "321", "322", "323", "324", "325", "327"}},
        {"verify", {"110", "111", "112", "113", "119", "127"}},
    };
    std::size_t total = 0;
    for (const auto& row : rows) {
        for (const char* type : row.types) {
            SCOPED_TRACE(std::string(row.kind) + " " + type);
            ++total;
            // Checked before the lookup, because at() throws on a missing key and would end the
            // test without naming the type.
            ASSERT_EQ(app->handlerDic().count(type), 1u);
            const auto& list = app->handlerDic().at(type);
            ASSERT_EQ(list.size(), 1u);
            const std::string kind = row.kind;
            // Each handler is cast to the shared interface, which gives the branches one common
            // type and makes the pointers comparable with those in the list. Identity is what
            // counts: the router must hold the shared instance, not another object of the same
            // class.
            const NotificationHandler* expected =
                kind == "message"   ? static_cast<NotificationHandler*>(KLMessageHandler::standarHandler().get())
                : kind == "comment" ? static_cast<NotificationHandler*>(KLCommentHandler::standarHandler().get())
                : kind == "order"   ? static_cast<NotificationHandler*>(KLOrderHandler::standarHandler().get())
                                    : static_cast<NotificationHandler*>(KLVerifyHandler::standarHandler().get());
            EXPECT_EQ(list[0].get(), expected);
        }
    }
    EXPECT_EQ(app->handlerDic().size(), total);  // no type beyond the table
}

TEST_F(NotificationManagerTest, LocalNotificationsReachThePostPublisher) {
    auto note = alloc<UILocalNotification>();
    note->setAlertBody("别的提醒");
    note->setUserInfo(pushtest::payload(R"({"other":"x"})"));
    router->handleLocale(note);
    // A null notification is accepted and does nothing.
    router->handleLocale(nullptr);
    note->setUserInfo(pushtest::payload(R"({"post_status":0})"));
    router->handleLocale(note);
    // Covers the three calls above at once: user info without a post status, a null notification,
    // and a status of 0 all leave the banner hidden.
    EXPECT_FALSE(KLPostUtil::postStatusBanner()->isShowing());
    note->setAlertBody(KLPostUtil::kPublishedText);
    note->setUserInfo(pushtest::payload(R"({"post_status":2,"post_id":"600031"})"));
    router->handleLocale(note);
    auto banner = KLPostUtil::postStatusBanner();
    EXPECT_TRUE(banner->isShowing());
    EXPECT_EQ(banner->message(), KLPostUtil::kPublishedText);
    // The banner stays for 2.5 s and then needs its slide to finish before it counts as hidden.
    // The extra 0.01 s steps past that end instead of landing exactly on it.
    advance(2.5 + StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());
}

}  // namespace
