/*
 * Keeps fetched chat replies on disk under increasing numbers and reads them back for storing, a
 * batch at a time. newReply hands out a number, a path and a head line; once a body stands behind
 * that head, readReply scans the file and picks up the ids written beside it, if they match. With
 * no ids yet, the caller fills in firstId and calls keepIds before storing what readBatch returns,
 * and ends with removeReplies. The folder is the lasting state; in memory there is only a locked
 * counter, seeded from the file names. keepLeftIds and replay deal with what earlier runs left
 * behind.
 */
#include "chat/store/ChatReceivedJournal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cstdio>
#include <mutex>
#include <tuple>

#include "chat/store/ChatReplyReader.h"
#include "chat/store/MessageInfo.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/DurableFile.h"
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
constexpr std::string_view kReplySuffix = ".reply";
constexpr std::string_view kIdsSuffix = ".ids";
// A name ending in this does not end in ".reply", so an unfinished part is not listed among the
// replies.
constexpr std::string_view kPartSuffix = ".reply.part";

// The number the next file takes; found from the folder at the first file of a process.
class JournalNumbers : public NSObject {
public:
    std::mutex lock;
    // Stays 0 until takeNumber runs. keepLeftIds compares file numbers with it to tell an earlier
    // run's files from this one's, and takes 0 to mean that this process has begun none.
    std::uint64_t first = 0;  // this process's first
    // 0 means the folder has not been looked at yet. Real numbers start at 1, which leaves 0 free
    // to mean "no number" here, in numberOf and in writeReply.
    std::uint64_t next = 0;
};

void logJournalProblem(const std::string& what) { platform::logProblem("访问数据库错误 " + what); }

// The number of a journal file's name with the suffix, or 0 for any other name.
std::uint64_t numberOf(std::string_view name, std::string_view suffix = kJournalSuffix) {
    if (!name.ends_with(suffix)) return 0;
    name.remove_suffix(suffix.size());
    std::uint64_t number = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The whole stem must be digits and fit 64 bits: "00000000000000000012.json" gives 12, while a
    // stray letter, a sign, an empty stem or an overflow gives 0.
    if (ec != std::errc() || end != name.data() + name.size()) return 0;
    return number;
}

std::string pathOf(std::uint64_t number, std::string_view suffix = kJournalSuffix) {
    // The largest 64-bit number has 20 digits, so the padded name always has the same width and
    // fits with its terminator.
    char name[32];
    std::snprintf(name, sizeof name, "%020llu", static_cast<unsigned long long>(number));
    return NSPath::stringByAppendingPathComponent(ChatReceivedJournal::folder(), std::string(name) + std::string(suffix));
}

// The journal's files of the suffix, oldest first.
std::vector<std::uint64_t> journalNumbers(std::string_view suffix = kJournalSuffix) {
    std::vector<std::uint64_t> numbers;
    auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder());
    // A folder that cannot be listed counts as empty.
    for (const auto& name : names.value_or(std::vector<std::string>{}))
        if (const std::uint64_t number = numberOf(name, suffix)) numbers.push_back(number);
    // A directory listing comes in no promised order, and keepLeftIds also relies on the sorting
    // for its binary search.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A number above every file's in the folder (of whatever kind), once per process.
std::uint64_t takeNumber() {
    auto numbers = platform::Singleton<JournalNumbers>::shared();
    // Loads may begin on several threads. The lock covers both the first scan and the increment,
    // so no two callers get the same number.
    std::lock_guard lock(numbers->lock);
    if (numbers->next == 0) {
        std::uint64_t highest = 0;
        auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(ChatReceivedJournal::folder());
        // All four suffixes count, not just replies. With 7.reply and a lone 9.ids in the folder
        // the next number is 10; taking 8 and then 9 would put a new reply beside another reply's
        // ids.
        for (const auto& name : names.value_or(std::vector<std::string>{}))
            for (std::string_view suffix : {kJournalSuffix, kReplySuffix, kIdsSuffix, kPartSuffix})
                highest = std::max(highest, numberOf(name, suffix));
        numbers->next = highest + 1;
        numbers->first = numbers->next;
    }
    return numbers->next++;
}

// The head line of a reply's file: whose conversation it is.
std::string replyHead(const std::string& msgKey, const std::string& senderId, std::int64_t senderGender) {
    Json head{{"msgKey", msgKey}, {"senderId", senderId}, {"senderGender", senderGender}};
    // Dumped without indentation, and JSON escapes line breaks inside strings, so the first
    // newline in the file is the end of the head. Ill-formed UTF-8 is replaced, where the default
    // handler would throw.
    return head.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The head of the file and the offset of the body after it; nullopt when it does not read.
std::optional<std::pair<Json, std::uint64_t>> readHead(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string line;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n' && line.size() < 64 * 1024) line.push_back(static_cast<char>(c));
    std::fclose(file);
    // Leaving the loop on anything but a newline means an empty file, a head cut short, or a line
    // longer than 64 KiB.
    if (c != '\n') return std::nullopt;
    Json head = Json::parse(line, nullptr, false);
    // is_object must be tested first, since indexing an array by name throws. On an object a
    // missing key is added as null, which then fails its type test.
    if (!head.is_object() || !head["msgKey"].is_string() || !head["senderId"].is_string() ||
        !head["senderGender"].is_number_integer())
        return std::nullopt;
    // The extra one is the newline, which is not in the line: a head of 60 bytes puts the body at
    // offset 61.
    return std::pair{std::move(head), static_cast<std::uint64_t>(line.size() + 1)};
}

// The ids a reply's messages took, kept beside it: (msgKey, first, count).
std::optional<std::tuple<std::string, std::int64_t, std::uint64_t>> readIds(std::uint64_t number) {
    auto data = platform::readFile(pathOf(number, kIdsSuffix));
    if (!data) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(data->bytes());
    Json ids = Json::parse(bytes, bytes + data->length(), nullptr, false);
    // Ids start at 1, so a first of 0 or less makes the file count as holding none. A negative
    // count does not parse as unsigned and is refused too.
    if (!ids.is_object() || !ids["msgKey"].is_string() || !ids["first"].is_number_integer() ||
        !ids["count"].is_number_unsigned() || ids["first"].get<std::int64_t>() <= 0)
        return std::nullopt;
    return std::tuple{ids["msgKey"].get<std::string>(), ids["first"].get<std::int64_t>(), ids["count"].get<std::uint64_t>()};
}

std::optional<std::vector<ReceivedChatMessage>> journalMessages(const NSData& data) {
    const auto* bytes = reinterpret_cast<const char*>(data.bytes());
    Json text = Json::parse(bytes, bytes + data.length(), nullptr, false);
    if (!text.is_object() || !text["messages"].is_array()) return std::nullopt;
    std::vector<ReceivedChatMessage> messages;
    for (const auto& item : text["messages"]) {
        // One bad entry rejects the whole file, so replay sets it aside entire and does not store
        // a part of it. The last of the seven values must be positive.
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

}  // namespace

namespace ChatReceivedJournal {

std::string folder() { return NSPath::stringByAppendingPathComponent(platform::cachesDirectory(), "ZizIzuzudeMessages.received"); }

ReplyFile newReply(const std::string& msgKey, const std::string& senderId, std::int64_t senderGender) {
    std::error_code failure;
    // A failure here is only logged. The caller still gets a number and a path, and finds out when
    // it writes.
    if (!platform::createFolders(folder(), failure)) logJournalProblem(folder() + ": " + failure.message());
    const std::uint64_t number = takeNumber();
    // Nothing is written yet, but the number is used up even if no file ever follows.
    return {number, pathOf(number, kReplySuffix), replyHead(msgKey, senderId, senderGender)};
}

std::vector<std::uint64_t> replies() { return journalNumbers(kReplySuffix); }

ReplyReading readReply(std::uint64_t number) {
    ReplyReading reading;
    reading.number = number;
    const std::string path = pathOf(number, kReplySuffix);
    auto head = readHead(path);
    // Only the number is filled in at this point; the scan keeps its defaults and firstId stays 0.
    if (!head) return reading;
    reading.msgKey = head->first["msgKey"].get<std::string>();
    reading.senderId = head->first["senderId"].get<std::string>();
    reading.senderGender = head->first["senderGender"].get<std::int64_t>();
    reading.scan = ChatReplyReader::scan(path, head->second);
    std::error_code ignored;
    reading.length = std::filesystem::file_size(path, ignored);
    // On failure file_size returns the largest possible value, which must not pass for a length.
    if (ignored) reading.length = 0;
    // Ids are believed only if they name the same conversation and the same count as the scan. If
    // the file says 40 messages and the scan finds 38, firstId stays 0 and readBatch refuses the
    // reply until ids are taken.
    if (auto ids = readIds(number); ids && std::get<0>(*ids) == reading.msgKey && std::get<2>(*ids) == reading.scan.count)
        reading.firstId = std::get<1>(*ids);
    return reading;
}

// firstId must already be set in the readings: a 0 would be written, but readIds would later take
// it for no ids. On false, files written earlier in the loop stay where they are, so the caller
// must not store rows of any of these replies.
bool keepIds(const std::vector<const ReplyReading*>& readings) {
    // One file is flushed alone; many (small replies stored together) are written plainly and
    // flushed with the file system in one call. Either way they are whole on disk before any
    // row that took these ids is committed; a file cut short by a kill reads as no ids, and so
    // do its rows, which were not written yet.
    const bool one = readings.size() == 1;
    for (const ReplyReading* reading : readings) {
        const Json ids{{"msgKey", reading->msgKey}, {"first", reading->firstId}, {"count", reading->scan.count}};
        const std::string text = ids.dump(-1, ' ', false, Json::error_handler_t::replace);
        NSErrorPtr error;
        if (!platform::writeFile(pathOf(reading->number, kIdsSuffix), text.data(), text.size(), one, &error)) {
            logJournalProblem(error ? error->description() : pathOf(reading->number, kIdsSuffix));
            return false;
        }
    }
    if (!one && !platform::syncFileSystem(folder())) {
        logJournalProblem(folder() + ": not flushed");
        return false;
    }
    // Flushing a file's contents does not by itself make its new name lasting; the folder has to
    // be flushed as well.
    if (!platform::syncFolder(folder())) {
        logJournalProblem(folder() + ": not flushed");
        return false;
    }
    return true;
}

bool keepIds(const ReplyReading& reading) { return keepIds(std::vector<const ReplyReading*>{&reading}); }

std::optional<std::vector<ReceivedChatMessage>> readBatch(const ReplyReading& reading, std::size_t index) {
    // Without ids the messages could not be numbered, so nothing is read.
    if (index >= reading.scan.batches.size() || reading.firstId <= 0) return std::nullopt;
    const auto& batch = reading.scan.batches[index];
    auto messages = ChatReplyReader::messages(pathOf(reading.number, kReplySuffix), batch);
    if (!messages) return std::nullopt;
    std::int64_t id = reading.firstId;
    // Ids run on across batches: with firstId 101 and batches of 50, 50 and 20, batch 2 starts at
    // 201. The same batch therefore gets the same ids in a later run.
    for (std::size_t i = 0; i < index; ++i) id += reading.scan.batches[i].count;
    for (auto& m : *messages) {
        // The conversation comes from the file's head, not from the batch.
        m.msgKey = reading.msgKey;
        m.senderId = reading.senderId;
        m.senderGender = reading.senderGender;
        m.messageId = id++;
    }
    return messages;
}

void removeReplies(const std::vector<std::uint64_t>& numbers) {
    if (numbers.empty()) return;
    auto files = NSFileManager::defaultManager();
    for (const std::uint64_t number : numbers) files->removeItemAtPath(pathOf(number, kReplySuffix));
    // Without this flush a power cut could bring the reply back without its ids. It would then be
    // given new ones, and rows already stored would go in a second time.
    platform::syncFolder(folder());
    for (const std::uint64_t number : numbers) files->removeItemAtPath(pathOf(number, kIdsSuffix));
    platform::syncFolder(folder());
}

void removeReply(std::uint64_t number) { removeReplies({number}); }

// The conversation is taken from the first message alone, so the messages must not be mixed. Their
// messageId values are not written; ids are taken later, as for a fetched reply. An empty list
// also returns 0.
std::uint64_t writeReply(const std::vector<ReceivedChatMessage>& messages) {
    if (messages.empty()) return 0;
    const auto& first = messages.front();
    ReplyFile file = newReply(first.msgKey, first.senderId, first.senderGender);
    Json list = Json::array();
    for (const auto& m : messages) list.push_back({{"message", m.message}, {"msg_type", m.msgType}, {"timestamp", m.timestamp}});
    // Shaped like a successful server reply, so that readReply and readBatch need no separate path
    // for it.
    const std::string body = Json{{"code", 0}, {"msg_list", std::move(list)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    platform::DurableFileWriter writer(file.path);
    if (!writer.append(file.head.data(), file.head.size()) || !writer.append(body.data(), body.size()) || !writer.finish()) {
        logJournalProblem(writer.error() ? writer.error()->description() : file.path);
        return 0;
    }
    return file.number;
}

void setReplyAside(std::uint64_t number) {
    platform::setAsideDamagedFile(pathOf(number, kReplySuffix), "chat journal");
    // The ids are of no use without a readable reply under that number.
    NSFileManager::defaultManager()->removeItemAtPath(pathOf(number, kIdsSuffix));
}

void keepLeftIds() {
    auto numbers = platform::Singleton<JournalNumbers>::shared();
    std::uint64_t ours = 0;
    {
        std::lock_guard lock(numbers->lock);
        // Copied out so that the lock is not held during the file work below.
        ours = numbers->first;
    }
    // A part no load of this process writes was cut off with the run that wrote it.
    for (const std::uint64_t number : journalNumbers(kPartSuffix))
        if (ours == 0 || number < ours) NSFileManager::defaultManager()->removeItemAtPath(pathOf(number, kPartSuffix));
    const std::vector<std::uint64_t> left = journalNumbers(kReplySuffix);
    for (const std::uint64_t number : journalNumbers(kIdsSuffix)) {
        // With a first number of 10, lone ids numbered 8 are removed, while those numbered 11
        // belong to this run and are left alone.
        if (!std::binary_search(left.begin(), left.end(), number)) {
            // Its reply went (all stored) and the run ended before the ids did.
            if (ours == 0 || number < ours) NSFileManager::defaultManager()->removeItemAtPath(pathOf(number, kIdsSuffix));
            continue;
        }
        auto ids = readIds(number);
        // The last id taken is first + count - 1: 101 with 50 messages gives 150. With a count of
        // 0 that would give 100, an id this reply never took, so such a file is skipped.
        if (ids && std::get<2>(*ids) > 0)
            CoreDataManager_Chat::keepReceivedMessageIds(std::get<0>(*ids),
                                                         std::get<1>(*ids) + static_cast<std::int64_t>(std::get<2>(*ids)) - 1);
    }
}

std::size_t replay(const std::shared_ptr<NSManagedObjectContext>& context) {
    std::size_t written = 0;
    for (const std::uint64_t number : journalNumbers()) {
        const std::string path = pathOf(number);
        auto data = platform::readFile(path);
        // A file that cannot be read at all is treated like one that does not parse.
        auto messages = data ? journalMessages(*data) : std::nullopt;
        if (!messages) {
            platform::setAsideDamagedFile(path, "chat journal");
            continue;
        }
        NSErrorPtr error;
        auto rows = CoreDataManager_Chat::missingReceivedRows(context, *messages);
        // When the store already has all the rows, no insert is made and the file simply goes.
        // That is the case after a run that ended between the insert and the removal below.
        if (rows && (rows->empty() || context->executeBatchInsert(kMessageInfoEntityName, *rows, &error))) {
            written += rows->size();
            NSFileManager::defaultManager()->removeItemAtPath(path);
            continue;
        }
        // The error is set only by a failed insert; if looking up the missing rows failed, the
        // path is logged.
        logJournalProblem(error ? error->description() : path);
        // Kept for the next opening; until then no other message takes these ids.
        CoreDataManager_Chat::keepReceivedMessageIds(*messages);
    }
    // Counts rows inserted by this call, not messages that were already stored.
    return written;
}

}  // namespace ChatReceivedJournal
