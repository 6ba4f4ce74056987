/*
 * Takes a load's events in turn and puts the body, after its head, into a file, or keeps it in
 * memory while it stays within the limit set by holdShortBodies. Each event takes the same mutex
 * through event(), so a cancel falls between events. The first write or length error stays in
 * error_: later bytes are dropped and the finish reports it.
 */
#include "platform/foundation/net/FileLoadClient.h"

#include "platform/foundation/values/NSData.h"

namespace platform {

FileLoadClient::FileLoadClient(std::string path, std::string head, std::uint64_t maximumLength, Completion completion)
    : file_(std::move(path)), head_(std::move(head)), maximumLength_(maximumLength), completion_(std::move(completion)) {}

void FileLoadClient::holdShortBodies(std::size_t length, ShortBodyHandler handler) {
    heldLength_ = handler ? length : 0;
    shortBody_ = std::move(handler);
}

std::unique_lock<std::mutex> FileLoadClient::event() {
    std::unique_lock lock(mutex_);
    if (cancelled_) lock.unlock();
    return lock;
}

bool FileLoadClient::cancelUnlessEnded() {
    // Holding the lock, no event runs: an end that began has been told.
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
        cancelled_ = true;
        // Once the end began, the file is its business: a discard here could take away a finished
        // one.
        if (!ending_) {
            held_.clear();
            file_.discard();
        }
        completion_ = nullptr;
        shortBody_ = nullptr;
    }
    return !ending_;
}

bool FileLoadClient::started() {
    if (error_) return false;
    if (!headWritten_) {
        // Set before the append, so a failed head is not tried twice.
        headWritten_ = true;
        if (!file_.append(head_.data(), head_.size())) error_ = file_.error();
        head_.clear();
        head_.shrink_to_fit();
    }
    return !error_;
}

bool FileLoadClient::write(const std::uint8_t* bytes, std::size_t length) {
    if (!started()) return false;
    if (!held_.empty()) {
        // The body outgrew memory: what was held goes first.
        const bool written = file_.append(held_.data(), held_.size());
        held_.clear();
        held_.shrink_to_fit();
        if (!written) {
            error_ = file_.error();
            return false;
        }
    }
    if (length > 0 && !file_.append(bytes, length)) {
        error_ = file_.error();
        return false;
    }
    return true;
}

void FileLoadClient::loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) {
    auto lock = event();
    if (lock) response_ = response;
}

void FileLoadClient::loadDidReceiveData(const NSData& chunk) { loadDidReceiveBytes(chunk.bytes(), chunk.length()); }

void FileLoadClient::loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) {
    auto lock = event();
    if (!lock || error_ || length == 0) return;
    received_ += length;
    if (maximumLength_ > 0 && received_ > maximumLength_) {
        error_ = NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum);
        held_.clear();
        file_.discard();
        return;
    }
    // The total is compared, not the chunk. With a hold of 8192 and chunks of 4096, 4096 and 1,
    // the third makes 8193, and write() puts out the 8192 held bytes before it.
    if (received_ <= heldLength_) {
        held_.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    write(bytes, length);
}

void FileLoadClient::loadDidFinish() {
    auto lock = event();
    if (!lock) return;
    ending_ = true;
    if (!error_ && received_ <= heldLength_ && shortBody_) {
        const NSData body(held_.data(), held_.size());
        if (std::exchange(shortBody_, nullptr)(response_, body)) {
            held_.clear();
            completion_ = nullptr;
            return;
        }
    }
    // Writing no bytes still puts out the head and anything held, so an empty body leaves a file
    // too. False means error_ is already set.
    if (write(nullptr, 0) && !file_.finish()) error_ = file_.error();
    if (error_) file_.discard();
    end(!error_, error_);
}

void FileLoadClient::loadDidFail(const NSErrorPtr& error) {
    auto lock = event();
    if (!lock) return;
    ending_ = true;
    held_.clear();
    file_.discard();
    end(false, error);
}

// Runs with the mutex held, so the completion must not call cancelUnlessEnded on this client: the
// mutex is not recursive.
void FileLoadClient::end(bool whole, NSErrorPtr error) {
    if (auto completion = std::move(completion_)) completion(std::move(response_), whole, received_, std::move(error));
}

}  // namespace platform
