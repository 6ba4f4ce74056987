#include "platform/foundation/net/FileLoadClient.h"

#include "platform/foundation/values/NSData.h"

namespace platform {

FileLoadClient::FileLoadClient(std::string path, std::string head, std::uint64_t maximumLength, Completion completion)
    : file_(std::move(path)), head_(std::move(head)), maximumLength_(maximumLength), completion_(std::move(completion)) {}

bool FileLoadClient::started() {
    if (error_) return false;
    if (!headWritten_) {
        headWritten_ = true;
        if (!file_.append(head_.data(), head_.size())) error_ = file_.error();
        head_.clear();
        head_.shrink_to_fit();
    }
    return !error_;
}

void FileLoadClient::loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) { response_ = response; }

void FileLoadClient::loadDidReceiveData(const NSData& chunk) {
    if (!started() || chunk.length() == 0) return;
    received_ += chunk.length();
    if (maximumLength_ > 0 && received_ > maximumLength_) {
        error_ = NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum);
        file_.discard();
        return;
    }
    if (!file_.append(chunk.bytes(), chunk.length())) error_ = file_.error();
}

void FileLoadClient::loadDidFinish() {
    if (started() && !file_.finish()) error_ = file_.error();
    if (error_) file_.discard();
    end(!error_, error_);
}

void FileLoadClient::loadDidFail(const NSErrorPtr& error) {
    file_.discard();
    end(false, error);
}

void FileLoadClient::end(bool whole, NSErrorPtr error) {
    if (auto completion = std::move(completion_)) completion(std::move(response_), whole, received_, std::move(error));
}

}  // namespace platform
