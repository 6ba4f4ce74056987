#pragma once
// Pasteboards: the general one, shared by the whole device for this run, and named ones,
// which live in the device area and so outlive the app (and a reinstall). Every write bumps
// changeCount. An item maps types (UTIs) to bytes; strings are UTF-8 under the plain-text
// type. A named pasteboard is written to disk at each change; a damaged file reads as empty.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"

inline constexpr const char* UIPasteboardNameGeneral = "com.apple.UIKit.pboard.general";
inline constexpr const char* kUTTypeUTF8PlainText = "public.utf8-plain-text";

class UIPasteboard : public NSObject {
public:
    using Item = std::map<std::string, NSData>;

    static std::shared_ptr<UIPasteboard> generalPasteboard();
    // The named pasteboard; when none exists, a new empty one if `create`, else nullptr. An
    // empty name gives nullptr.
    static std::shared_ptr<UIPasteboard> pasteboardWithName(const std::string& name, bool create);
    static std::shared_ptr<UIPasteboard> pasteboardWithUniqueName();
    // Forgets the named pasteboard and its stored copy.
    static void removePasteboardWithName(const std::string& name);

    const std::string& name() const { return name_; }
    long changeCount() const { return changeCount_; }
    // Named pasteboards always persist here; the flag is kept for callers that set it.
    bool isPersistent() const { return persistent_; }
    void setPersistent(bool persistent) { persistent_ = persistent; }

    // The first item's text (nullopt when it holds none).
    std::optional<std::string> string() const;
    // Replaces the contents by one text item.
    void setString(const std::string& text);
    // The texts of all items that hold one.
    std::vector<std::string> strings() const;
    void setStrings(const std::vector<std::string>& texts);

    const std::vector<Item>& items() const { return items_; }
    void setItems(const std::vector<Item>& items);
    long numberOfItems() const { return static_cast<long>(items_.size()); }
    // The types of the first item.
    std::vector<std::string> pasteboardTypes() const;
    std::optional<NSData> dataForPasteboardType(const std::string& type) const;
    // Replaces the contents by one item of that type.
    void setDataForPasteboardType(const NSData& data, const std::string& type);

private:
    friend struct PasteboardRegistry;
    void changed();
    void save() const;
    void load();
    std::string path() const;

    std::string name_;
    bool named_ = false;
    bool persistent_ = false;
    long changeCount_ = 0;
    std::vector<Item> items_;
};
