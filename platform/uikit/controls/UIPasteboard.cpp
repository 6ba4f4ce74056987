/*
 * Holds items of typed bytes in memory and mirrors each named pasteboard to a JSON file of its
 * own. A shared registry returns the same object for the same name during a run, and falls back to
 * the file when the name is not registered yet. Changes of content go through setItems, which
 * replaces everything, and then changed, which raises the count and saves. The registry mutex
 * covers lookup and creation, not the contents of a pasteboard.
 */
#include "platform/uikit/controls/UIPasteboard.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/storage/Sandbox.h"
#include "platform/foundation/text/Base64.h"

KELO_CLASS(UIPasteboard) {}

// The pasteboards handed out in this run (a new run reads named ones back from disk).
struct PasteboardRegistry : NSObject {
    std::mutex mutex;
    std::shared_ptr<UIPasteboard> general;
    std::map<std::string, std::shared_ptr<UIPasteboard>> named;
    // Starts at 0 in each run, which is why pasteboardWithUniqueName also checks the disk.
    long uniqueCounter = 0;
};

namespace {

std::shared_ptr<PasteboardRegistry> pasteboardRegistry() { return platform::Singleton<PasteboardRegistry>::shared(); }

// Names become file names through hex, so any name is safe on disk.
std::string fileNameFor(const std::string& name) {
    std::string out;
    // Two hex digits and the terminating null.
    char buf[3];
    // The bytes must be unsigned: where char is signed, 0xe5 would widen to ffffffe5 and be cut to
    // "ff". As it is, "../" becomes "2e2e2f", with no separator left.
    for (unsigned char c : name) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out + ".json";
}

std::string folder() { return platform::deviceAreaDirectory("pasteboards"); }

}  // namespace

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboard() {
    auto r = pasteboardRegistry();
    std::lock_guard lock(r->mutex);
    if (!r->general) {
        // named_ stays false here, so save returns at once and the general pasteboard gets no
        // file.
        r->general = alloc<UIPasteboard>();
        r->general->name_ = UIPasteboardNameGeneral;
    }
    return r->general;
}

std::shared_ptr<UIPasteboard> UIPasteboard::pasteboardWithName(const std::string& name, bool create) {
    if (name.empty()) return nullptr;
    // Has to come before the lock below, because generalPasteboard takes the same mutex, which is
    // not recursive.
    if (name == UIPasteboardNameGeneral) return generalPasteboard();
    auto r = pasteboardRegistry();
    std::lock_guard lock(r->mutex);
    if (auto it = r->named.find(name); it != r->named.end()) return it->second;
    auto board = alloc<UIPasteboard>();
    board->name_ = name;
    board->named_ = true;
    // path() is built from name_, so the name must be set by now. Likewise save does nothing until
    // named_ is true.
    const bool stored = std::filesystem::exists(board->path());
    if (!stored && !create) return nullptr;
    if (stored) {
        board->load();
    } else {
        // Storing the empty pasteboard right away lets a later run find it with `create` false,
        // even if nothing was ever written to it.
        board->save();
    }
    r->named[name] = board;
    return board;
}

std::shared_ptr<UIPasteboard> UIPasteboard::pasteboardWithUniqueName() {
    long n;
    {
        auto r = pasteboardRegistry();
        std::lock_guard lock(r->mutex);
        n = ++r->uniqueCounter;
    }
    std::string name;
    // Skips names stored by earlier runs: if the counter gives 1 and the file for "pasteboard-1"
    // exists, "pasteboard-2" is tried next.
    do {
        name = "pasteboard-" + std::to_string(n++);
    } while (std::filesystem::exists(folder() + "/" + fileNameFor(name)));
    return pasteboardWithName(name, true);
}

void UIPasteboard::removePasteboardWithName(const std::string& name) {
    auto r = pasteboardRegistry();
    {
        std::lock_guard lock(r->mutex);
        r->named.erase(name);
    }
    // With an error code, removing a file that does not exist is no exception.
    std::error_code ec;
    std::filesystem::remove(folder() + "/" + fileNameFor(name), ec);
}

std::string UIPasteboard::path() const { return folder() + "/" + fileNameFor(name_); }

void UIPasteboard::save() const {
    if (!named_) return;
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : items_) {
        nlohmann::json entry = nlohmann::json::object();
        // JSON strings must be valid UTF-8, which arbitrary bytes are not, so the data goes in as
        // base64: bytes 01 02 become "AQI=". The type is the key and is stored as it is.
        for (const auto& [type, data] : item) entry[type] = platform::base64Encode(data);
        items.push_back(std::move(entry));
    }
    const nlohmann::json doc = {{"changeCount", changeCount_}, {"items", std::move(items)}};
    platform::writeFile(path(), NSData::fromString(doc.dump()), true);
}

// Appends to items_, so it is meant for a freshly made pasteboard. Whatever can't be read leaves
// the initial empty state in place.
void UIPasteboard::load() {
    auto bytes = platform::readFile(path());
    if (!bytes) return;
    // With exceptions off, a syntax error gives a discarded value, which fails the is_object
    // check.
    const auto doc = nlohmann::json::parse(bytes->string(), nullptr, false);
    if (!doc.is_object()) return;
    // Read apart from the items, so the count carries on from the earlier run even when the items
    // are unusable.
    if (auto it = doc.find("changeCount"); it != doc.end() && it->is_number_integer()) {
        changeCount_ = it->get<long>();
    }
    auto it = doc.find("items");
    if (it == doc.end() || !it->is_array()) return;
    for (const auto& entry : *it) {
        if (!entry.is_object()) continue;
        Item item;
        for (const auto& [type, value] : entry.items()) {
            // One bad value costs only its own type; the rest of the item is kept.
            if (!value.is_string()) continue;
            if (auto data = platform::base64Decode(value.get<std::string>())) item[type] = *data;
        }
        items_.push_back(std::move(item));
    }
}

void UIPasteboard::changed() {
    // Raised before saving, so the file holds the new count.
    ++changeCount_;
    save();
}

std::optional<std::string> UIPasteboard::string() const {
    if (items_.empty()) return std::nullopt;
    // Only the first item is asked. Text in a later item shows up in strings() but not here.
    auto it = items_.front().find(kUTTypeUTF8PlainText);
    if (it == items_.front().end()) return std::nullopt;
    return it->second.string();
}

void UIPasteboard::setString(const std::string& text) { setStrings({text}); }

std::vector<std::string> UIPasteboard::strings() const {
    std::vector<std::string> out;
    for (const auto& item : items_) {
        if (auto it = item.find(kUTTypeUTF8PlainText); it != item.end()) out.push_back(it->second.string());
    }
    return out;
}

// However many texts are given, this is one change. An empty list clears the pasteboard and still
// counts.
void UIPasteboard::setStrings(const std::vector<std::string>& texts) {
    std::vector<Item> items;
    for (const auto& t : texts) items.push_back({{kUTTypeUTF8PlainText, NSData::fromString(t)}});
    setItems(items);
}

void UIPasteboard::setItems(const std::vector<Item>& items) {
    items_ = items;
    changed();
}

std::vector<std::string> UIPasteboard::pasteboardTypes() const {
    std::vector<std::string> out;
    if (!items_.empty()) {
        // The item is a map, so the types come out sorted by name, not in the order they were set.
        for (const auto& [type, data] : items_.front()) out.push_back(type);
    }
    return out;
}

std::optional<NSData> UIPasteboard::dataForPasteboardType(const std::string& type) const {
    if (items_.empty()) return std::nullopt;
    auto it = items_.front().find(type);
    if (it == items_.front().end()) return std::nullopt;
    return it->second;
}

void UIPasteboard::setDataForPasteboardType(const NSData& data, const std::string& type) {
    setItems({{{type, data}}});
}
