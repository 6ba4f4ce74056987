/*
 * Checks query results over six stored people: which rows a predicate picks, how sorts and
 * aggregates come out, what a bad query gives back, and how results taken earlier follow later
 * writes. Expected values are lists of primary keys compared in result order, so they check the
 * order as well as the membership. Problems a test provokes on purpose are named first by
 * ExpectProblem objects that stay in scope while the problems occur.
 */
#include "platform/services/objectdb/RLMResults.h"

#include <gtest/gtest.h>

#include "platform/services/objectdb/ObjectDbTestSupport.h"
#include "tests/support/ExpectProblem.h"

namespace kelotest {
namespace {

// The rows are chosen to split differently by each condition: isMyFriend is 1 for 1, 2 and 5,
// isExistPhone is true for 1, 3, 4 and 5, and firstLetter ties 2 with 4 on "A" and 5 with 6 on
// "#". Changing one row shifts expected lists in several tests.
class RLMResultsTest : public ObjectDbTest {
protected:
    void SetUp() override {
        ObjectDbTest::SetUp();
        realm = open();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test touches a
        // null realm.
        ASSERT_TRUE(realm);
        realm->transactionWithBlock([&] {
            realm->addObject(person(1, "robot1", "13800000001", 1, true, "B"));
            realm->addObject(person(2, "robot2", "13800000002", 1, false, "A"));
            // Rows 3 to 5 carry a quote, "%" and "_", which have a meaning in SQL texts and LIKE
            // patterns; row 6 has an empty cid.
            realm->addObject(person(3, "o'brien", "13800000003", 0, true, "C"));
            realm->addObject(person(4, "ro%x", "", 0, true, "A"));
            realm->addObject(person(5, "r_bot", "", 1, true, "#"));
            realm->addObject(person(6, "", "13800000006", 0, false, "#"));
        });
    }

    RLMRealmPtr realm;
};

TEST_F(RLMResultsTest, PredicateTableWithBoundArguments) {
    struct Case {
        const char* format;
        ValueArray arguments;
        std::vector<std::int64_t> expected;
    };
    // The bracketed case shows the grouping: the friends are 1, 2 and 5; 1 and 2 pass by having a
    // phone, while 5 has none and passes by its cid "r_bot".
    const Case cases[] = {
        {"cid = %@", {"robot1"}, {1}},
        {"cid == %@", {"robot2"}, {2}},
        {"cid='robot1'", {}, {1}},
        {"cid != %@", {"robot1"}, {2, 3, 4, 5, 6}},
        {"ID < %d", {3}, {1, 2}},
        {"ID <= 3", {}, {1, 2, 3}},
        {"ID > %@", {4}, {5, 6}},
        {"ID >= 5", {}, {5, 6}},
        {"isMyFriend = 1 and isExistPhone = 1", {}, {1, 5}},
        {"isMyFriend = 1 AND isExistPhone = 0", {}, {2}},
        {"isMyFriend = 0 OR ID = 1", {}, {1, 3, 4, 6}},
        {"NOT (isMyFriend = 1)", {}, {3, 4, 6}},
        {"isMyFriend = 1 and (phone != '' or cid = %@)", {"r_bot"}, {1, 2, 5}},
        {"cid BEGINSWITH 'robot'", {}, {1, 2}},
        {"cid BEGINSWITH %@", {"ro"}, {1, 2, 4}},
        // A value is only ever a value: a quote cannot end it, "%" and "_" are no wildcards.
        {"cid = %@", {"o'brien"}, {3}},
        {"cid = %@", {"x' OR '1'='1"}, {}},
        {"cid BEGINSWITH %@", {"ro%"}, {4}},
        {"cid BEGINSWITH %@", {"r_"}, {5}},
        {"cid BEGINSWITH %@", {"%"}, {}},
        // An empty prefix matches nothing, as the original predicates do.
        {"cid BEGINSWITH %@", {""}, {}},
        {"phone = %@", {"13800000003"}, {3}},
        {"isExistPhone = YES", {}, {1, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // All cases share the same assertions, so the trace is what names the failing format.
        SCOPED_TRACE(c.format);
        auto results = realm->allObjects<TestPerson>()->objectsWhereArgumentArray(c.format, c.arguments);
        EXPECT_FALSE(results->error());
        EXPECT_EQ(ids(results), c.expected);
        EXPECT_EQ(results->count(), c.expected.size());
    }
}

TEST_F(RLMResultsTest, BadQueriesGiveEmptyResultsWithAnError) {
    // The 5 equals the number of formats below and the 2 the number of bad sorts at the end of the
    // test, so these numbers change along with them.
    kelotest::ExpectProblem unreadable("cannot be read", 5);
    kelotest::ExpectProblem noClass("no stored class named NoSuchClass");
    kelotest::ExpectProblem badSort("cannot sort", 2);
    const char* formats[] = {
        "nosuch = 1",        // unknown property
        "cid = ",            // does not parse
        "cid = '%@'",        // a quoted placeholder would compare with "%@" itself
        "images.pid = 'x'",  // key paths are not stored columns
        "cid = %@ AND",
    };
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        // Every format gets the same argument. The last one uses it for its placeholder and still
        // fails, because nothing follows AND.
        auto results = realm->objectsWhere<TestPerson>(format, "robot1");
        // A bad query still gives a results object that carries the error, so calls can be chained
        // on it.
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->error());
        EXPECT_EQ(results->count(), 0u);
        EXPECT_EQ(results->firstObject(), nullptr);
        // The error survives further filtering: "ID = 1" is valid and would match row 1 on good
        // results.
        EXPECT_TRUE(results->objectsWhere("ID = 1")->error());
        EXPECT_TRUE(logged("cannot"));
    }
    auto unknownClass = realm->allObjects("NoSuchClass");
    EXPECT_TRUE(unknownClass->error());
    EXPECT_EQ(unknownClass->count(), 0u);
    EXPECT_TRUE(realm->allObjects<TestPerson>()->sortedResultsUsingProperty("nosuch", true)->error());
    // Unlike "nosuch", images does exist on the class, but it is a list and has no order to sort
    // by.
    EXPECT_TRUE(realm->allObjects<TestPost>()->sortedResultsUsingProperty("images", true)->error());
}

TEST_F(RLMResultsTest, SortedFirstLastCountAndAggregates) {
    auto all = realm->allObjects<TestPerson>();
    EXPECT_EQ(ids(all->sortedResultsUsingProperty("ID", false)), (std::vector<std::int64_t>{6, 5, 4, 3, 2, 1}));
    // Texts sort by code point; ties keep insertion order; a second key breaks them.
    EXPECT_EQ(ids(all->sortedResultsUsingProperty("firstLetter", true)), (std::vector<std::int64_t>{5, 6, 2, 4, 1, 3}));
    // By letter the groups are "#" (5, 6), "A" (2, 4), "B" (1) and "C" (3); the descending ID then
    // turns the two ties into 6, 5 and 4, 2.
    EXPECT_EQ(ids(all->sortedResultsUsingDescriptors({{"firstLetter", true}, {"ID", false}})),
              (std::vector<std::int64_t>{6, 5, 4, 2, 1, 3}));
    // A later sort takes precedence; the earlier one breaks its ties.
    EXPECT_EQ(ids(all->sortedResultsUsingProperty("ID", false)->sortedResultsUsingProperty("isMyFriend", true)),
              (std::vector<std::int64_t>{6, 4, 3, 5, 2, 1}));

    // The paging query: below a maximum id, highest first, the first n taken.
    auto page = all->objectsWhere("ID < %@", 5)->sortedResultsUsingProperty("ID", false);
    // The page holds 4, 3, 2, 1, so index 1 is ID 3, row 2 sits at index 2, and index 4 is one
    // past the end.
    EXPECT_EQ(page->count(), 4u);
    EXPECT_EQ(page->firstObject()->get<std::int64_t>("ID"), 4);
    EXPECT_EQ(page->lastObject()->get<std::int64_t>("ID"), 1);
    EXPECT_EQ(page->objectAtIndex(1)->get<std::int64_t>("ID"), 3);
    EXPECT_EQ(page->objectAtIndex(4), nullptr);
    EXPECT_EQ(page->indexOfObject(realm->objectForPrimaryKey<TestPerson>(2)), 2u);
    // Row 6 is stored but lies outside the filter, so it has no index here.
    EXPECT_EQ(page->indexOfObject(realm->objectForPrimaryKey<TestPerson>(6)), NSNotFound);

    EXPECT_EQ(all->maxOfProperty("ID"), Value(6));
    EXPECT_EQ(all->objectsWhere("isMyFriend = 1")->maxOfProperty("ID"), Value(5));
    EXPECT_EQ(all->minOfProperty("ID"), Value(1));
    EXPECT_EQ(all->sumOfProperty("isMyFriend"), Value(3));
    // The sum 21 over 6 rows gives 3.5, so the average of an integer column must not be cut to a
    // whole number.
    EXPECT_EQ(all->averageOfProperty("ID"), Value(3.5));
    auto none = all->objectsWhere("ID > 100");
    // Without rows there is no largest value, hence nil, while the sum of nothing is 0.
    EXPECT_TRUE(none->maxOfProperty("ID").isNil());
    EXPECT_EQ(none->sumOfProperty("ID"), Value(0));
    EXPECT_EQ(none->firstObject(), nullptr);
    kelotest::ExpectProblem notANumber("max of 'cid' on TestPerson is not a number");
    EXPECT_TRUE(all->maxOfProperty("cid").isNil());
    EXPECT_TRUE(logged("not a number"));
}

TEST_F(RLMResultsTest, ResultsTakenBeforeAWriteShowTheWrite) {
    auto friends = realm->objectsWhere<TestPerson>("isMyFriend = 1")->sortedResultsUsingProperty("firstLetter", true);
    auto all = realm->allObjects<TestPerson>();
    // The friends sort as "#" (5), "A" (2), "B" (1).
    ASSERT_EQ(ids(friends), (std::vector<std::int64_t>{5, 2, 1}));
    auto first = friends->firstObject();

    // Three changes hit the same results: 7 joins with "0", 2 leaves by losing its flag, and 1
    // moves to the front because "!" sorts before "#" and "0".
    realm->transactionWithBlock([&] {
        realm->addObject(person(7, "new", "", 1, false, "0"));
        realm->objectForPrimaryKey<TestPerson>(2)->setValue("isMyFriend", 0);
        realm->objectForPrimaryKey<TestPerson>(1)->setValue("firstLetter", "!");
        // Inside the transaction the results already follow.
        EXPECT_EQ(ids(friends), (std::vector<std::int64_t>{1, 5, 7}));
    });
    EXPECT_EQ(ids(friends), (std::vector<std::int64_t>{1, 5, 7}));
    EXPECT_EQ(friends->count(), 3u);
    EXPECT_EQ(all->count(), 7u);
    // An object read before keeps following its row.
    EXPECT_EQ(first->get<std::int64_t>("ID"), 5);
    realm->transactionWithBlock([&] { first->setValue("cid", "renamed"); });
    // Row 5 was at index 0 when first was read and is at index 1 now, so the object follows its
    // row and not its position.
    EXPECT_EQ(friends->objectAtIndex(1)->get<std::string>("cid"), "renamed");
    EXPECT_EQ(friends->objectAtIndex(1), first);  // one object per row while it is held

    realm->transactionWithBlock([&] { realm->deleteObject(first); });
    EXPECT_EQ(ids(friends), (std::vector<std::int64_t>{1, 7}));
}

TEST_F(RLMResultsTest, BulkSetOnResultsInsideATransaction) {
    kelotest::ExpectProblem outside("setting a property of results outside a write transaction");
    auto robots = realm->objectsWhere<TestPerson>("cid BEGINSWITH 'robot'");
    // Both robots are friends, so had this write gone through, only row 5 would be left and the
    // count below would be 1 instead of 3.
    robots->setValueForKey(Value(0), "isMyFriend");
    EXPECT_TRUE(logged("outside a write transaction"));
    EXPECT_EQ(realm->objectsWhere<TestPerson>("isMyFriend = 1")->count(), 3u);

    realm->transactionWithBlock([&] { robots->setValueForKey(Value("Z"), "firstLetter"); });
    // The predicate looks at cid, which the bulk write leaves alone, so both rows stay in the
    // results and give one value each.
    EXPECT_EQ(robots->valueForKey("firstLetter"), Value(ValueArray{"Z", "Z"}));
    EXPECT_EQ(realm->objectsWhere<TestPerson>("firstLetter = 'Z'")->count(), 2u);
}

}  // namespace
}  // namespace kelotest
