#pragma once
// The one road between features. A feature that opens another feature's screen, or asks it a
// question, calls a link here instead of including the other's headers; the feature that owns
// the screen or the answer installs its side when it loads (a boot hook, so tests that reset the
// singletons get it back). A link nobody installed answers nothing (no screen, zero counts)
// and logs a warning the first time it is called; the app's tests check that start-up installs
// every slot.
//
//     if (auto order = KLLinks::orderScreen({.rideId = rideId, .role = 2})) nav->pushViewController(order, true);
//
// Screens come back made and set up; the caller decides how to show them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class KLOrderEntry;
class NSObject;
class RideEntity;
class SimpleUserEntity;
class UIView;
class UIViewController;
struct KLMessageEditorLink;
using UIViewControllerRef = std::shared_ptr<UIViewController>;
using UIViewRef = std::shared_ptr<UIView>;

// An order's entry screen.
struct KLOrderLink {
    std::string rideId;
    long role = 0;  // 1 passenger, 2 driver
    std::optional<long> fromType;
    std::optional<std::string> insert;  // the ride inserted into a driver's trip
};

// A user's profile page.
struct KLProfileLink {
    std::string cid;
    std::optional<long> role;
    bool ignoreRole = false;
    bool fromChat = false;  // opened from a chat: its chat button goes back to it
};

// A private chat with another user.
struct KLChatLink {
    std::string otherCid;
    std::string otherAvatar;
    std::string otherName;
    Value otherGender;
    std::string otherPhone;
    bool fromOtherUserProfile = false;
    // A chat about a ride: the trip, the fate ball's score and page, and the ride itself.
    std::string tripId;
    std::int64_t fateScore = 0;
    std::string fateUrl;
    std::optional<std::string> idType;
    std::shared_ptr<RideEntity> ride;
    std::optional<std::string> tripIdInserted;
};

// Whoever picks a friend to tell about a ride.
class KLSelectFriendSegmentControllerDelegate {
public:
    virtual ~KLSelectFriendSegmentControllerDelegate() = default;
    virtual void selectedFriend(const std::optional<ValueDictionary>& dic) { (void)dic; }
};

// Whoever asks to be told how a friend request went.
class KLRequestFriendControllerDelegate {
public:
    virtual ~KLRequestFriendControllerDelegate() = default;
    virtual void addFriendResult(long result) = 0;
};

// Whoever asks the commute address and time editor to say when both were saved.
class KLAddressControllerDelegate {
public:
    virtual ~KLAddressControllerDelegate() = default;
    virtual void addressAndTimeSetSuccess() {}
};

// The friend request form.
struct KLFriendRequestLink {
    std::shared_ptr<SimpleUserEntity> user;
    std::string lastRideTime;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::weak_ptr<KLRequestFriendControllerDelegate> delegate;
};

// The friend picker.
struct KLFriendPickerLink {
    std::weak_ptr<KLSelectFriendSegmentControllerDelegate> delegate;
    std::optional<ValueDictionary> selected;
};

// The payment page of an order. The page holds what tells `paid` weakly: the link hands that
// to the caller in `listener`, to keep as long as it wants to hear.
struct KLPayPageLink {
    std::shared_ptr<RideEntity> ride;
    std::function<void()> paid;
    std::shared_ptr<NSObject>* listener = nullptr;
};

// The rating screen of a ride, in the rater's role, aimed at the other party when `targetCid`
// is known. Its listener, handed out like the payment page's, runs `rated`.
struct KLRatingLink {
    std::string rideId;
    long role = 0;
    std::string targetCid;
    std::function<void()> rated;
    std::shared_ptr<NSObject>* listener = nullptr;
};

// The cost breakdown of an order, in the viewer's role (1 passenger, 2 driver).
struct KLCostBreakdownLink {
    std::string rideId;
    long role = 0;
    bool multiRide = false;  // a ride shared by several orders, priced by its own rules
};

// The complaint form about a ride, in the complainer's role; `filed` when one was sent before.
struct KLComplaintLink {
    std::int64_t rideId = 0;
    long role = 0;
    bool filed = false;
};

// One slot of the table: its name, whether its owner installed it, and the warning a call
// nobody answers leaves (once per slot, so a missing owner shows without flooding the log).
class KLLinkSlot {
public:
    KLLinkSlot(std::vector<const KLLinkSlot*>& slots, const char* name) : name_(name) { slots.push_back(this); }
    KLLinkSlot(const KLLinkSlot&) = delete;
    KLLinkSlot& operator=(const KLLinkSlot&) = delete;
    virtual ~KLLinkSlot() = default;
    const char* name() const { return name_; }
    virtual bool installed() const = 0;

protected:
    void warnUninstalled() const;

private:
    const char* name_;
    mutable std::atomic<bool> warned_{false};
};

template <class Signature>
class KLLink;

template <class Result, class... Args>
class KLLink<Result(Args...)> : public KLLinkSlot {
public:
    using Function = std::function<Result(Args...)>;
    using KLLinkSlot::KLLinkSlot;
    // The owner's side; installing again replaces it.
    void install(Function function) { function_ = std::move(function); }
    bool installed() const override { return static_cast<bool>(function_); }
    Result operator()(Args... args) const {
        if (!function_) {
            warnUninstalled();
            return Result();
        }
        return function_(std::forward<Args>(args)...);
    }

private:
    Function function_;
};

struct KLLinkTable;

class KLLinks {
public:
    // Screens.
    // A new order entry (see KLOrderEntry.h), for openers that set more than the link holds.
    static std::shared_ptr<KLOrderEntry> orderEntry();
    static UIViewControllerRef orderScreen(const KLOrderLink& link);
    static UIViewControllerRef profileScreen(const KLProfileLink& link);
    static UIViewControllerRef personalHomePage();
    static UIViewControllerRef chatScreen(const KLChatLink& link);
    static UIViewControllerRef friendPicker(const KLFriendPickerLink& link);
    static UIViewControllerRef friendRequestForm(const KLFriendRequestLink& link);
    // The editor of the user's home and work addresses and commute times.
    static UIViewControllerRef commuteAddressEditor(const std::shared_ptr<KLAddressControllerDelegate>& delegate);
    static UIViewControllerRef payPage(const KLPayPageLink& link);
    static UIViewControllerRef ratingScreen(const KLRatingLink& link);
    static UIViewControllerRef costBreakdown(const KLCostBreakdownLink& link);
    static UIViewControllerRef complaintForm(const KLComplaintLink& link);
    // The customer service's list of questions.
    static UIViewControllerRef customerService();
    // The editor of a route's text and voice message (see KLMessageEditorLink.h).
    static UIViewControllerRef messageEditor(const KLMessageEditorLink& link);
    // One review of a ride as the order pages show it (stars, service tags, text), `width` wide.
    static UIViewRef rideReview(double width, const Json& review);
    // The other user of a chat screen; nullopt for any other screen.
    static std::optional<std::string> chatPeer(const UIViewControllerRef& screen);

    // The recent chats' unread messages, which the red dots count.
    static long unreadChatMessages();
    static void setLastUnreadChat(const std::string& text, const std::string& sender, const std::string& name,
                                  const std::string& avatar);
    static void clearUnreadChats();

    // Where the owners install their side.
    static KLLinkTable& table();
    // The names of the slots no owner installed, in the table's order.
    static std::vector<std::string> uninstalled();
};

struct KLLinkTable {
    KLLinkTable() = default;
    KLLinkTable(const KLLinkTable&) = delete;
    KLLinkTable& operator=(const KLLinkTable&) = delete;
    // Every slot below, in order: each adds itself, so a new slot is one line.
    std::vector<const KLLinkSlot*> slots;

    KLLink<std::shared_ptr<KLOrderEntry>()> orderEntry{slots, "orderEntry"};
    KLLink<UIViewControllerRef(const KLProfileLink&)> profileScreen{slots, "profileScreen"};
    KLLink<UIViewControllerRef()> personalHomePage{slots, "personalHomePage"};
    KLLink<UIViewControllerRef(const KLChatLink&)> chatScreen{slots, "chatScreen"};
    KLLink<UIViewControllerRef(const KLFriendPickerLink&)> friendPicker{slots, "friendPicker"};
    KLLink<UIViewControllerRef(const KLFriendRequestLink&)> friendRequestForm{slots, "friendRequestForm"};
    KLLink<UIViewControllerRef(const std::shared_ptr<KLAddressControllerDelegate>&)> commuteAddressEditor{slots, "commuteAddressEditor"};
    KLLink<UIViewControllerRef(const KLPayPageLink&)> payPage{slots, "payPage"};
    KLLink<UIViewControllerRef(const KLRatingLink&)> ratingScreen{slots, "ratingScreen"};
    KLLink<UIViewControllerRef(const KLCostBreakdownLink&)> costBreakdown{slots, "costBreakdown"};
    KLLink<UIViewControllerRef(const KLComplaintLink&)> complaintForm{slots, "complaintForm"};
    KLLink<UIViewControllerRef()> customerService{slots, "customerService"};
    KLLink<UIViewControllerRef(const KLMessageEditorLink&)> messageEditor{slots, "messageEditor"};
    KLLink<UIViewRef(double, const Json&)> rideReview{slots, "rideReview"};
    KLLink<std::optional<std::string>(const UIViewControllerRef&)> chatPeer{slots, "chatPeer"};
    KLLink<long()> unreadChatMessages{slots, "unreadChatMessages"};
    KLLink<void(const std::string&, const std::string&, const std::string&, const std::string&)> setLastUnreadChat{slots, "setLastUnreadChat"};
    KLLink<void()> clearUnreadChats{slots, "clearUnreadChats"};
};
