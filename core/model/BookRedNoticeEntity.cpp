/*
 * Saves, reloads and clears two records of red-dot flags. A setter changes one flag and calls
 * storeEntity(), which archives the whole record under its class's key and then posts a
 * notification. Loading runs the other way, from the stored bytes through initWithCoder(), with a
 * fresh record as the fallback. The base class does the storing and clearing, while each subclass
 * supplies its key, its notifications and its list of flags.
 */
#include "core/model/BookRedNoticeEntity.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"

KELO_CLASS(BookRedNoticeEntity) {}
KELO_CLASS(RedNoticeEntity) {}

namespace {

// An absent id writes no key at all, which keeps it distinct from an empty one.
void encodeCid(NSCoder& coder, const std::optional<std::string>& cid) {
    if (cid) coder.encodeObject(Value(*cid), "cid");
}

std::optional<std::string> decodeCid(NSCoder& coder) { return coder.decodeObjectForKey("cid").stringValue(); }

// The record kept for the run: read once from the defaults on first use.
template <class Record>
std::shared_ptr<Record> sharedRedDotRecord() {
    // Records from entityInUserDefault() are separate objects. A flag set on one is archived but
    // does not reach this shared record, whose next store overwrites it.
    return platform::Singleton<Record>::shared([] { return Record::entityInUserDefault(); });
}

// Gives a fresh record when nothing is stored, when the value is not data, or when the archive
// holds another type. The fresh record is not written back until something stores it.
template <class Record>
std::shared_ptr<Record> redDotRecordInDefaults(const char* key) {
    auto data = NSUserDefaults::standardUserDefaults()->objectForKey(key);
    if (auto bytes = data.data()) {
        if (auto record = NSKeyedUnarchiver::unarchiveObjectWithData(*bytes).template object<Record>()) return record;
    }
    return alloc<Record>();
}

}  // namespace

// Writes every flag and the cid, not just what changed, so an id set earlier through setCid()
// reaches the defaults here.
void StoredRedDotFlags::storeEntity(long role) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(self()))), defaultsKey());
    defaults->synchronize();
    // Posted after the write, so an observer that reloads the record from the defaults already
    // sees the change.
    NSNotificationCenter::defaultCenter()->postNotificationName(notificationForRole(role), nullptr);
}

// Repeats the storing steps instead of calling storeEntity(), which would also post a
// notification. The key is not removed: an archive with every flag off takes its place.
void StoredRedDotFlags::cleanRedDotEntity() {
    cid_.reset();
    clearFlags();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(self()))), defaultsKey());
    defaults->synchronize();
}

// ---- BookRedNoticeEntity

std::shared_ptr<BookRedNoticeEntity> BookRedNoticeEntity::sharedInstance() { return sharedRedDotRecord<BookRedNoticeEntity>(); }

// Static, so it cannot ask the virtual defaultsKey(); the text here has to equal what that
// returns, or stored records would not be found again.
std::shared_ptr<BookRedNoticeEntity> BookRedNoticeEntity::entityInUserDefault() {
    return redDotRecordInDefaults<BookRedNoticeEntity>("BookRedNoticeEntity");
}

// The key texts must match those in initWithCoder(). A new flag belongs in both tables and in
// clearFlags(); missing from either table, it would be off again after the next launch.
void BookRedNoticeEntity::encodeWithCoder(NSCoder& coder) {
    encodeCid(coder, cid_);
    // The table's order, the passenger's review flag before the driver's.
    const std::pair<const char*, bool> flags[] = {
        {"driverOrder", driverOrder_},       {"driverMenu", driverMenu_},         {"driverStartWork", driverStartWork_},
        {"driverEndWork", driverEndWork_},   {"driverNearBy", driverNearBy_},     {"passengerOrder", passengerOrder_},
        {"passengerMenu", passengerMenu_},   {"account", account_},               {"systemMessage", systemMessage_},
        {"systemActivityMsg", systemActivityMsg_}, {"serverCenter", serverCenter_}, {"coupon", coupon_},
        {"_judgement_Passenger", judgementPassenger_}, {"_judgement_Driver", judgementDriver_}};
    for (const auto& [key, on] : flags) coder.encodeBool(on, key);
}

std::shared_ptr<NSObject> BookRedNoticeEntity::initWithCoder(NSCoder& coder) {
    cid_ = decodeCid(coder);
    // Holds pointers to the members, so the loop below can write each flag through its entry.
    const std::pair<const char*, bool*> flags[] = {
        {"driverOrder", &driverOrder_},       {"driverMenu", &driverMenu_},         {"driverStartWork", &driverStartWork_},
        {"driverEndWork", &driverEndWork_},   {"driverNearBy", &driverNearBy_},     {"passengerOrder", &passengerOrder_},
        {"passengerMenu", &passengerMenu_},   {"account", &account_},               {"systemMessage", &systemMessage_},
        {"systemActivityMsg", &systemActivityMsg_}, {"serverCenter", &serverCenter_}, {"coupon", &coupon_},
        {"_judgement_Passenger", &judgementPassenger_}, {"_judgement_Driver", &judgementDriver_}};
    // A key missing from the archive decodes as false, so a record stored before a flag was added
    // loads with that flag off.
    for (const auto& [key, flag] : flags) *flag = coder.decodeBoolForKey(key);
    return self();
}

// Assigns the members directly. Going through the setters would archive the record and post a
// notification fourteen times.
void BookRedNoticeEntity::clearFlags() {
    driverOrder_ = driverMenu_ = driverStartWork_ = driverEndWork_ = driverNearBy_ = false;
    passengerOrder_ = passengerMenu_ = account_ = systemMessage_ = systemActivityMsg_ = serverCenter_ = coupon_ = false;
    judgementPassenger_ = judgementDriver_ = false;
}

// ---- RedNoticeEntity

std::shared_ptr<RedNoticeEntity> RedNoticeEntity::sharedInstance() { return sharedRedDotRecord<RedNoticeEntity>(); }

// The key has to equal this class's defaultsKey(), as with the other record.
std::shared_ptr<RedNoticeEntity> RedNoticeEntity::entityInUserDefault() {
    return redDotRecordInDefaults<RedNoticeEntity>("RedNoticeEntity");
}

// Same scheme as the other record, with seven flags; the names are the archive's keys, so renaming
// one loses its stored value.
void RedNoticeEntity::encodeWithCoder(NSCoder& coder) {
    encodeCid(coder, cid_);
    const std::pair<const char*, bool> flags[] = {{"driverGoAll", driverGoAll_},       {"driverGoCollector", driverGoCollector_},
                                                  {"driverBackAll", driverBackAll_},   {"driverBackCollector", driverBackCollector_},
                                                  {"goWork", goWork_},                 {"backWork", backWork_},
                                                  {"collected", collected_}};
    for (const auto& [key, on] : flags) coder.encodeBool(on, key);
}

// Overwrites the cid and all seven flags, so nothing of the object's earlier state remains.
std::shared_ptr<NSObject> RedNoticeEntity::initWithCoder(NSCoder& coder) {
    cid_ = decodeCid(coder);
    const std::pair<const char*, bool*> flags[] = {{"driverGoAll", &driverGoAll_},       {"driverGoCollector", &driverGoCollector_},
                                                   {"driverBackAll", &driverBackAll_},   {"driverBackCollector", &driverBackCollector_},
                                                   {"goWork", &goWork_},                 {"backWork", &backWork_},
                                                   {"collected", &collected_}};
    for (const auto& [key, flag] : flags) *flag = coder.decodeBoolForKey(key);
    return self();
}

// Changes memory only; cleanRedDotEntity() archives the result afterwards.
void RedNoticeEntity::clearFlags() { driverGoAll_ = driverGoCollector_ = driverBackAll_ = driverBackCollector_ = goWork_ = backWork_ = collected_ = false; }
