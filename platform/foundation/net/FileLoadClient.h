#pragma once
// A load's body written to a file as it arrives, on the transport's thread, so that a long
// reply is never held in memory: `head` first, then the body's bytes; when the load finishes
// the file is flushed and takes its name (DurableFileWriter: until then it is "<path>.part").
// A load that fails, or a body longer than `maximumLength`, or a write that fails leaves no
// file. The completion runs once, on the transport's thread: the response (if one came),
// whether the file is whole at `path`, the body's length (without the head), and the error
// otherwise.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/storage/DurableFile.h"

namespace platform {

class FileLoadClient : public URLLoadClient {
public:
    using Completion =
        std::function<void(NSHTTPURLResponsePtr response, bool whole, std::uint64_t length, NSErrorPtr error)>;
    FileLoadClient(std::string path, std::string head, std::uint64_t maximumLength, Completion completion);

    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) override;
    void loadDidReceiveData(const NSData& chunk) override;
    void loadDidFinish() override;
    void loadDidFail(const NSErrorPtr& error) override;

private:
    bool started();
    void end(bool whole, NSErrorPtr error);

    DurableFileWriter file_;
    std::string head_;
    bool headWritten_ = false;
    std::uint64_t maximumLength_;
    std::uint64_t received_ = 0;
    NSErrorPtr error_;
    NSHTTPURLResponsePtr response_;
    Completion completion_;
};

}  // namespace platform
