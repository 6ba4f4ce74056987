// The contacts screen: the access states, paging 500 at a time with "last" as received, the
// letter sections, the search filter, request marks that follow their person, invitations by
// text message, and the call-or-message chooser.

#include "booking/BookingTest_test.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "core/model/KLRealmUserInfo.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/services/contacts/ABAddressBook.h"
#include "platform/services/messageui/MFMessageComposeViewController.h"
#include "platform/services/system/OpenURLRecorder.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/session/KLFriendManger.h"
#include "social/friends/KLContactListController.h"
#include "social/friends/KLContactOperation.h"
#include "social/friends/KLFriendInfoViewCell.h"
#include "ui/KLAlertView.h"
#include "ui/ViewZoom.h"
#include "ui/controls/KLBookOrderWatermarkView.h"

namespace bookingtest {
namespace {

namespace book = platform::addressbook;
using Entries = KLContactListController::Entries;

// Enciphers a phone the way the pages carry it, with the app's own phone key. If enciphering fails
// the result is an empty string, so a broken key shows up as a failed expectation, not as a crash
// here.
std::string cipher(const std::string& phone) {
    return NSString_Encoding::DESEncryptWithKey(phone, KLBundleSettings::phoneCipherKey()).value_or("");
}

// One person as a contact page lists them: the profile under "user_info", the enciphered phone
// beside it. The screen ties such a person to the address book by phone, so the number given here
// must match a contact's for the book's name to appear in the row.
nlohmann::json contactPartner(const std::string& cid, const std::string& name, const std::string& phone) {
    return {{"user_info", {{"cid", cid}, {"name", name}, {"gender", 1}, {"logourl", ""}, {"driver_state", 0}}},
            {"phone", cipher(phone)}};
}

// Takes the last name first, as Chinese names are written, while the contact itself is filled
// first name first. contact("李", "四", …) is therefore listed as 李四.
book::Contact contact(const std::string& last, const std::string& first, const std::string& phone) {
    return {first, last, {{kABPersonPhoneMobileLabel, phone}}, std::nullopt};
}

// The filter looks at names alone, so its tests leave the phone at the default.
KLContactListController::Entry entry(const std::string& name, const std::string& phone = "100") {
    return {{"contactName", name}, {"phone", phone}};
}

// An entry without a name gives "", so the result has as many items as the entries and a missing
// name can't go unnoticed.
std::vector<std::string> namesOf(const Entries& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e["contactName"].stringValue().value_or(""));
    return out;
}

// Logs a user in with a small address book and an empty server page, then opens the screen on a
// stack. A test that needs other contacts or another page sets them before open(), since opening
// with access asks for the first page at once. Call syncBook() first when the letter sections must
// be there as soon as that page has come.
class ContactListTest : public BookingStackTest {
protected:
    void SetUp() override {
        BookingStackTest::SetUp();
        logIn("C-me");
        answer("/User/uploadContacts", {});
        answer("/User/getContactList", {{"list", nlohmann::json::array()}});
        // Between them the contacts give the letters Z, L, T and "#". The last one has no name and
        // is listed by its number, which is what puts it under "#"; 李四's number has dashes, as
        // address books often store them.
        book::setContacts({contact("张", "三", "13800000021"), contact("李", "四", "139-1234-5678"), contact("Lee", "Tom", "13700001111"),
                           {"", "", {{kABPersonPhoneMobileLabel, "13600002222"}}, std::nullopt}});
    }
    // The address book read into the store beforehand, as the weekly sync leaves it.
    void syncBook() {
        // Access has to be granted before the sync, which reads the address book. Once it has run,
        // the sync is not due again this week, so contacts changed afterwards are not picked up by
        // merely opening the screen.
        book::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
        KLFriendManger::synchroLocalAddServerContactInfo();
        land();
    }
    // Pushes the screen and waits twice: the first settling lets it appear and send its request,
    // and the one after land() lets the table take in the answer. The stack keeps the screen until
    // a test pops it.
    std::shared_ptr<KLContactListController> open() {
        auto screen = alloc<KLContactListController>();
        screen->init();
        root->pushViewController(screen, false);
        ui.settle();
        land();
        ui.settle();
        return screen;
    }
    // Stands in for a row's button: clickRequestFriendBtn() finds the person through the sender's
    // tag, which is the row in section 0.
    static std::shared_ptr<UIButton> tagged(long row) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setTag(row);
        return button;
    }
    // Asks the screen for a cell of section 0 directly, so the row needn't be visible. The result
    // is null when the cell is of another class, as with the invitation cells of the letter
    // sections.
    std::shared_ptr<KLFriendInfoViewCell> row(const std::shared_ptr<KLContactListController>& screen, long index) {
        return std::dynamic_pointer_cast<KLFriendInfoViewCell>(
            screen->tableViewCellForRowAtIndexPath(screen->tableView(), NSIndexPath::indexPathForRowInSection(index, 0)));
    }
    // The title a greyed button shows, such as "已添加". A missing cell, a missing button and a
    // working button all give "enabled", so comparing with a mark's title fails in each of these
    // cases.
    static std::string disabledTitle(const std::shared_ptr<KLFriendInfoViewCell>& cell) {
        auto button = cell ? cell->operationBtn() : nullptr;
        if (!button || button->isEnabled()) return "enabled";
        return button->titleForState(UIControlStateDisabled);
    }
};

TEST_F(ContactListTest, AccessStatesDecideBetweenThePromptAndTheList) {
    struct Case {
        ABAuthorizationStatus status;
        bool list;
    } const cases[] = {{kABAuthorizationStatusNotDetermined, false},
                       {kABAuthorizationStatusRestricted, false},
                       {kABAuthorizationStatusDenied, false},
                       {kABAuthorizationStatusAuthorized, true}};
    // The sent requests pile up over the four cases, so each one compares with the count taken
    // before its own screen opened.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        book::setAuthorizationStatus(c.status);
        const std::size_t before = sent("/User/getContactList").size();
        auto screen = open();
        EXPECT_EQ(screen->title(), c.list ? "通讯录" : "邀请通讯录好友");
        EXPECT_EQ(screen->searchButton()->isHidden(), !c.list);
        EXPECT_EQ(sent("/User/getContactList").size(), before + (c.list ? 1 : 0));
        if (!c.list) {
            ASSERT_TRUE(screen->footer());
            EXPECT_EQ(screen->footer()->linkBtn()->titleForState(UIControlStateNormal), "添加手机联系人");
            EXPECT_EQ(screen->footer()->tipLabel()->text(), "通讯录仅用于添加好友，不会泄漏隐私");
            // Pulling down asks nothing while there is no access.
            screen->startRefreshing();
            land();
            EXPECT_EQ(sent("/User/getContactList").size(), before);
        } else {
            // The first page asks for the full 500 and has no "last", because there is no previous
            // page to continue from.
            EXPECT_EQ(sent("/User/getContactList").back().at("count"), "500");
            EXPECT_FALSE(sent("/User/getContactList").back().count("last"));
        }
        // Taking the screen off the stack lets the next case start from the root, with a screen
        // that reads the new status when it appears.
        root->popViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(ContactListTest, TheLinkAsksForAccessAndLoadsOrExplainsTheRefusal) {
    book::setAuthorizationStatus(kABAuthorizationStatusNotDetermined);
    // Prepares the answer to the system's own question: the user refuses, so the link must end in
    // the explanation and not in a request.
    book::setUserAnswer(false);
    auto screen = open();
    tap("添加手机联系人");
    land();
    ui.settle();
    EXPECT_TRUE(shows("开启通讯录失败，请检查手机“设置”——“隐私”——“通讯录”中可洛拼车是否已启用")) << screenTexts();
    EXPECT_TRUE(sent("/User/getContactList").empty());
    EXPECT_TRUE(screen->footer()) << "the access footer stays";
    tap("确认");
    ui.settle();

    // Granted in the settings since: the link loads without leaving the screen (the page's
    // answer takes its time on the network, as the book is read meanwhile).
    book::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
    // The delay puts the page's answer behind the reading of the address book. The list is put
    // together when the last page comes, so 李四 has to be stored by then to be found in it.
    answer("/User/getContactList", {{"list", nlohmann::json::array()}}).after(0.5);
    screen->waterBtnClick();
    land();
    // Moves the clock past the 0.5 seconds of the delayed answer, which the second land() then
    // delivers.
    advance(1);
    land();
    ui.settle();
    // Exactly one, counted from the start of the test: the refused attempt sent nothing.
    EXPECT_EQ(sent("/User/getContactList").size(), 1u);
    EXPECT_EQ(sent("/User/uploadContacts").size(), 1u) << "the weekly sync ran";
    EXPECT_FALSE(screen->footer()) << "the other contacts are listed";
    EXPECT_FALSE(screen->searchButton()->isHidden());
    EXPECT_TRUE(shows("李四")) << screenTexts();
}

// Two footers compete for the same place: the tip for an empty list and the prompt for access.
// With access from the start the tip is shown, without its link; when access is given through the
// link and the list is still empty, the prompt stays.
TEST_F(ContactListTest, AnEmptyBookShowsTheEmptyTipUnlessTheAccessFooterIsUp) {
    book::setContacts({});
    book::setAuthorizationStatus(kABAuthorizationStatusAuthorized);
    auto granted = open();
    ASSERT_TRUE(granted->footer());
    EXPECT_EQ(granted->footer()->tipLabel()->text(), "暂时还没有通讯录好友哦");
    EXPECT_TRUE(granted->footer()->linkBtn()->isHidden());
    root->popViewControllerAnimated(false);
    ui.settle();

    book::setAuthorizationStatus(kABAuthorizationStatusNotDetermined);
    auto asking = open();
    asking->waterBtnClick();
    land();
    ui.settle();
    // One request came from the first screen and one from the second after its link was pressed,
    // so the page did load and the prompt stayed up in spite of it.
    ASSERT_EQ(sent("/User/getContactList").size(), 2u);
    ASSERT_TRUE(asking->footer());
    EXPECT_EQ(asking->footer()->tipLabel()->text(), "通讯录仅用于添加好友，不会泄漏隐私") << "the access footer stays";
}

// A page is taken as the last when it holds fewer than 500 people. Exactly 500 must keep load-more
// on even if nobody is left, and the single person of the second page ends the paging at 501.
TEST_F(ContactListTest, APageOfFiveHundredKeepsLoadMoreAndTheNextSendsLastAsReceived) {
    std::vector<book::Contact> people;
    nlohmann::json page = nlohmann::json::array();
    for (int i = 0; i < 500; ++i) {
        // The numbers count up from 13900000000, so the page ends with 13900000499; its enciphered
        // form is what the next request must carry as "last".
        const std::string phone = std::to_string(13900000000LL + i);
        people.push_back(contact("王", std::to_string(i), phone));
        page.push_back(contactPartner("C-" + std::to_string(i), "用户" + std::to_string(i), phone));
    }
    // The 501st contact is on no page yet. He becomes a user with the second page, which leaves no
    // one to invite.
    people.push_back(contact("李", "四", "13912345678"));
    book::setContacts(people);
    // The book is stored before the pages come, so the missing letters after the first page are
    // due to the paging and not to an empty store.
    syncBook();
    answer("/User/getContactList", {{"list", page}});
    auto screen = open();
    EXPECT_EQ(screen->canAddFriends().size(), 500u);
    EXPECT_TRUE(screen->canLoadMore());
    EXPECT_TRUE(screen->sectionKeys().empty()) << "the letters come after the last page";
    EXPECT_EQ(screen->lastPhone(), page.back()["phone"].get<std::string>());

    answer("/User/getContactList", {{"list", nlohmann::json::array({contactPartner("C-x", "新人", "13912345678")})}});
    screen->startLoading();
    land();
    const auto asked = sent("/User/getContactList");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].at("last"), page.back()["phone"].get<std::string>()) << "enciphered, exactly as the server sent it";
    EXPECT_EQ(asked[1].at("count"), "500");
    EXPECT_EQ(screen->canAddFriends().size(), 501u);
    EXPECT_FALSE(screen->canLoadMore());
    EXPECT_EQ(screen->sectionKeys(), (std::vector<std::string>{" "})) << "every contact is a user now";

    // A failed page switches load-more off and keeps the rows.
    answer("/User/getContactList", {{"code", 215}, {"message", "分页参数无效"}});
    // Refreshing asks for the first page again. The lists are replaced only by a page that
    // arrives, so the failed one leaves all 501 people in place.
    screen->startRefreshing();
    land();
    ui.settle();
    EXPECT_FALSE(screen->canLoadMore());
    EXPECT_EQ(screen->canAddFriends().size(), 501u);
    EXPECT_TRUE(shows("分页参数无效"));
}

// The weekly sync may store the address book after the last page came: the list is put
// together again then, the empty tip giving way to the contacts.
TEST_F(ContactListTest, TheBookStoredAfterTheLastPageIsListedThen) {
    // This week's sync found an empty book; the screen opens on it.
    book::setContacts({});
    // Counts as this week's sync although it found nobody. That is why the contact set next stays
    // unknown when the screen opens.
    syncBook();
    book::setContacts({contact("李", "四", "139-1234-5678")});
    auto screen = open();
    EXPECT_FALSE(shows("李四")) << screenTexts();
    ASSERT_TRUE(screen->footer());
    EXPECT_EQ(screen->footer()->tipLabel()->text(), "暂时还没有通讯录好友哦");

    // The next week's sync ends with the screen up.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("synchroContactInfoTime_C-me");
    KLFriendManger::synchroLocalAddServerContactInfo();
    land();
    ui.settle();
    EXPECT_TRUE(shows("李四")) << screenTexts();
    EXPECT_FALSE(screen->footer());
    // The contact is now grouped under L. The footer has to go with the same rebuilding, or the
    // empty tip would stand below a filled list.
    EXPECT_EQ(screen->sectionKeys(), (std::vector<std::string>{" ", "L"}));
    EXPECT_FALSE(screen->searchButton()->isHidden());
}

TEST_F(ContactListTest, LettersAreSectionsWithHashLast) {
    syncBook();
    auto screen = open();
    // The first key is a blank that stands for section 0, the users and friends. It keeps the
    // index titles in step with the section numbers: "L" is section 1 and "#" section 4.
    EXPECT_EQ(screen->sectionKeys(), (std::vector<std::string>{" ", "L", "T", "Z", "#"}));
    EXPECT_EQ(screen->sectionIndexTitlesForTableView(screen->tableView()), screen->sectionKeys());
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 4), 1);
    // Section 0 has no header; the letter sections have one of 30 points.
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(screen->tableView(), 0), 0);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(screen->tableView(), 4), 30);
    auto header = std::dynamic_pointer_cast<UILabel>(*screen->tableViewViewForHeaderInSection(screen->tableView(), 4));
    ASSERT_TRUE(header);
    // The four blanks before the letter serve as its left margin, so they belong to the text.
    EXPECT_EQ(header->text(), "    #");
    // A contact who is not a user: the name in the book and the invite button.
    auto cell = std::dynamic_pointer_cast<KLFriendContactViewCell>(
        screen->tableViewCellForRowAtIndexPath(screen->tableView(), NSIndexPath::indexPathForRowInSection(0, 4)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "13600002222");
    EXPECT_EQ(cell->operationBtn()->titleForState(UIControlStateNormal), "邀请");
    EXPECT_FALSE(cell->operationBtn()->isHidden());
    EXPECT_EQ(cell->realmUserDic()["phone"].stringValue(), "13600002222");

    // Calls the grouping directly with records out of order. The keys come out sorted with "#"
    // moved to the end, though in plain character order it would stand before "A". The flat list
    // keeps the order of the records, which is the order a search starts from.
    KLFriendManger::Records records;
    for (const auto& [name, letter] : std::vector<std::pair<std::string, std::string>>{{"#1", "#"}, {"Bo", "B"}, {"艾", "A"}, {"#2", "#"}}) {
        // The name doubles as the phone and goes into the making of the ID, as there is no cid.
        // Each of the four names needs an ID of its own, because a record with a known ID would be
        // updated instead of added.
        records.push_back(KLFriendManger::createOrUpdateWithValue(
            {{"ID", KLFriendManger::userInfoDicWithCid(std::nullopt, name)["ID"]}, {"contactName", name}, {"firstLetter", letter}, {"phone", name}}));
    }
    screen->groupData(records);
    EXPECT_EQ(screen->sectionKeys(), (std::vector<std::string>{" ", "A", "B", "#"}));
    EXPECT_EQ(namesOf(screen->otherContacts()), (std::vector<std::string>{"#1", "Bo", "艾", "#2"}));
}

TEST_F(ContactListTest, TheFilterMatchesNamesFirstThenPinyinLetters) {
    // The entry with the empty name must be passed over by each text typed here.
    const Entries list = {entry("张三"), entry("李四"), entry("Tom Lee"), entry("13600002222"), entry(""), entry("小张"), entry("张伟")};
    struct Case {
        const char* typed;
        std::vector<std::string> found;
    } const cases[] = {
        {"zs", {"张三"}},
        {"ZS", {"张三"}},
        {"张", {"张伟", "小张", "张三"}},  // names holding the text, the later the nearer the front
        {"z", {"张三", "小张", "张伟"}},   // pinyin letters, in list order
        {"ls", {"李四"}},
        {"t l", {"Tom Lee"}},
        {"Tom", {"Tom Lee"}},
        {"136", {"13600002222"}},
        {"sz", {}},
        {"王", {}},
    };
    // For "张" each name holding the text is put in front of those found before: 张三, then 小张 before
    // it, then 张伟 before both. No name holds "z" itself, so that one goes by pinyin and keeps the
    // list's order. "zs" fits zhang san, while "sz" finds nothing because the letters must come in
    // the order typed.
    for (const Case& c : cases) {
        EXPECT_EQ(namesOf(KLContactListController::filterWithSearchContent(c.typed, list)), c.found) << c.typed;
    }
}

TEST_F(ContactListTest, ASearchFiltersACopyOffTheMainThreadAndCancelRestoresTheList) {
    syncBook();
    auto screen = open();
    screen->clickSearchBtn();
    ui.settle();
    ASSERT_TRUE(screen->isSearching());
    EXPECT_EQ(screen->title(), "");
    EXPECT_TRUE(screen->searchButton()->isHidden());
    screen->searchBar()->setText("ls");
    screen->searchBarTextDidChange(screen->searchBar(), "ls");
    // The filter works on another thread, so the test has to keep the main loop running until the
    // results are handed back, for a limited time.
    ASSERT_TRUE(runUntil([&] { return !screen->searchResults().empty(); }, 10));
    EXPECT_EQ(namesOf(screen->searchResults()), (std::vector<std::string>{"李四"}));
    // While searching, the results are the only section and the index is a single empty title, so
    // the letters at the side disappear.
    EXPECT_EQ(screen->numberOfSectionsInTableView(screen->tableView()), 1);
    EXPECT_EQ(screen->sectionIndexTitlesForTableView(screen->tableView()), (std::vector<std::string>{""}));

    // A text replaced before its search ran never shows.
    screen->searchBar()->setText("t");
    screen->searchBarTextDidChange(screen->searchBar(), "t");
    screen->searchBar()->setText("zs");
    // Nothing runs between the two texts, so the search for "t" is outdated before it can deliver.
    // Had it counted, Tom Lee would be listed; the wait ends only when 张三 alone is.
    screen->searchBarTextDidChange(screen->searchBar(), "zs");
    ASSERT_TRUE(runUntil([&] { return namesOf(screen->searchResults()) == std::vector<std::string>{"张三"}; }, 10));
    // An emptied field clears the results at once, without a search in the background, so no
    // waiting is needed.
    screen->searchBarTextDidChange(screen->searchBar(), "");
    EXPECT_TRUE(screen->searchResults().empty());

    screen->searchBarCancelButtonClicked(screen->searchBar());
    EXPECT_FALSE(screen->isSearching());
    EXPECT_EQ(screen->title(), "通讯录");
    EXPECT_FALSE(screen->searchButton()->isHidden());
    // Section 0 and the letters L, T, Z and "#" are back: the search worked on a copy and left the
    // groups alone.
    EXPECT_EQ(screen->numberOfSectionsInTableView(screen->tableView()), 5);
}

TEST_F(ContactListTest, MarksAndResultsBelongToThePersonNotTheRow) {
    book::setContacts({contact("张", "三", "13800000021"), contact("王", "五", "13800000025"), contact("赵", "六", "13800000026")});
    syncBook();
    // 赵六 is a friend already.
    auto friendRecord = KLFriendManger::friendInfoWithPhone(std::string("13800000026"));
    KLFriendManger::createOrUpdateWithValue({{"ID", friendRecord->ID()}, {"cid", "C-26"}, {"name", "老赵"}, {"isMyFriend", std::int64_t(1)}, {"isKeloUser", std::int64_t(1)}});
    answer("/User/getContactList",
           {{"list", nlohmann::json::array({contactPartner("C-21", "结伴小周", "13800000021"), contactPartner("C-25", "小五", "13800000025")})}});
    auto screen = open();
    // Rows 0 and 1 are the two users from the page and row 2 is the friend, since friends follow
    // the users in section 0.
    ASSERT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 0), 3);
    // The main label shows the name from the address book and the line below it the name the user
    // chose, so the reader can tell who "结伴小周" is.
    EXPECT_EQ(row(screen, 0)->nameLabel()->text(), "张三");
    EXPECT_EQ(row(screen, 0)->descLabel1()->text(), "结伴小周");
    EXPECT_EQ(row(screen, 0)->operationBtn()->titleForState(UIControlStateNormal), "加好友");
    EXPECT_EQ(disabledTitle(row(screen, 2)), "已添加") << "the friend in the address book";

    // The form for 小五 (row 1) reports a sent request.
    screen->clickRequestFriendBtn(tagged(1));
    screen->addFriendResult(2);
    EXPECT_EQ(screen->requestMarkOf("C-25"), 2);
    EXPECT_EQ(disabledTitle(row(screen, 1)), "待验证");

    // Rows outside section 0 change nothing.
    for (int outside : {-1, 3, 99}) {
        screen->removePassangerFromListByIndex(outside);
        EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 0), 3) << outside;
    }
    // Removing 张三 moves 小五 up: the mark moves with him.
    screen->removePassangerFromListByIndex(0);
    ASSERT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 0), 2);
    EXPECT_EQ(row(screen, 0)->descLabel1()->text(), "小五");
    EXPECT_EQ(disabledTitle(row(screen, 0)), "待验证");
    EXPECT_EQ(disabledTitle(row(screen, 1)), "已添加");

    // A form opened for 小五 whose row went before it answered changes nothing.
    screen->clickRequestFriendBtn(tagged(0));
    // The person goes while the form is still open. The later result finds nobody with that cid in
    // the list, and the mark 2 set earlier has gone with the row as well.
    screen->removePassangerFromListByIndex(0);
    screen->addFriendResult(1);
    EXPECT_FALSE(screen->requestMarkOf("C-25"));
    EXPECT_EQ(disabledTitle(row(screen, 0)), "已添加");
    // Only 赵六 is left, and his "已添加" comes from being a friend and not from a mark.
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 0), 1);

    // Closing the form without sending leaves the row as it was; a first page drops the marks.
    screen->startRefreshing();
    land();
    // The refresh brings back both people removed above, because a removal changes the lists on
    // the screen and not what the server answers.
    ASSERT_EQ(screen->canAddFriends().size(), 2u);
    screen->clickRequestFriendBtn(tagged(0));
    // A result of 0 means no request was sent, so it sets no mark and the button can be pressed
    // again.
    screen->addFriendResult(0);
    EXPECT_EQ(row(screen, 0)->operationBtn()->titleForState(UIControlStateNormal), "加好友");
    EXPECT_TRUE(row(screen, 0)->operationBtn()->isEnabled());
}

TEST_F(ContactListTest, ARemovalWhileSearchingChangesTheListsNotTheResults) {
    syncBook();
    // The one user takes a row in section 0, and 李四 stays among the other contacts, where the
    // search can find him.
    answer("/User/getContactList", {{"list", nlohmann::json::array({contactPartner("C-21", "结伴小周", "13800000021")})}});
    auto screen = open();
    ASSERT_EQ(screen->canAddFriends().size(), 1u);
    screen->clickSearchBtn();
    ui.settle();
    screen->searchBar()->setText("李");
    screen->searchBarTextDidChange(screen->searchBar(), "李");
    ASSERT_TRUE(runUntil([&] { return !screen->searchResults().empty(); }, 10));
    // The index counts in the list behind the search and not in the results. Row 0 is 张三 here,
    // although the table shows 李四 at that place.
    screen->removePassangerFromListByIndex(0);
    EXPECT_TRUE(screen->canAddFriends().empty());
    EXPECT_EQ(namesOf(screen->searchResults()), (std::vector<std::string>{"李四"}));
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 0), 1);
    screen->searchBarCancelButtonClicked(screen->searchBar());
    // With the search closed the table reads the real lists again, and section 0 is empty: its
    // only user was removed and no friend is in the book.
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 0), 0);
}

TEST_F(ContactListTest, InvitationsOpenTheComposerWithTheServersText) {
    syncBook();
    auto screen = open();
    struct Case {
        const char* what;
        nlohmann::json reply;
        bool canText;
        bool composer;
        const char* toast;
    } const cases[] = {
        {"success", {{"sms_msg", "车主小陈邀请你一起用可洛拼车"}}, true, true, nullptr},
        {"failure", {{"code", 215}, {"message", "今天的邀请次数已用完，明天再来吧"}}, true, false, "今天的邀请次数已用完，明天再来吧"},
        {"no SMS on the device", {{"sms_msg", "车主小陈邀请你一起用可洛拼车"}}, false, false, nullptr},
    };
    // The composer needs both a successful answer and a device that can send texts. The second and
    // third case each take one of these away, and both rely on the first having closed its
    // composer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::messageui::setCanSendText(c.canText);
        answer("/User/inviteFriend", c.reply);
        screen->inviteFriend(entry("李四", "13912345678"));
        land();
        ui.settle();
        const auto form = sent("/User/inviteFriend").back();
        EXPECT_EQ(form.at("friend_phone"), "13912345678");
        EXPECT_EQ(form.at("friend_name"), "李四");
        auto composer = platform::messageui::activeComposer();
        EXPECT_EQ(composer != nullptr, c.composer);
        if (c.toast) {
            EXPECT_TRUE(shows(c.toast)) << screenTexts();
        }
        if (!composer) continue;
        EXPECT_EQ(composer->body(), "车主小陈邀请你一起用可洛拼车");
        EXPECT_EQ(composer->recipients(), (std::vector<std::string>{"13912345678"}));
        // Plays the user pressing send. The operation then gets the result as the composer's
        // delegate, closes it and shows the toast.
        composer->finishWithResult(MessageComposeResultSent);
        ui.settle();
        EXPECT_TRUE(shows("发送成功"));
        EXPECT_FALSE(root->presentedViewController()) << "the composer closed";
    }
    EXPECT_FALSE(shows("发送成功")) << "nothing sent without a composer";
}

// Each button does its own work and the popup closes whatever the index. A call logs two events,
// one for the choice and one from callPhone() itself; a text logs only the choice. Indexes that
// belong to no button, 2 and -1, close the popup and do nothing else.
TEST_F(ContactListTest, TheChooserCallsOrTextsAndLogsItsEvents) {
    platform::OpenURLRecorder::reset();
    struct Case {
        long index;
        std::vector<std::string> events;
        bool called;
        bool composed;
    } const cases[] = {
        {0, {"taxi_checkphone_call", "taxi_driver_checkphone"}, true, false},
        {1, {"taxi_checkphone_message"}, false, true},
        {2, {}, false, false},
        {-1, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto chooser = alloc<KLContactOperation>();
        chooser->setPhone("13800000021");
        chooser->setBodyOfMessage("一起拼车吧");
        chooser->setRecipients({"13800000021"});
        chooser->setVc(first);
        chooser->showChooser();
        ui.settle();
        EXPECT_TRUE(shows("打电话"));
        EXPECT_TRUE(shows("发短信"));
        // Events and opened addresses add up over the cases, so only what comes after these two
        // counts belongs to the present one.
        const std::size_t before = events().size();
        const std::size_t calls = platform::OpenURLRecorder::openedURLs().size();
        chooser->clickedButtonAtIndex(c.index);
        ui.settle();
        const auto all = events();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.events);
        EXPECT_FALSE(ViewZoom::currentPopupView()) << "the popup closed";
        EXPECT_EQ(platform::OpenURLRecorder::openedURLs().size(), calls + (c.called ? 1 : 0));
        if (c.called) {
            EXPECT_EQ(platform::OpenURLRecorder::openedURLs().back(), "tel:13800000021");
        }
        auto composer = platform::messageui::activeComposer();
        EXPECT_EQ(composer != nullptr, c.composed);
        if (composer) {
            EXPECT_EQ(composer->body(), "一起拼车吧");
            // Closing the composer is needed for the cases that follow, which expect none to be
            // open. A cancelled text must not be reported as sent.
            composer->finishWithResult(MessageComposeResultCancelled);
            ui.settle();
            EXPECT_FALSE(shows("发送成功"));
        }
    }
}

}  // namespace
}  // namespace bookingtest
