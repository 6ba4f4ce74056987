#pragma once
// The notice record of the broadcast and activity lists ("sysbMessages" items), and its
// layout object, which computes every frame of the notice's cell and the row height from the
// record and the screen width before any cell exists.
//
// A notice with a non-empty image_url is an image notice (a card: picture, a dark title band
// over it when there is a title, the text below); any other is a text notice (a round icon
// and a bubble with the text, and a "查看详情" row under a line when there is a url).
// Taking a record writes its create_time's display text back into it ("HH:mm" today, "M月d日"
// this year, "yyyy年M月d日" before; empty for 11 characters or fewer).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/NSParagraphStyle.h"

class SysBMsgEntity : public JSONModel {
public:
    std::int64_t _id = 0;
    std::int64_t msg_type = 0;
    std::string title;
    std::string text;
    std::string url;
    std::string image_url;
    std::string media_info;
    std::string create_time;
    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(SysBMsgEntity)

    bool isImageNotice() const { return !image_url.empty(); }
};
using SysBMsgEntityRef = std::shared_ptr<SysBMsgEntity>;

class SysBMsgFrame : public NSObject {
public:
    const SysBMsgEntityRef& sysBMsg() const { return sysBMsg_; }
    void setSysBMsg(const SysBMsgEntityRef& message);

    CGFloat headerViewHeight() const { return headerViewHeight_; }
    const CGRect& headTimeLabFrame() const { return headTimeLabFrame_; }
    const CGRect& bgViewFrame() const { return bgViewFrame_; }
    const CGRect& imageFrame() const { return imageFrame_; }
    const CGRect& titleBgViewFrame() const { return titleBgViewFrame_; }
    const CGRect& titleFrame() const { return titleFrame_; }
    const CGRect& textFrame() const { return textFrame_; }
    const CGRect& cellFrame() const { return cellFrame_; }
    const CGRect& iconFrame() const { return iconFrame_; }
    const CGRect& lineFrame() const { return lineFrame_; }
    const CGRect& detailBtnFrame() const { return detailBtnFrame_; }

private:
    SysBMsgEntityRef sysBMsg_;
    CGFloat headerViewHeight_ = 0;
    CGRect headTimeLabFrame_ = CGRectZero;
    CGRect bgViewFrame_ = CGRectZero;
    CGRect imageFrame_ = CGRectZero;
    CGRect titleBgViewFrame_ = CGRectZero;
    CGRect titleFrame_ = CGRectZero;
    CGRect textFrame_ = CGRectZero;
    CGRect cellFrame_ = CGRectZero;
    CGRect iconFrame_ = CGRectZero;
    CGRect lineFrame_ = CGRectZero;
    CGRect detailBtnFrame_ = CGRectZero;
};
using SysBMsgFrameRef = std::shared_ptr<SysBMsgFrame>;

namespace SysBMsgLayout {
// The bounding size of the text in the system font of the size, at most `width` wide.
CGSize textSize(const std::string& text, CGFloat fontSize, CGFloat width, NSLineBreakMode mode);
}  // namespace SysBMsgLayout
