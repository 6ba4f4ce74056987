#pragma once
// Yes-or-no red-dot flags kept across launches: the whole record is a keyed archive in the
// standard user defaults, stored again (and announced for the flag's side) on every setter
// call, also one that does not change the value. The records are device-wide: `cid` is stored
// with them but never compared with the logged-in user. An archive that cannot be read gives
// a fresh record with every flag off.
//
// BookRedNoticeEntity (key "BookRedNoticeEntity") announces "driver_change_redDot" for its five
// driver flags and "passenger_change_redDot" for the rest; its review flags are archived under
// "_judgement_Passenger" and "_judgement_Driver". RedNoticeEntity (key "RedNoticeEntity") is
// the older record, announcing "DRIVER_ADD_RED" and "PASSENGER_ADD_RED". Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/storage/NSCoder.h"

inline constexpr const char* kDriverChangeRedDotNotification = "driver_change_redDot";
inline constexpr const char* kPassengerChangeRedDotNotification = "passenger_change_redDot";
inline constexpr const char* kDriverAddRedNotification = "DRIVER_ADD_RED";
inline constexpr const char* kPassengerAddRedNotification = "PASSENGER_ADD_RED";

// What both records share: the archive under a user-defaults key and the announcement by side.
class StoredRedDotFlags : public NSObject, public NSCoding {
public:
    const std::optional<std::string>& cid() const { return cid_; }
    // Sets the user id only: nothing is stored or announced.
    void setCid(std::optional<std::string> cid) { cid_ = std::move(cid); }
    // Archives the record under its key, synchronises and announces the side's change (2: the
    // driver's notification, anything else the passenger's).
    void storeEntity(long role);
    // No cid, every flag off, archived and synchronised; nothing announced.
    void cleanRedDotEntity();

protected:
    virtual const char* defaultsKey() const = 0;
    virtual const char* notificationForRole(long role) const = 0;
    virtual void clearFlags() = 0;
    // Sets a flag and stores the record for its side.
    void setFlag(bool& flag, bool on, long role) {
        flag = on;
        storeEntity(role);
    }
    // The record in the user defaults, or nullptr.
    static std::shared_ptr<NSObject> archivedIn(const char* key);

    std::optional<std::string> cid_;
};

class BookRedNoticeEntity : public StoredRedDotFlags {
public:
    static std::shared_ptr<BookRedNoticeEntity> sharedInstance();
    static std::shared_ptr<BookRedNoticeEntity> entityInUserDefault();

    bool driverOrder() const { return driverOrder_; }
    bool driverMenu() const { return driverMenu_; }
    bool driverStartWork() const { return driverStartWork_; }
    bool driverEndWork() const { return driverEndWork_; }
    bool driverNearBy() const { return driverNearBy_; }
    bool passengerOrder() const { return passengerOrder_; }
    bool passengerMenu() const { return passengerMenu_; }
    bool account() const { return account_; }
    bool systemMessage() const { return systemMessage_; }
    bool systemActivityMsg() const { return systemActivityMsg_; }
    bool serverCenter() const { return serverCenter_; }
    bool coupon() const { return coupon_; }
    bool judgement_Passenger() const { return judgementPassenger_; }
    bool judgement_Driver() const { return judgementDriver_; }

    void setDriverOrder(bool on) { setFlag(driverOrder_, on, 2); }
    void setDriverMenu(bool on) { setFlag(driverMenu_, on, 2); }
    void setDriverStartWork(bool on) { setFlag(driverStartWork_, on, 2); }
    void setDriverEndWork(bool on) { setFlag(driverEndWork_, on, 2); }
    void setDriverNearBy(bool on) { setFlag(driverNearBy_, on, 2); }
    void setPassengerOrder(bool on) { setFlag(passengerOrder_, on, 1); }
    void setPassengerMenu(bool on) { setFlag(passengerMenu_, on, 1); }
    void setAccount(bool on) { setFlag(account_, on, 1); }
    void setSystemMessage(bool on) { setFlag(systemMessage_, on, 1); }
    void setSystemActivityMsg(bool on) { setFlag(systemActivityMsg_, on, 1); }
    void setServerCenter(bool on) { setFlag(serverCenter_, on, 1); }
    void setCoupon(bool on) { setFlag(coupon_, on, 1); }
    void setJudgement_Passenger(bool on) { setFlag(judgementPassenger_, on, 1); }
    void setJudgement_Driver(bool on) { setFlag(judgementDriver_, on, 1); }

    void encodeWithCoder(NSCoder& coder) override;
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override;

protected:
    const char* defaultsKey() const override { return "BookRedNoticeEntity"; }
    const char* notificationForRole(long role) const override {
        return role == 2 ? kDriverChangeRedDotNotification : kPassengerChangeRedDotNotification;
    }
    void clearFlags() override;

private:
    bool driverOrder_ = false, driverMenu_ = false, driverStartWork_ = false, driverEndWork_ = false, driverNearBy_ = false;
    bool passengerOrder_ = false, passengerMenu_ = false, account_ = false, systemMessage_ = false,
         systemActivityMsg_ = false, serverCenter_ = false, coupon_ = false;
    bool judgementPassenger_ = false, judgementDriver_ = false;
};

class RedNoticeEntity : public StoredRedDotFlags {
public:
    static std::shared_ptr<RedNoticeEntity> sharedInstance();
    static std::shared_ptr<RedNoticeEntity> entityInUserDefault();

    bool driverGoAll() const { return driverGoAll_; }
    bool driverGoCollector() const { return driverGoCollector_; }
    bool driverBackAll() const { return driverBackAll_; }
    bool driverBackCollector() const { return driverBackCollector_; }
    bool goWork() const { return goWork_; }
    bool backWork() const { return backWork_; }
    bool collected() const { return collected_; }

    void setDriverGoAll(bool on) { setFlag(driverGoAll_, on, 2); }
    void setDriverGoCollector(bool on) { setFlag(driverGoCollector_, on, 2); }
    void setDriverBackAll(bool on) { setFlag(driverBackAll_, on, 2); }
    void setDriverBackCollector(bool on) { setFlag(driverBackCollector_, on, 2); }
    void setGoWork(bool on) { setFlag(goWork_, on, 1); }
    void setBackWork(bool on) { setFlag(backWork_, on, 1); }
    void setCollected(bool on) { setFlag(collected_, on, 1); }

    void encodeWithCoder(NSCoder& coder) override;
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override;

protected:
    const char* defaultsKey() const override { return "RedNoticeEntity"; }
    const char* notificationForRole(long role) const override {
        return role == 2 ? kDriverAddRedNotification : kPassengerAddRedNotification;
    }
    void clearFlags() override;

private:
    bool driverGoAll_ = false, driverGoCollector_ = false, driverBackAll_ = false, driverBackCollector_ = false;
    bool goWork_ = false, backWork_ = false, collected_ = false;
};
