#pragma once
// What a share carries to the share screen and on to the chat app or the micro-blog: a title,
// a description, the address shared, an image by address or as data.

#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"

class SNSShareObject : public NSObject {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& des() const { return des_; }
    void setDes(std::string des) { des_ = std::move(des); }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::optional<std::string>& imgUrl() const { return imgUrl_; }
    void setImgUrl(std::optional<std::string> url) { imgUrl_ = std::move(url); }
    const std::optional<NSData>& imgData() const { return imgData_; }
    void setImgData(std::optional<NSData> data) { imgData_ = std::move(data); }

private:
    std::string title_;
    std::string des_;
    std::string url_;
    std::optional<std::string> imgUrl_;
    std::optional<NSData> imgData_;
};
