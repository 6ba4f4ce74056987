// The simulation server's chat controls as `sim` steps of headless scripts:
//
//   sim cid PHONE -> VAR        the cid of the user with that phone number
//   sim chat FROM TO TEXT       a text from FROM's user to TO's, sent as FROM sends it
//   sim backlog FROM TO COUNT [BYTES]
//                               COUNT texts "第i条" (each made up to BYTES bytes) from FROM's
//                               user waiting for TO's fetch, without a push
//   sim notice 1|2 TITLE TEXT [URL]
//                               publishes a broadcast (1) or activity (2) notice, pushed to all
//
// and the app's side of a backlog:
//
//   hook chat.stored CID COUNT [TEXT [gap]]
//                               the logged-in user's conversation with CID holds, in its store's
//                               order, "第1条" to "第COUNT条" each once, then TEXT (when not
//                               empty), and nothing else; with "gap", one run of the backlog may
//                               be missing (a reply a kill cut off on its way). "Not yet" while
//                               the newest are missing; a failure names the first row out of place

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "shell/SimulatorSteps.h"

namespace {

using platform::DriverCommandResult;
using ChatStepArguments = std::vector<std::string>;

// A step's argument as a whole number, digits only.
std::optional<std::int64_t> stepCount(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The texts of the conversation's stored rows in the store's order (by messageId), or an error.
std::optional<std::vector<std::string>> storedTexts(const std::string& key, std::string& error) {
    CoreDataManager_Chat::sharedChatContext();
    auto db = platform::SQLiteDatabase::open(NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), kChatStoreFileName));
    if (!db) {
        error = "the chat store does not open";
        return std::nullopt;
    }
    auto rows = db->query("SELECT content FROM MessageInfo WHERE msgKey = ? ORDER BY messageId", {Value(key)});
    if (!rows) {
        error = "the chat store cannot be read";
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const auto& row : *rows) texts.push_back(row["content"].stringValue().value_or(""));
    return texts;
}

// The number n of a backlog's text "第n条...", or 0.
std::int64_t backlogNumber(const std::string& text) {
    static const std::string kStart = "第";
    if (text.rfind(kStart, 0) != 0) return 0;
    const auto end = text.find("条", kStart.size());
    if (end == std::string::npos) return 0;
    return stepCount(text.substr(kStart.size(), end - kStart.size())).value_or(0);
}

DriverCommandResult conversationStored(const ChatStepArguments& a) {
    const char* usage = "usage: chat.stored CID COUNT [TEXT [gap]]";
    if (a.size() < 2 || a.size() > 4 || (a.size() == 4 && a[3] != "gap")) return DriverCommandResult::failed(usage);
    const auto count = stepCount(a[1]);
    if (!count) return DriverCommandResult::failed(usage);
    const std::string last = a.size() >= 3 ? a[2] : std::string();
    const bool gapAllowed = a.size() == 4;
    auto user = GlobalObj::userInfoEntity();
    if (!user || user->cid.empty()) return DriverCommandResult::failed("nobody is logged in");
    std::string error;
    const auto texts = storedTexts(user->cid + "_" + a[0], error);
    if (!texts) return DriverCommandResult::failed(error);
    // Walks the rows in the store's order: each backlog text the one after the last, but once
    // where a gap is allowed; then the last text.
    std::int64_t previous = 0;
    bool gapped = false, lastSeen = false;
    for (std::size_t i = 0; i < texts->size(); ++i) {
        const std::string& text = (*texts)[i];
        const std::int64_t n = backlogNumber(text);
        bool fits = false;
        if (!lastSeen && n == previous + 1 && n <= *count) {
            fits = true;
        } else if (!lastSeen && gapAllowed && !gapped && n > previous + 1 && n <= *count) {
            fits = gapped = true;
        } else if (!lastSeen && !last.empty() && text == last) {
            fits = lastSeen = true;
        }
        if (!fits) {
            return DriverCommandResult::failed(std::to_string(texts->size()) + " rows stored; row " + std::to_string(i + 1) + " is \"" +
                                               text.substr(0, 40) + "\" after 第" + std::to_string(previous) + "条");
        }
        if (n > 0) previous = n;
    }
    const std::string held = std::to_string(texts->size()) + " rows stored";
    if (previous < *count || (!last.empty() && !lastSeen)) return DriverCommandResult::notYet(held + ", the last 第" + std::to_string(previous) + "条");
    return DriverCommandResult::done(held + ", in order" + (gapped ? ", one run lost" : ""));
}

void registerChatSimulatorSteps() {
    using platform::registerDriverCommand;
    registerDriverCommand("sim.cid", "sim cid PHONE", [](const ChatStepArguments& a) {
        if (a.size() != 1) return DriverCommandResult::failed("usage: sim cid PHONE");
        std::string error;
        auto reply = SimulatorSteps::call("/__sim/cid", Json{{"phone", a[0]}}, error);
        if (!reply) return DriverCommandResult::failed(error);
        return DriverCommandResult::done(reply->value("cid", std::string()));
    });
    registerDriverCommand("sim.chat", "sim chat FROM TO TEXT", [](const ChatStepArguments& a) {
        if (a.size() != 3) return DriverCommandResult::failed("usage: sim chat FROM TO TEXT");
        std::string error;
        if (!SimulatorSteps::call("/__sim/chat", Json{{"from", a[0]}, {"to", a[1]}, {"text", a[2]}}, error))
            return DriverCommandResult::failed(error);
        return DriverCommandResult::done();
    });
    registerDriverCommand("sim.backlog", "sim backlog FROM TO COUNT [BYTES]", [](const ChatStepArguments& a) {
        const char* usage = "usage: sim backlog FROM TO COUNT [BYTES]";
        if (a.size() != 3 && a.size() != 4) return DriverCommandResult::failed(usage);
        const auto count = stepCount(a[2]);
        const auto bytes = a.size() == 4 ? stepCount(a[3]) : std::optional<std::int64_t>(0);
        if (!count || !bytes) return DriverCommandResult::failed(usage);
        std::string error;
        if (!SimulatorSteps::call("/__sim/backlog", Json{{"from", a[0]}, {"to", a[1]}, {"count", *count}, {"bytes", *bytes}}, error))
            return DriverCommandResult::failed(error);
        return DriverCommandResult::done();
    });
    registerDriverCommand("chat.stored", "chat.stored CID COUNT [TEXT [gap]]", conversationStored);
    registerDriverCommand("sim.notice", "sim notice 1|2 TITLE TEXT [URL]", [](const ChatStepArguments& a) {
        if (a.size() != 3 && a.size() != 4) return DriverCommandResult::failed("usage: sim notice 1|2 TITLE TEXT [URL]");
        std::string error;
        Json body{{"type", a[0]}, {"title", a[1]}, {"text", a[2]}};
        if (a.size() == 4) body["url"] = a[3];
        if (!SimulatorSteps::call("/__sim/notice", body, error)) return DriverCommandResult::failed(error);
        return DriverCommandResult::done();
    });
}

[[maybe_unused]] const bool kChatSimulatorStepsHooked =
    platform::registerBootHook("ChatSimulatorSteps", 1, [] { registerChatSimulatorSteps(); });

}  // namespace
