/*
 * Forwards each link call to a slot in one shared table, where the owner's function answers it or,
 * with none installed, an empty value comes back. The table is looked up again on each call, so an
 * owner has to install before the first call that needs a real answer. orderScreen does more than
 * forward: it gets an entry from orderEntry and fills it from the link.
 */
#include "shell/links/KLLinks.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "shell/links/KLOrderEntry.h"

namespace {

// The table can't be copied or moved, because its slots register their own addresses in it, so it
// is built in place here and stays put.
struct LinkHolder : NSObject {
    KLLinkTable table;
};

}  // namespace

KLLinkTable& KLLinks::table() {
    // Tests reset the singletons, and the boot hooks install the owners' sides again.
    return platform::Singleton<LinkHolder>::shared()->table;
}

void KLLinkSlot::warnUninstalled() const {
    // exchange returns the old value, so when several threads call an empty slot at once, just one
    // sees false and logs.
    if (warned_.exchange(true)) return;
    platform::log::warn("link {} called but no owner installed it: it answers nothing", name_);
}

std::vector<std::string> KLLinks::uninstalled() {
    std::vector<std::string> names;
    // Slots register as they are constructed, so the names come out in the table's declaration
    // order.
    for (const KLLinkSlot* slot : table().slots) {
        if (!slot->installed()) names.emplace_back(slot->name());
    }
    return names;
}

std::shared_ptr<KLOrderEntry> KLLinks::orderEntry() { return table().orderEntry(); }

UIViewControllerRef KLLinks::orderScreen(const KLOrderLink& link) {
    auto entry = orderEntry();
    // An empty slot has already logged its warning by now.
    if (!entry) return nullptr;
    entry->setRid(link.rideId);
    entry->setRole(link.role);
    // An absent option leaves the entry's own value alone instead of overwriting it with 0 or "".
    if (link.fromType) entry->setFromType(*link.fromType);
    if (link.insert) entry->setInsert(*link.insert);
    // KLOrderEntry is not itself a view controller, so this casts across to the object's other
    // base; an entry that is no screen gives nullptr.
    return std::dynamic_pointer_cast<UIViewController>(entry);
}
UIViewControllerRef KLLinks::profileScreen(const KLProfileLink& link) { return table().profileScreen(link); }
UIViewControllerRef KLLinks::personalHomePage() { return table().personalHomePage(); }
UIViewControllerRef KLLinks::chatScreen(const KLChatLink& link) { return table().chatScreen(link); }
UIViewControllerRef KLLinks::friendPicker(const KLFriendPickerLink& link) { return table().friendPicker(link); }
UIViewControllerRef KLLinks::friendRequestForm(const KLFriendRequestLink& link) { return table().friendRequestForm(link); }
UIViewControllerRef KLLinks::commuteAddressEditor(const std::shared_ptr<KLAddressControllerDelegate>& delegate) {
    return table().commuteAddressEditor(delegate);
}
UIViewControllerRef KLLinks::payPage(const KLPayPageLink& link) { return table().payPage(link); }
UIViewControllerRef KLLinks::ratingScreen(const KLRatingLink& link) { return table().ratingScreen(link); }
UIViewControllerRef KLLinks::costBreakdown(const KLCostBreakdownLink& link) { return table().costBreakdown(link); }
UIViewControllerRef KLLinks::complaintForm(const KLComplaintLink& link) { return table().complaintForm(link); }
UIViewControllerRef KLLinks::customerService() { return table().customerService(); }
UIViewControllerRef KLLinks::messageEditor(const KLMessageEditorLink& link) { return table().messageEditor(link); }
UIViewRef KLLinks::rideReview(double width, const Json& review) { return table().rideReview(width, review); }
std::optional<std::string> KLLinks::chatPeer(const UIViewControllerRef& screen) { return table().chatPeer(screen); }
// With no owner this is long(), so 0 can also mean that nobody is counting.
long KLLinks::unreadChatMessages() { return table().unreadChatMessages(); }
void KLLinks::setLastUnreadChat(const std::string& text, const std::string& sender, const std::string& name,
                                const std::string& avatar) {
    table().setLastUnreadChat(text, sender, name, avatar);
}
void KLLinks::clearUnreadChats() { table().clearUnreadChats(); }
