#pragma once
// What a share carries to the share sheet and on to the chat app or the micro-blog: a title,
// a description, the address shared, an image by address or as data; and the message each
// channel's SDK takes, built from them.
//
// Setting the address asks the URL shortener (the environment's "ShortUrlHost", path
// "/create.php", form field "url") for a short form, used only in the micro-blog's text. The
// shortener is asked over https (plain http only for a loopback host, the simulator's), with
// the address stripped of the user's "cid" and "key_sign"; its "tinyurl" is taken only when
// it is an http or https URL. A failed or refused answer leaves the full address in use.
//
// The image at `imgUrl` is fetched only when a message needs it (no image data; a web page
// for the chat app, any share for the micro-blog), only over http or https, through the
// media loader (kImageMaximumLength bytes), off the main thread, and given up after
// kImageWaitSeconds: fetchImage calls back on the main queue once the bytes are in, or once
// nothing came, and the messages are built after it. Without a fetch (or when it brought
// nothing) a message is built as with no image.
//
// Empty texts and empty data count as absent. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"

class WXMediaMessage;
class WBMessageObject;
class NSURLSessionDataTask;

enum class SNSShareChannel { WechatSession, WechatTimeline, Weibo };

class SNSShareObject : public NSObject {
public:
    // Thumbnails of web-page shares above this are scaled by the byte ratio.
    static constexpr std::size_t kWechatThumbMaximumLength = 32000;
    // Image shares get a thumbnail when the image's longer side is above this (points).
    static constexpr double kWechatThumbSide = 150;
    // Micro-blog images from `imgUrl` above this are scaled by the byte ratio.
    static constexpr std::size_t kWeiboImageMaximumLength = 200000;
    // Bounds of the fetch of `imgUrl`.
    static constexpr std::uint64_t kImageMaximumLength = 5u * 1024 * 1024;
    static constexpr double kImageWaitSeconds = 15;

    ~SNSShareObject() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& des() const { return des_; }
    void setDes(std::string des) { des_ = std::move(des); }
    const std::string& url() const { return url_; }
    // Keeps the address and, when it is not empty, asks the shortener.
    void setUrl(std::string url);
    const std::optional<std::string>& imgUrl() const { return imgUrl_; }
    void setImgUrl(std::optional<std::string> url) { imgUrl_ = std::move(url); }
    const std::optional<NSData>& imgData() const { return imgData_; }
    void setImgData(std::optional<NSData> data) { imgData_ = std::move(data); }
    // The shortener's answer, once it came.
    const std::optional<std::string>& shortUrl() const { return shortUrl_; }

    // Whether the channel's message wants the image at `imgUrl` fetched.
    bool needsImageFetch(SNSShareChannel channel) const;
    // Fetches it (once; later calls wait for the same fetch or find it done), then calls back
    // on the main queue. A refused address (not http or https) fetches nothing.
    void fetchImage(std::function<void()> done);
    // What the fetch brought (nullopt: nothing, or no fetch yet).
    const std::optional<NSData>& fetchedImage() const { return fetched_; }

    // The chat app's message (the same for a chat and the timeline).
    std::shared_ptr<WXMediaMessage> wechatMessage() const;
    // The micro-blog's message.
    std::shared_ptr<WBMessageObject> weiboObject() const;

    // The shortener's endpoint for the environment: "<host>/create.php", https unless the
    // host is a loopback address.
    static std::string shortenerAddress();
    // The short URL an answer carries, when it carries one that may be used.
    static std::optional<std::string> shortUrlFromAnswer(const std::optional<NSData>& answer);

private:
    void finishFetch(std::optional<NSData> data);

    std::string title_;
    std::string des_;
    std::string url_;
    std::optional<std::string> imgUrl_;
    std::optional<NSData> imgData_;
    std::optional<std::string> shortUrl_;
    std::optional<NSData> fetched_;
    bool fetching_ = false;
    bool fetched_done_ = false;
    std::shared_ptr<NSURLSessionDataTask> fetchTask_;
    std::vector<std::function<void()>> fetchWaiters_;
    // Answers to an address set before the last one are dropped.
    unsigned shortenerGeneration_ = 0;
};
