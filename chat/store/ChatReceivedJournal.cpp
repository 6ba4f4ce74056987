#include "chat/store/ChatReceivedJournal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>

#include "chat/store/MessageInfo.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/NSData.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObject.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"

namespace {

using CoreDataManager_Chat::ReceivedChatMessage;

constexpr std::string_view kJournalSuffix = ".json";

// The number the next file takes; found from the folder at the first write of a process.
class JournalNumbers : public NSObject {
public:
    std::uint64_t next = 0;
};

void logJournalProblem(const std::string& what) { platform::logProblem("访问数据库错误 " + what); }

// The number of a journal file's name, or 0 for any other name.
std::uint64_t numberOf(std::string_view name) {
    if (!name.ends_with(kJournalSuffix)) return 0;
    name.remove_suffix(kJournalSuffix.size());
    std::uint64_t number = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (ec != std::errc() || end != name.data() + name.size()) return 0;
    return number;
}

std::string pathOf(std::uint64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%020llu", static_cast<unsigned long long>(number));
    return NSPath::stringByAppendingPathComponent(ChatReceivedJournal::folder(), std::string(name) + std::string(kJournalSuffix));
}

// The journal's files, oldest first.
std::vector<std::uint64_t> journalNumbers() {
    std::vector<std::uint64_t> numbers;
    auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder());
    for (const auto& name : names.value_or(std::vector<std::string>{}))
        if (const std::uint64_t number = numberOf(name)) numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

Json journalText(const std::vector<ReceivedChatMessage>& messages) {
    Json list = Json::array();
    for (const auto& m : messages)
        list.push_back(Json::array({m.msgKey, m.senderId, m.senderGender, m.message, m.msgType, m.timestamp, m.messageId}));
    return Json{{"messages", std::move(list)}};
}

std::optional<std::vector<ReceivedChatMessage>> journalMessages(const NSData& data) {
    const auto* bytes = reinterpret_cast<const char*>(data.bytes());
    Json text = Json::parse(bytes, bytes + data.length(), nullptr, false);
    if (!text.is_object() || !text["messages"].is_array()) return std::nullopt;
    std::vector<ReceivedChatMessage> messages;
    for (const auto& item : text["messages"]) {
        if (!item.is_array() || item.size() != 7 || !item[0].is_string() || !item[1].is_string() ||
            !item[2].is_number_integer() || !item[3].is_string() || !item[4].is_number_integer() || !item[5].is_string() ||
            !item[6].is_number_integer() || item[6].get<std::int64_t>() <= 0)
            return std::nullopt;
        messages.push_back({item[0].get<std::string>(), item[1].get<std::string>(), item[2].get<std::int64_t>(),
                            item[3].get<std::string>(), item[4].get<std::int64_t>(), item[5].get<std::string>(),
                            item[6].get<std::int64_t>()});
    }
    return messages;
}

// The rows of the messages that the store has not taken, in the file's order; nullopt when the
// store cannot be read.
std::optional<std::vector<ValueDictionary>> missingRows(const std::shared_ptr<NSManagedObjectContext>& context,
                                                        const std::vector<ReceivedChatMessage>& messages) {
    // Each conversation's ids of the file lie in one range that no other message takes.
    std::map<std::string_view, std::pair<std::int64_t, std::int64_t>> ranges;
    for (const auto& m : messages) {
        auto [at, added] = ranges.try_emplace(m.msgKey, m.messageId, m.messageId);
        if (!added) at->second = {std::min(at->second.first, m.messageId), std::max(at->second.second, m.messageId)};
    }
    std::set<std::pair<std::string, std::int64_t>> stored;
    for (const auto& [key, range] : ranges) {
        auto request = NSFetchRequest::fetchRequestWithEntityName(kMessageInfoEntityName);
        request->setPredicateWithFormatArgumentArray("msgKey = %@ and messageId >= %@ and messageId <= %@",
                                                     {Value(std::string(key)), Value(range.first), Value(range.second)});
        auto rows = context->executeFetchRequest(*request);
        if (!rows) return std::nullopt;
        for (const auto& row : *rows) stored.emplace(std::string(key), row->get<std::int64_t>("messageId"));
    }
    std::vector<ValueDictionary> rows;
    for (const auto& m : messages)
        if (stored.insert({m.msgKey, m.messageId}).second) rows.push_back(CoreDataManager_Chat::receivedRowValues(m, m.messageId));
    return rows;
}

}  // namespace

namespace ChatReceivedJournal {

std::string folder() { return NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), "ZizIzuzudeMessages.received"); }

std::uint64_t write(const std::vector<ReceivedChatMessage>& messages) {
    auto numbers = platform::Singleton<JournalNumbers>::shared();
    std::error_code failure;
    if (!platform::createFolders(folder(), failure)) {
        logJournalProblem(folder() + ": " + failure.message());
        return 0;
    }
    if (numbers->next == 0) {
        const auto left = journalNumbers();
        numbers->next = left.empty() ? 1 : left.back() + 1;
    }
    const std::uint64_t number = numbers->next++;
    const std::string text = journalText(messages).dump(-1, ' ', false, Json::error_handler_t::replace);
    NSErrorPtr error;
    if (!platform::writeFile(pathOf(number), text.data(), text.size(), true, &error)) {
        logJournalProblem(error ? error->description() : pathOf(number));
        return 0;
    }
    return number;
}

void remove(std::uint64_t number) {
    if (number == 0) return;
    NSFileManager::defaultManager()->removeItemAtPath(pathOf(number));
}

std::size_t replay(const std::shared_ptr<NSManagedObjectContext>& context) {
    std::size_t written = 0;
    for (const std::uint64_t number : journalNumbers()) {
        const std::string path = pathOf(number);
        auto data = platform::readFile(path);
        auto messages = data ? journalMessages(*data) : std::nullopt;
        if (!messages) {
            platform::setAsideDamagedFile(path, "chat journal");
            continue;
        }
        NSErrorPtr error;
        auto rows = missingRows(context, *messages);
        if (rows && (rows->empty() || context->executeBatchInsert(kMessageInfoEntityName, *rows, &error))) {
            written += rows->size();
            remove(number);
            continue;
        }
        logJournalProblem(error ? error->description() : path);
        // Kept for the next opening; until then no other message takes these ids.
        CoreDataManager_Chat::keepReceivedMessageIds(*messages);
    }
    return written;
}

}  // namespace ChatReceivedJournal
