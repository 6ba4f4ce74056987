// The stored red-dot flags: every setter stores the whole record and announces its side; the
// archive's keys; a fresh or unreadable archive gives all flags off.

#include <gtest/gtest.h>

#include "core/model/BookRedNoticeEntity.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/VirtualClockTest.h"

namespace {

// Adds nothing of its own to the base fixture; it gives the two tests below a common name.
class RedDotFlagsTest : public kelotest::VirtualClockTest {};

// Drives every flag through one table on the shared record, and checks each result by reading the
// user defaults back, not by asking the live object. The part after the loop relies on the loop
// having left each flag off again.
TEST_F(RedDotFlagsTest, EverySetterStoresAndAnnouncesItsSide) {
    using Setter = void (BookRedNoticeEntity::*)(bool);
    using Getter = bool (BookRedNoticeEntity::*)() const;
    // Pointers to members let one loop body serve all the flags. The name is used just for the
    // failure trace, so covering a new flag takes one more row with the notification of its side.
    struct Row {
        const char* name;
        Setter set;
        Getter get;
        const char* notification;
    };
    // The first five rows announce on the driver side and the other nine on the passenger side.
    // The last row belongs to the nine: setJudgement_Driver is expected under the passenger
    // notification.
    const Row rows[] = {
        {"driverOrder", &BookRedNoticeEntity::setDriverOrder, &BookRedNoticeEntity::driverOrder, kDriverChangeRedDotNotification},
        {"driverMenu", &BookRedNoticeEntity::setDriverMenu, &BookRedNoticeEntity::driverMenu, kDriverChangeRedDotNotification},
        {"driverStartWork", &BookRedNoticeEntity::setDriverStartWork, &BookRedNoticeEntity::driverStartWork, kDriverChangeRedDotNotification},
        {"driverEndWork", &BookRedNoticeEntity::setDriverEndWork, &BookRedNoticeEntity::driverEndWork, kDriverChangeRedDotNotification},
        {"driverNearBy", &BookRedNoticeEntity::setDriverNearBy, &BookRedNoticeEntity::driverNearBy, kDriverChangeRedDotNotification},
        {"passengerOrder", &BookRedNoticeEntity::setPassengerOrder, &BookRedNoticeEntity::passengerOrder, kPassengerChangeRedDotNotification},
        {"passengerMenu", &BookRedNoticeEntity::setPassengerMenu, &BookRedNoticeEntity::passengerMenu, kPassengerChangeRedDotNotification},
        {"account", &BookRedNoticeEntity::setAccount, &BookRedNoticeEntity::account, kPassengerChangeRedDotNotification},
        {"systemMessage", &BookRedNoticeEntity::setSystemMessage, &BookRedNoticeEntity::systemMessage, kPassengerChangeRedDotNotification},
        {"systemActivityMsg", &BookRedNoticeEntity::setSystemActivityMsg, &BookRedNoticeEntity::systemActivityMsg,
         kPassengerChangeRedDotNotification},
        {"serverCenter", &BookRedNoticeEntity::setServerCenter, &BookRedNoticeEntity::serverCenter, kPassengerChangeRedDotNotification},
        {"coupon", &BookRedNoticeEntity::setCoupon, &BookRedNoticeEntity::coupon, kPassengerChangeRedDotNotification},
        {"_judgement_Passenger", &BookRedNoticeEntity::setJudgement_Passenger, &BookRedNoticeEntity::judgement_Passenger,
         kPassengerChangeRedDotNotification},
        {"_judgement_Driver", &BookRedNoticeEntity::setJudgement_Driver, &BookRedNoticeEntity::judgement_Driver,
         kPassengerChangeRedDotNotification},
    };
    // All rows work on this one record, so a flag left on would carry over into the following
    // rounds.
    auto record = BookRedNoticeEntity::sharedInstance();
    EXPECT_FALSE(record->account());
    EXPECT_FALSE(record->coupon());
    EXPECT_EQ(BookRedNoticeEntity::sharedInstance(), record) << "one record for the run";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made afresh in each round, so the counts cover this row's calls and nothing from the row
        // before.
        kelotest::NotificationRecorder driver(kDriverChangeRedDotNotification), passenger(kPassengerChangeRedDotNotification);
        ((*record).*row.set)(true);
        ((*record).*row.set)(true);  // no change, stored and announced again
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        const bool driverSide = std::string(row.notification) == kDriverChangeRedDotNotification;
        // Two calls with true must give 2 on the flag's own side and 0 on the other, so a setter
        // that announced to both sides would fail here.
        EXPECT_EQ(driver.count(), driverSide ? 2u : 0u);
        EXPECT_EQ(passenger.count(), driverSide ? 0u : 2u);
        // What a later launch reads back: this flag on, under its archive key.
        auto stored = BookRedNoticeEntity::entityInUserDefault();
        EXPECT_TRUE(((*stored).*row.get)());
        ((*record).*row.set)(false);
        // Turning a flag off has to reach the archive too, and it resets the shared record for the
        // next row.
        EXPECT_FALSE(((*BookRedNoticeEntity::entityInUserDefault()).*row.get)());
    }

    // The cid alone stores nothing; cleaning stores all off and announces nothing.
    record->setCoupon(true);
    record->setCid("1001");
    // setCoupon has just written a record, so the cid is missing because setCid did not write, not
    // because the archive is empty.
    EXPECT_FALSE(BookRedNoticeEntity::entityInUserDefault()->cid());
    // A flag setter writes the whole record, so the cid that was waiting in memory is stored along
    // with the flag.
    record->setAccount(true);
    EXPECT_EQ(BookRedNoticeEntity::entityInUserDefault()->cid(), "1001");
    // Created after the setters above, whose own announcements would otherwise be counted against
    // the cleaning.
    kelotest::NotificationRecorder driver(kDriverChangeRedDotNotification), passenger(kPassengerChangeRedDotNotification);
    record->cleanRedDotEntity();
    EXPECT_EQ(driver.count() + passenger.count(), 0u);
    auto cleaned = BookRedNoticeEntity::entityInUserDefault();
    // The cid, coupon and account were all stored a moment ago, so finding them gone shows that
    // cleaning wrote to the archive and did not just reset memory.
    EXPECT_FALSE(cleaned->cid());
    EXPECT_FALSE(cleaned->coupon());
    EXPECT_FALSE(cleaned->account());
}

// Goes below the entity's own reader: it first decodes the raw bytes in the user defaults, then
// plants unusable values there and reads through the entities again.
TEST_F(RedDotFlagsTest, ReviewFlagsKeepTheirUnderscoreKeysAndBadArchivesReadAsFresh) {
    auto record = BookRedNoticeEntity::sharedInstance();
    record->setJudgement_Driver(true);
    // Dereferencing the data needs an entry under this key, which the setter just above has
    // written.
    Value archived = NSKeyedUnarchiver::unarchiveObjectWithData(
        *NSUserDefaults::standardUserDefaults()->objectForKey("BookRedNoticeEntity").data());
    // The bytes must decode to an object of this class, not merely to some value.
    ASSERT_TRUE(archived.object<BookRedNoticeEntity>());

    // Two kinds of bad entry are tried: text where data belongs, and data that is no archive. Both
    // reads must still return a usable object, since the results are dereferenced without a check.
    NSUserDefaults::standardUserDefaults()->setObject(Value("not an archive"), "BookRedNoticeEntity");
    NSUserDefaults::standardUserDefaults()->setObject(Value(NSData::fromString("junk")), "RedNoticeEntity");
    // The flag was stored as on just before, so the false comes from the replaced entry and not
    // from the live record.
    EXPECT_FALSE(BookRedNoticeEntity::entityInUserDefault()->judgement_Driver());
    auto older = RedNoticeEntity::entityInUserDefault();
    EXPECT_FALSE(older->goWork());

    // The older record announces under its own names.
    kelotest::NotificationRecorder driver(kDriverAddRedNotification), passenger(kPassengerAddRedNotification);
    // This setter works on an object obtained from the failed read, which shows that such an
    // object can be changed and stored like any other.
    older->setDriverGoAll(true);
    EXPECT_EQ(driver.count(), 1u);
    older->setCollected(true);
    EXPECT_EQ(passenger.count(), 1u);
    // Two separate writes lie behind this read. The first flag must survive the second write, and
    // the untouched backWork must stay off.
    auto stored = RedNoticeEntity::entityInUserDefault();
    EXPECT_TRUE(stored->driverGoAll());
    EXPECT_TRUE(stored->collected());
    EXPECT_FALSE(stored->backWork());
}

}  // namespace
