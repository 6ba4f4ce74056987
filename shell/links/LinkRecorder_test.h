#pragma once
// The links as a feature's own tests see them: what the feature asked of another feature is
// recorded, and each screen asked for is a plain controller, so the test checks the link's
// arguments and where the screen went without the other feature's code.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/controllers/UIViewController.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLOrderEntry.h"

namespace kelotest {

// An order entry that keeps what its opener told it, in place of the trip's.
class RecordedOrderEntry : public UIViewController, public KLOrderEntry {
public:
    const std::string& rid() const override { return rid_; }
    void setRid(std::string value) override { rid_ = std::move(value); }
    long role() const override { return role_; }
    void setRole(long value) override { role_ = value; }
    long fromType() const override { return fromType_; }
    void setFromType(long value) override { fromType_ = value; }
    const std::string& insert() const override { return insert_; }
    void setInsert(std::string value) override { insert_ = std::move(value); }
    const Json& fromRide() const override { return fromRide_; }
    void setFromRide(const Json& ride) override { fromRide_ = ride; }
    const std::shared_ptr<MapLineEntity>& accessoryLine() const override { return line_; }
    void setAccessoryLine(std::shared_ptr<MapLineEntity> line) override { line_ = std::move(line); }

private:
    std::string rid_;
    long role_ = 0;
    long fromType_ = 0;
    std::string insert_;
    Json fromRide_;
    std::shared_ptr<MapLineEntity> line_;
};

struct LinkRecorder {
    std::vector<KLProfileLink> profiles;
    std::vector<KLChatLink> chats;
    std::vector<KLFriendPickerLink> friendPickers;
    std::vector<KLFriendRequestLink> friendRequests;
    std::vector<std::shared_ptr<KLAddressControllerDelegate>> addressEditors;
    std::vector<std::shared_ptr<RecordedOrderEntry>> orders;
    std::vector<KLCostBreakdownLink> costBreakdowns;
    std::vector<KLComplaintLink> complaints;
    int customerServices = 0;
    // The screens handed out, in order.
    std::vector<UIViewControllerRef> screens;

    // Installs the recording side of every screen link, the order entry's too (after the boot
    // hooks of the test).
    void install() {
        installOrderEntry();
        installScreens();
    }
    // Every screen link but the order entry, for tests that open the real order screens. A chat
    // screen handed out answers chatPeer with its other user, so "the chat already open" works.
    void installScreens() {
        auto& links = KLLinks::table();
        links.profileScreen.install([this](const KLProfileLink& link) { profiles.push_back(link); return screen(); });
        links.chatScreen.install([this](const KLChatLink& link) {
            chats.push_back(link);
            auto made = screen();
            peers_.emplace_back(made, link.otherCid);
            return made;
        });
        links.chatPeer.install([this](const UIViewControllerRef& shown) -> std::optional<std::string> {
            for (const auto& [chat, cid] : peers_) {
                if (shown && chat == shown) return cid;
            }
            return std::nullopt;
        });
        links.friendPicker.install([this](const KLFriendPickerLink& link) {
            friendPickers.push_back(link);
            return screen();
        });
        links.friendRequestForm.install([this](const KLFriendRequestLink& link) {
            friendRequests.push_back(link);
            return screen();
        });
        links.commuteAddressEditor.install([this](const std::shared_ptr<KLAddressControllerDelegate>& delegate) {
            addressEditors.push_back(delegate);
            return screen();
        });
        installOrderServices();
    }
    // Only the cost breakdown, the complaint form and the customer service an order offers
    // (for tests whose other links stay the real ones).
    void installOrderServices() {
        auto& links = KLLinks::table();
        links.costBreakdown.install([this](const KLCostBreakdownLink& link) {
            costBreakdowns.push_back(link);
            return screen();
        });
        links.complaintForm.install([this](const KLComplaintLink& link) {
            complaints.push_back(link);
            return screen();
        });
        links.customerService.install([this] {
            ++customerServices;
            return screen();
        });
    }
    // Only the order entry (for tests whose other links stay the real ones).
    void installOrderEntry() {
        KLLinks::table().orderEntry.install([this]() -> std::shared_ptr<KLOrderEntry> {
            auto entry = alloc<RecordedOrderEntry>();
            entry->init();
            orders.push_back(entry);
            screens.push_back(entry);
            return entry;
        });
    }
    UIViewControllerRef last() const { return screens.empty() ? nullptr : screens.back(); }
    // A chat with the user that was open before the test began: chatPeer answers it, but it is
    // neither recorded nor among the screens handed out (for "an open chat is gone back to").
    UIViewControllerRef openChatWith(const std::string& cid) {
        auto made = alloc<UIViewController>();
        made->init();
        peers_.emplace_back(made, cid);
        return made;
    }

private:
    UIViewControllerRef screen() {
        auto made = alloc<UIViewController>();
        made->init();
        screens.push_back(made);
        return made;
    }

    std::vector<std::pair<UIViewControllerRef, std::string>> peers_;
};

}  // namespace kelotest
