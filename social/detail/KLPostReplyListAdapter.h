#pragma once
// The pager of a post's replies ("/Post/getPostRepliesList", 10 a page, newest first): reload
// asks for page 1, loadNext for the page after the last one asked; a page is kept as received in
// currentPosts (only the last page), and paging ends when a page comes back empty or fails.
//
// One request at a time, except that a reload asked for while a next page is out abandons that
// page (its reply then changes nothing and calls nobody) and is sent at once; a reload asked for
// while a reload is out is dropped. loadNext while any page is out is dropped; without a next
// page it answers at once with no message.
//
// The handler gets nothing when a page arrived, else the text to show: the reply's "message"
// when it has one, else the error's description.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/api/NewestReply.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class KLPostReplyListAdapter : public NSObject {
public:
    using Handler = std::function<void(const std::optional<std::string>& message)>;
    static constexpr const char* kRepliesPath = "/Post/getPostRepliesList";

    void init();

    void reload(Handler handler);
    void loadNext(Handler handler);
    void request(Handler handler);
    void setFilterWithCallback(const ValueDictionary& filter, Handler handler);

    long postCount() const { return static_cast<long>(currentPosts_.size()); }
    std::optional<Json> postAtIndex(long index) const;

    bool hasNext() const { return hasNext_; }
    bool loading() const { return loading_ != Loading::None; }
    long currentPage() const { return currentPage_; }
    long pageSize() const { return pageSize_; }
    const std::vector<Json>& currentPosts() const { return currentPosts_; }
    const ValueDictionary& options() const { return options_; }
    const std::string& post_id() const { return postId_; }
    void setPost_id(std::string id) { postId_ = std::move(id); }
    long type() const { return type_; }
    void setType(long type) { type_ = type; }
    std::string emptyListTip() const { return "已经到底了"; }

private:
    enum class Loading { None, Reload, Next };

    long currentPage_ = 0;
    long pageSize_ = 10;
    bool hasNext_ = true;
    ValueDictionary options_;
    Loading loading_ = Loading::None;
    // Counts requests; a reply of an earlier one than the latest is abandoned.
    NewestReply replies_;
    std::vector<Json> currentPosts_;
    std::string postId_;
    long type_ = 0;
};
