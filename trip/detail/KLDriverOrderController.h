#pragma once
// The order screen of a driver: the driver's own order (grabbed by this driver) or somebody
// else's order that the driver may grab. Its layout, set again on every reload:
//
//   driver-own, "cancelled" or "onride"   KLDriverFinishedFactory   the menu icon
//   driver-own, any other word            KLDriverRidingFactory     the menu icon
//   not own, any word                     KLDriverRidingFactory     the watch button
//
// The watch button reads "已关注" (grey, 132/255) while the driver follows the passenger (the
// ride has "watch_time"), else "关注" (orange); a tap unfollows or follows ("d_followorder" is
// logged only here, not from the menu). A full watch list (1632) asks to open the followed
// passengers ("去关注列表", tag 100); other refusals show the server's message.
//
// The menu (own orders): "关注Ta"/"已关注", "匿名投诉", "屏蔽对方"/"已屏蔽" (disabled once blocked),
// and "取消订单" while "replied" or "paid". A driver cannot cancel: that item only explains how
// to have the passenger cancel ("知道了"). Blocking (tag 101) marks "black_state" only when the
// server answers 0; otherwise its message (or the error) is shown and nothing changes.
//
// The entry's context (insert, from-type, the driver's line) lives as long as the screen and
// reaches every content the riding factory builds.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "trip/KLOrderInfoBaseController.h"
#include "ui/KLAlertView.h"
#include "ui/KLPopDownMenuView.h"

class UIButton;

inline constexpr long kDriverWatchFullAlertTag = 100;
inline constexpr long kDriverBlockAlertTag = 101;
inline constexpr int kWatchListFullCode = 1632;

class KLDriverOrderController : public KLOrderInfoBaseController, public KLAlertDelegate, public KLPopDownMenuDelegate {
public:
    std::string insert() const override { return insert_; }
    void setInsert(const std::string& insert) override { insert_ = insert; }
    long fromType() const override { return fromType_; }
    void setFromType(long fromType) override { fromType_ = fromType; }
    std::shared_ptr<MapLineEntity> accessoryLine() const override { return accessoryLine_; }
    void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) override { accessoryLine_ = line; }
    bool watched() const { return watched_; }
    void setWatched(bool watched) { watched_ = watched; }

    // The ride record, or nullptr.
    const Json* getRide() const { return ride(); }
    void initLayout() override;
    void configRightItem();

    void watchPassenger(std::shared_ptr<UIButton> sender);
    void addWatchedList();
    void removePassengerFromWatchedList();
    void goToWatchedList();
    void showPopMenu();
    void cancelRiding();
    void _complaiRide();
    void _blackDirver();
    void blackRequest();
    void _rideRoute();

    void popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>& menu, long index) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    // The menu's entries for the ride as it stands (title, image), and whether blocking is open.
    static std::vector<std::pair<std::string, std::string>> menuEntries(const Json& ride, bool watched);

private:
    ValueDictionary watchParams() const;

    std::string insert_;
    long fromType_ = 0;
    std::shared_ptr<MapLineEntity> accessoryLine_;
    bool watched_ = false;
};
