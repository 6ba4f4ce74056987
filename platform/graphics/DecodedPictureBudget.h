#pragma once
// One memory budget for the decoded pictures the app keeps for later. Every cache of pictures
// keeps its images here under its own keys, so their total never passes the limit however many
// caches there are: past it, the least recently used pictures go first, and a picture larger
// than the whole limit is not kept at all. A low-memory warning empties it (UIApplication
// does so). A picture that a view still shows lives on with the view; the budget decides only
// what is kept once nobody shows it. Thread-safe.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/base/NSObject.h"

class UIImage;

namespace platform {

class DecodedPictureBudget : public NSObject {
public:
    static constexpr std::size_t kDefaultLimit = 96ull * 1024 * 1024;

    static std::shared_ptr<DecodedPictureBudget> shared();
    explicit DecodedPictureBudget(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // The bytes a picture's pixels take.
    static std::size_t costOf(const std::shared_ptr<UIImage>& image);

    // Keeps the picture under the key as the most recently used (replacing what the key held).
    void keep(const std::string& key, std::shared_ptr<UIImage> image);
    // The picture kept under the key, which becomes the most recently used; nullptr if none.
    std::shared_ptr<UIImage> find(const std::string& key);
    void remove(const std::string& key);
    // Everything one cache kept (its keys share the prefix).
    void removeKeysWithPrefix(const std::string& prefix);
    void removeAll();

    std::size_t limit() const;
    void setLimit(std::size_t limit);
    std::size_t totalCost() const;
    // The keys, least recently used first.
    std::vector<std::string> keysByAge() const;

private:
    struct Entry {
        std::string key;
        std::shared_ptr<UIImage> image;
        std::size_t cost = 0;
    };
    // Under the lock: entries leave into `dropped`, to be released once the lock is let go (a
    // picture's last owner may be this cache).
    void dropLocked(std::list<Entry>::iterator entry, std::list<Entry>& dropped);
    void dropOverLimitLocked(std::list<Entry>& dropped);

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t total_ = 0;
    std::list<Entry> order_;  // least recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace platform
