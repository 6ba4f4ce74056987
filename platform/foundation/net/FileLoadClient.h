#pragma once
// A load's body written to a file as it arrives, on the transport's thread, so that a long
// reply is never held in memory: `head` first, then the body's bytes; when the load finishes
// the file is flushed and takes its name (DurableFileWriter: until then it is "<path>.part").
// A load that fails, or a body longer than `maximumLength`, or a write that fails leaves no
// file; a folder that cannot be flushed after the rename is no failure (the file is whole and
// stays: DurableFileWriter::finish). The completion runs once, on the transport's thread: the
// response (if one came), whether the file is whole at `path`, the body's length (without the
// head), and the error otherwise.
//
// With holdShortBodies, a body that ends within a few bytes is held in memory and no file is
// begun for it until its handler has looked at it: a reply that brings nothing costs no write.
//
// A cancelled load may still end: the transport's event that is running when it is cancelled
// finishes. cancelUnlessEnded tells its owner which way it went, so that what waits for the
// end waits exactly as long as an end can come.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/storage/DurableFile.h"

namespace platform {

class FileLoadClient : public URLLoadClient {
public:
    using Completion =
        std::function<void(NSHTTPURLResponsePtr response, bool whole, std::uint64_t length, NSErrorPtr error)>;
    FileLoadClient(std::string path, std::string head, std::uint64_t maximumLength, Completion completion);

    // A body of at most `length` bytes stays in memory. When the load finishes with such a body,
    // `handler` (the transport's thread) is given it: true when it took the body itself (no file
    // is written, the completion does not run); false writes it to the file as a longer body is
    // written, and the completion runs as ever. Set before the load starts.
    using ShortBodyHandler = std::function<bool(const NSHTTPURLResponsePtr& response, const NSData& body)>;
    void holdShortBodies(std::size_t length, ShortBodyHandler handler);

    // After the load was cancelled (any thread; waits for an event under way): true when its end
    // had not begun and never will (no completion, no short-body handler; the part goes), false
    // when it began: its completion or short-body handler has run. Later events are ignored.
    bool cancelUnlessEnded();

    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) override;
    void loadDidReceiveData(const NSData& chunk) override;
    void loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) override;
    void loadDidFinish() override;
    void loadDidFail(const NSErrorPtr& error) override;

private:
    // Holds the client for one event; false once it was cancelled.
    std::unique_lock<std::mutex> event();
    bool started();
    bool write(const std::uint8_t* bytes, std::size_t length);
    void end(bool whole, NSErrorPtr error);

    DurableFileWriter file_;
    std::string head_;
    bool headWritten_ = false;
    std::uint64_t maximumLength_;
    std::uint64_t received_ = 0;
    std::size_t heldLength_ = 0;  // bodies up to this many bytes wait in held_
    std::string held_;
    ShortBodyHandler shortBody_;
    NSErrorPtr error_;
    NSHTTPURLResponsePtr response_;
    Completion completion_;
    std::mutex mutex_;  // one event at a time, and a cancel between them
    bool cancelled_ = false;
    bool ending_ = false;
};

}  // namespace platform
