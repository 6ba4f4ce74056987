/*
 * Checks the address book functions and the driver commands that feed them. The fixture installs
 * three contacts, and the tests then choose a permission state, create a book and read people,
 * names, phones and photos through it. The contacts, the permission state, the user's answer and
 * the request count are reached through free functions rather than a book handle, so one step of a
 * test affects those after it. An access request is answered by the main loop, which has to run
 * before the answer is looked at.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fstream>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/services/contacts/ABAddressBook.h"
#include "tests/support/Sandbox.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace book = platform::addressbook;

// The base set-up runs first, then the book is filled. The three people differ on purpose: a
// Chinese name with two phones and no photo, a Latin name with a photo and no phones, and a family
// name alone. In each entry the given name comes before the family name.
class AddressBookTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        kelotest::VirtualClockTest::SetUp();
        book::setContacts({
            {"三", "张", {{kABPersonPhoneMobileLabel, "138-0013-8000"}, {kABHomeLabel, "010 8888"}}, std::nullopt},
            {"Tom", "Lee", {}, NSData::fromString("png bytes")},
            {"", "王", {{kABWorkLabel, "12345"}}, std::nullopt},
        });
    }

    // Counts the callbacks instead of only noting one, so that a missing answer (0) and a repeated
    // answer (2) both show up.
    struct Answer {
        int calls = 0;
        bool granted = false;
        NSErrorPtr error;
    };
    // Asks for access and lets the main loop answer.
    Answer ask(const ABAddressBookRef& ab, bool* answeredInsideCall = nullptr) {
        // The callback writes into this local by reference, so the loop has to be drained before
        // the function returns.
        Answer answer;
        ABAddressBookRequestAccessWithCompletion(ab, [&answer](bool granted, const NSErrorPtr& error) {
            ++answer.calls;
            answer.granted = granted;
            answer.error = error;
        });
        // Must be sampled before runUntilIdle(); after it the count would be above zero for any
        // answered request, whether or not the answer came inside the call.
        if (answeredInsideCall) *answeredInsideCall = answer.calls > 0;
        runUntilIdle();
        return answer;
    }
};

// Only an undecided permission lets the user's answer count, and that answer then becomes the
// stored state. A settled state is reported as it is and stays unchanged.
TEST_F(AddressBookTest, AccessIsAnsweredOnTheMainLoopAndRemembered) {
    // The first two fields set up the case, the last two are what the request must report and
    // leave behind.
    struct Case {
        ABAuthorizationStatus before;
        bool userGrants;
        bool granted;
        ABAuthorizationStatus after;
    };
    // In the three settled rows the user's answer is the opposite of the expected result, so a
    // request that wrongly consulted it would fail the row. For example, Denied with a granting
    // user must still give false.
    const Case cases[] = {
        {kABAuthorizationStatusNotDetermined, true, true, kABAuthorizationStatusAuthorized},
        {kABAuthorizationStatusNotDetermined, false, false, kABAuthorizationStatusDenied},
        {kABAuthorizationStatusAuthorized, false, true, kABAuthorizationStatusAuthorized},
        {kABAuthorizationStatusDenied, true, false, kABAuthorizationStatusDenied},
        {kABAuthorizationStatusRestricted, true, false, kABAuthorizationStatusRestricted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.before << " user grants " << c.userGrants);
        book::setAuthorizationStatus(c.before);
        book::setUserAnswer(c.userGrants);
        // Creating the book succeeds in all five states, even denied and restricted; the
        // permission shows only in what can be read from it.
        auto ab = ABAddressBookCreateWithOptions({}, nullptr);
        ASSERT_TRUE(ab);
        // Starts as true so that the check for false below proves that ask() has written it.
        bool inside = true;
        Answer answer = ask(ab, &inside);
        EXPECT_FALSE(inside);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.granted, c.granted);
        // A refusal comes with an error and a grant comes without one.
        EXPECT_EQ(answer.error != nullptr, !c.granted);
        EXPECT_EQ(ABAddressBookGetAuthorizationStatus(), c.after);
        // Without access the book reads as empty and does not fail: a grant shows the fixture's 3
        // people, a refusal shows 0.
        EXPECT_EQ(ABAddressBookGetPersonCount(ab), c.granted ? 3 : 0);
    }
    // One request per row is counted, including the three whose state was already settled.
    EXPECT_EQ(book::accessRequestCount(), 5);
}

TEST_F(AddressBookTest, PeopleWithNamesPhotosAndLabelledPhones) {
    book::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
    auto ab = ABAddressBookCreate();
    auto people = ABAddressBookCopyArrayOfAllPeople(ab);
    ASSERT_EQ(people.size(), 3u);

    // The order of the name parts depends on the name: the Chinese one is family name first with
    // no space, the Latin one is given name first with a space. A missing part leaves no stray
    // space behind.
    EXPECT_EQ(ABRecordCopyCompositeName(people[0]), "张三");
    EXPECT_EQ(ABRecordCopyCompositeName(people[1]), "Tom Lee");
    EXPECT_EQ(ABRecordCopyCompositeName(people[2]), "王");

    auto phones = ABRecordCopyValue(people[0], kABPersonPhoneProperty).object<ABMultiValue>();
    ASSERT_EQ(ABMultiValueGetCount(phones), 2);
    EXPECT_EQ(ABMultiValueCopyValueAtIndex(phones, 0), "138-0013-8000");
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 1), kABHomeLabel);
    // With two phones the valid indexes are 0 and 1, so 2 is just past the end. Both it and -1
    // give no value.
    EXPECT_EQ(ABMultiValueCopyValueAtIndex(phones, 2), std::nullopt);
    EXPECT_EQ(ABMultiValueCopyValueAtIndex(phones, -1), std::nullopt);
    // Zero is right whether the property yields an empty list or null, since the count of null is
    // 0 as well.
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyValue(people[1], kABPersonPhoneProperty).object<ABMultiValue>()), 0);

    EXPECT_FALSE(ABPersonHasImageData(people[0]));
    EXPECT_TRUE(ABPersonHasImageData(people[1]));
    EXPECT_EQ(ABPersonCopyImageData(people[1])->string(), "png bytes");

    EXPECT_EQ(*ABRecordCopyValue(people[0], kABPersonLastNameProperty).string(), "张");
    // An empty given name in the contact reads as nil, not as an empty string.
    EXPECT_TRUE(ABRecordCopyValue(people[2], kABPersonFirstNameProperty).isNil());
    EXPECT_TRUE(ABRecordCopyValue(people[0], 99).isNil());
}

// An unavailable book gives null and an error, and the functions called here with null answer with
// an empty or zero result.
TEST_F(AddressBookTest, UnavailableBookAndNilArguments) {
    book::setAvailable(false);
    NSErrorPtr error;
    EXPECT_EQ(ABAddressBookCreateWithOptions({}, &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ABAddressBookErrorDomain);

    EXPECT_TRUE(ABAddressBookCopyArrayOfAllPeople(nullptr).empty());
    EXPECT_EQ(ABRecordCopyCompositeName(nullptr), std::nullopt);
    EXPECT_EQ(ABMultiValueGetCount(nullptr), 0);
    int calls = 0;
    // A request on a null book is dropped altogether: no callback, even after the loop has run,
    // and no change to the request count.
    ABAddressBookRequestAccessWithCompletion(nullptr, [&](bool, const NSErrorPtr&) { ++calls; });
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(book::accessRequestCount(), 0);
}

// The driver's commands over the fixture: a book from a file (names, labelled numbers, a photo
// beside the file), the permission's state and the user's answer.
TEST_F(AddressBookTest, DriverCommandsSetThePeopleThePermissionAndTheAnswer) {
    kelotest::TempDir dir;
    // The streams are temporaries, closed at the end of each statement, so the files are complete
    // before a command reads them.
    std::ofstream(dir.file("face.png"), std::ios::binary) << "png bytes";
    // The second person's last number has no label and the third person has no name, to show what
    // the command does with absent fields.
    std::ofstream(dir.file("book.json")) << R"([
        {"firstName": "三", "lastName": "张", "phones": [{"label": "mobile", "number": "13800000021"}], "photo": "face.png"},
        {"firstName": "Tom", "lastName": "Lee", "phones": [{"label": "work", "number": "010 8888"}, {"number": "137"}]},
        {"phones": [{"label": "home", "number": "13600002222"}]}
    ])";
    // Runs a command that must succeed and hands back its output. A refusal is recorded under the
    // command's name, but the test goes on.
    auto ok = [](const std::string& name, std::vector<std::string> args) {
        auto result = platform::runDriverCommand(name, args);
        EXPECT_FALSE(result.error) << name;
        return result.output;
    };
    EXPECT_EQ(ok("contacts.people", {dir.file("book.json")}), "3 people");
    // Has to come before the people are read, because a book without access looks empty.
    EXPECT_EQ(ok("contacts.auth", {"authorized"}), "authorized");
    auto people = ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate());
    ASSERT_EQ(people.size(), 3u);
    EXPECT_EQ(ABRecordCopyCompositeName(people[0]), "张三");
    EXPECT_EQ(ABPersonCopyImageData(people[0]), NSData::fromString("png bytes"));
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(people[0]->phoneNumbers(), 0), std::string(kABPersonPhoneMobileLabel));
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(people[1]->phoneNumbers(), 0), std::string(kABWorkLabel));
    // A number given without a label is filed as mobile.
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(people[1]->phoneNumbers(), 1), std::string(kABPersonPhoneMobileLabel));
    // With neither name part there is no composite name at all, which differs from an empty one.
    EXPECT_EQ(ABRecordCopyCompositeName(people[2]), std::nullopt);
    EXPECT_EQ(ABMultiValueCopyValueAtIndex(people[2]->phoneNumbers(), 0), "13600002222");

    // The state the app finds, and what the user answers when it asks.
    const std::pair<const char*, ABAuthorizationStatus> states[] = {{"notDetermined", kABAuthorizationStatusNotDetermined},
                                                                    {"restricted", kABAuthorizationStatusRestricted},
                                                                    {"denied", kABAuthorizationStatusDenied},
                                                                    {"authorized", kABAuthorizationStatusAuthorized}};
    for (const auto& [name, status] : states) {
        ok("contacts.auth", {name});
        EXPECT_EQ(ABAddressBookGetAuthorizationStatus(), status) << name;
    }
    // The state goes back to undecided before each request. The denial would otherwise be
    // remembered and the later "grant" never consulted.
    ok("contacts.auth", {"notDetermined"});
    ok("contacts.answer", {"deny"});
    EXPECT_FALSE(ask(ABAddressBookCreate()).granted);
    ok("contacts.auth", {"notDetermined"});
    ok("contacts.answer", {"grant"});
    EXPECT_TRUE(ask(ABAddressBookCreate()).granted);
    // The word "empty" in place of a path clears the book. Access is still granted from the step
    // above, so the empty list that follows comes from the book and not from a refusal.
    EXPECT_EQ(ok("contacts.people", {"empty"}), "0 people");
    EXPECT_TRUE(ABAddressBookCopyArrayOfAllPeople(ABAddressBookCreate()).empty());

    // Refusals leave the book as it was.
    std::ofstream(dir.file("bad.json")) << R"([{"firstName": 3}])";
    std::ofstream(dir.file("nophoto.json")) << R"([{"firstName": "A", "photo": "missing.png"}])";
    // Covers an absent file, a name of the wrong type, an absent photo, a lacking argument and two
    // unknown words.
    const std::pair<const char*, std::vector<std::string>> refused[] = {
        {"contacts.people", {dir.file("missing.json")}}, {"contacts.people", {dir.file("bad.json")}},
        {"contacts.people", {dir.file("nophoto.json")}}, {"contacts.people", {}},
        {"contacts.auth", {"granted"}},                   {"contacts.answer", {"maybe"}},
    };
    for (const auto& [name, args] : refused) EXPECT_TRUE(platform::runDriverCommand(name, args).error) << name << " " << (args.empty() ? "" : args[0]);
    // Still the state left by the granted request, so the refused "granted" has not changed it.
    EXPECT_EQ(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusAuthorized);
}

}  // namespace
