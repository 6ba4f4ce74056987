/*
 * Keeps decoded images in memory up to a byte limit and drops the least recently used ones first.
 * The list order_ holds the entries from oldest to newest use, index_ maps a key to its place in
 * that list, and total_ is the sum of the entries' costs. The three must change together under
 * mutex_; helpers ending in Locked expect the caller to hold it. Dropped entries are moved to a
 * local list declared before the lock, so their images are released after the mutex is unlocked.
 */
#include "platform/graphics/DecodedPictureBudget.h"

#include "platform/foundation/base/Singleton.h"
#include "platform/graphics/UIImage.h"

namespace platform {

std::shared_ptr<DecodedPictureBudget> DecodedPictureBudget::shared() { return Singleton<DecodedPictureBudget>::shared(); }

// Four bytes per pixel, so 100 x 50 costs 20000. The size is widened before multiplying to avoid
// int overflow.
std::size_t DecodedPictureBudget::costOf(const std::shared_ptr<UIImage>& image) {
    if (!image || !image->CGImage()) return 0;
    return static_cast<std::size_t>(image->CGImage()->width()) * image->CGImage()->height() * 4;
}

void DecodedPictureBudget::dropLocked(std::list<Entry>::iterator entry, std::list<Entry>& dropped) {
    total_ -= entry->cost;
    index_.erase(entry->key);
    // splice moves the node without copying it. The iterator stays valid but now belongs to
    // dropped, so a loop over order_ must fetch its successor first.
    dropped.splice(dropped.end(), order_, entry);
}

void DecodedPictureBudget::dropOverLimitLocked(std::list<Entry>& dropped) {
    while (total_ > limit_ && !order_.empty()) dropLocked(order_.begin(), dropped);
}

void DecodedPictureBudget::keep(const std::string& key, std::shared_ptr<UIImage> image) {
    const std::size_t cost = costOf(image);
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) dropLocked(found->second, dropped);
    // The old entry is already gone by now, so a null or oversized image acts as a removal.
    // Letting an oversized one in would push out the others and then itself.
    if (!image || cost > limit_) return;
    order_.push_back(Entry{key, std::move(image), cost});
    index_[key] = std::prev(order_.end());
    total_ += cost;
    dropOverLimitLocked(dropped);
}

std::shared_ptr<UIImage> DecodedPictureBudget::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Marks the entry as the most recently used. The iterator in index_ stays valid, so the index
    // needs no update.
    order_.splice(order_.end(), order_, found->second);
    return found->second->image;
}

void DecodedPictureBudget::remove(const std::string& key) {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) dropLocked(found->second, dropped);
}

void DecodedPictureBudget::removeKeysWithPrefix(const std::string& prefix) {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = order_.begin(); it != order_.end();) {
        auto next = std::next(it);
        // Keys shorter than the prefix do not match; an empty prefix matches every key.
        if (it->key.compare(0, prefix.size(), prefix) == 0) dropLocked(it, dropped);
        it = next;
    }
}

void DecodedPictureBudget::removeAll() {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(order_);
    index_.clear();
    total_ = 0;
}

std::size_t DecodedPictureBudget::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

void DecodedPictureBudget::setLimit(std::size_t limit) {
    std::list<Entry> dropped;
    std::lock_guard lock(mutex_);
    limit_ = limit;
    // Lowering the limit takes effect at once: with costs 40, 40 and 30, a new limit of 100 drops
    // the oldest and leaves 70.
    dropOverLimitLocked(dropped);
}

std::size_t DecodedPictureBudget::totalCost() const {
    std::lock_guard lock(mutex_);
    return total_;
}

// Oldest use first, which is the order of dropping. Unlike find, this does not change the order.
std::vector<std::string> DecodedPictureBudget::keysByAge() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& entry : order_) keys.push_back(entry.key);
    return keys;
}

}  // namespace platform
