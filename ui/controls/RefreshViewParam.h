#pragma once
// The settings of the older refreshable list's pull-to-refresh header and load-more footer
// (CustomTableViewController): a plain record. A new record holds 0 and nothing in every
// field; the list fills in its defaults when it makes one.
//   style           0: a header with one line of hint text; 1: the hint and a second line with
//                   the time of the last refresh; 2: no header
//   moreStyle       0: a footer area 34 points high with its text at the top edge; otherwise
//                   50 points high with its text 15 points lower
//   timeKey         the user-defaults key under which a style-1 header keeps the text of its
//                   last refresh time
//   bgColor         the header's background; clear when none
//   indicatorStyle  the footer spinner's style, numbered as activity-indicator styles are

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/UIColor.h"

class RefreshViewParam : public NSObject {
public:
    void init() {}

    std::int32_t style() const { return style_; }
    void setStyle(std::int32_t style) { style_ = style; }
    std::int32_t moreStyle() const { return moreStyle_; }
    void setMoreStyle(std::int32_t moreStyle) { moreStyle_ = moreStyle; }
    const std::optional<std::string>& timeKey() const { return timeKey_; }
    void setTimeKey(std::optional<std::string> timeKey) { timeKey_ = std::move(timeKey); }
    const UIColorRef& bgColor() const { return bgColor_; }
    void setBgColor(UIColorRef color) { bgColor_ = std::move(color); }
    std::int64_t indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(std::int64_t style) { indicatorStyle_ = style; }

private:
    std::int32_t style_ = 0;
    std::int32_t moreStyle_ = 0;
    std::optional<std::string> timeKey_;
    UIColorRef bgColor_;
    std::int64_t indicatorStyle_ = 0;
};
