#pragma once
// The paged data source of every post list: one page of 20 posts at a time, the post
// dictionaries of every page since the last reload in the order they came (each a shared,
// mutable JSON object: the card writes like counts back into it), whether another page may
// follow, and the list's one banner ad. The five subclasses change only the path, the filter,
// their keys, the banner's "ad_type" and the empty-list tip.
//
// A page: a copy of `options`, "page", "page_size" 20, the adapter's filter and keys, and
// "user_cid" while logged in. A reply with "code" 0 and a "list" (an empty array counts) is a
// success: its posts are appended and another page may follow exactly when it held one. Any
// other reply fails with the reply's "message", else the request error's description (nil when
// neither exists); the posts stay and the next `loadNext` asks again for the page that failed,
// so no posts are skipped. A reload empties the list at once.
//
// One page request at a time. A next page asked for while one is loading is dropped without a
// callback, and so is a reload while a reload loads. A reload while a next page loads abandons
// that page (its reply changes nothing and calls nobody) and is sent at once. `loadNext` past
// the end calls back at once with nil and sends nothing.
//
// Main thread only; KLPhpClient answers there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/NewestReply.h"
#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class SysAdEventEntity;

// A post as the list keeps it: the reply's dictionary, shared with the card that shows it.
using PostDictionary = std::shared_ptr<Json>;

class KLPostListAdapter : public NSObject {
public:
    using Callback = std::function<void(const std::optional<std::string>& message)>;
    using AdCallback = std::function<void(const std::shared_ptr<SysAdEventEntity>& ad)>;
    static constexpr std::int64_t kPageSize = 20;

    std::size_t postCount() const { return currentPosts_.size(); }
    // The post of a row, or nullptr for an index that is not below the count.
    PostDictionary postAtIndex(std::int64_t index) const;
    // The live list: the list screen removes a deleted post from it.
    std::vector<PostDictionary>& getPostsArray() { return currentPosts_; }
    bool hasNext() const { return hasNext_; }
    bool isLoading() const { return loading_; }
    std::int64_t currentPage() const { return currentPage_; }
    std::int64_t pageSize() const { return kPageSize; }
    const ValueDictionary& options() const { return options_; }
    std::int64_t type() const { return type_; }
    void setType(std::int64_t type) { type_ = type; }
    const std::shared_ptr<SysAdEventEntity>& sysAdEntity() const { return sysAdEntity_; }

    void reload(Callback callback);
    void loadNext(Callback callback);
    // Merges the options (their keys replace equal ones), then acts as reload.
    void setFilter(const ValueDictionary& options, Callback callback);
    // Sends the request of currentPage.
    void request(Callback callback);
    // Asks for the list's banner; the callback runs only when an ad arrived.
    void reloadAd(AdCallback callback);

    virtual std::string emptyListTip() const;

protected:
    // The path, filter and keys of the list.
    virtual std::string path() const { return "/Post/searchPosts"; }
    virtual void addListParameters(ValueDictionary& params) const { params.set("filter_by", "sameCity"); }
    // The banner's "ad_type", nullopt for a list without one.
    virtual std::optional<std::string> adType() const { return std::string("post_city"); }
    // Whether a banner reply must read code 0 (the nearby list's does not).
    virtual bool adNeedsCodeZero() const { return true; }

private:
    void start(bool reloading, Callback callback);
    void finish(const NSErrorPtr& error, const std::optional<Json>& reply, const Callback& callback);

    std::int64_t currentPage_ = 0;
    std::int64_t arrivedPage_ = 0;  // the last page whose reply arrived (0 after a reload starts)
    std::vector<PostDictionary> currentPosts_;
    bool hasNext_ = true;
    ValueDictionary options_;
    bool loading_ = false;
    bool reloading_ = false;
    NewestReply replies_;  // a reply of a request started before the newest is abandoned
    std::int64_t type_ = 0;
    std::shared_ptr<SysAdEventEntity> sysAdEntity_;
};

// Posts near the viewer.
class KLNearbyPostListAdapter : public KLPostListAdapter {
protected:
    void addListParameters(ValueDictionary& params) const override { params.set("filter_by", "nearby"); }
    std::optional<std::string> adType() const override { return std::string("post_nearby"); }
    bool adNeedsCodeZero() const override { return false; }
};

// Posts of one topic.
class KLTopicListAdapter : public KLPostListAdapter {
public:
    std::int32_t category_id() const { return category_id_; }
    void setCategory_id(std::int32_t id) { category_id_ = id; }

protected:
    void addListParameters(ValueDictionary& params) const override;

private:
    std::int32_t category_id_ = 0;
};

// Posts whose destination is near a given post's destination.
class KLRecommendListAdapter : public KLPostListAdapter {
public:
    const std::string& post_cid() const { return post_cid_; }
    void setPost_cid(const std::string& cid) { post_cid_ = cid; }
    const std::string& latitude() const { return latitude_; }
    void setLatitude(const std::string& value) { latitude_ = value; }
    const std::string& longitude() const { return longitude_; }
    void setLongitude(const std::string& value) { longitude_ = value; }

protected:
    void addListParameters(ValueDictionary& params) const override;
    std::optional<std::string> adType() const override { return std::string("post_nearby"); }

private:
    std::string post_cid_;
    std::string latitude_;
    std::string longitude_;
};

// The logged-in user's own posts.
class KLMyPostListAdapter : public KLPostListAdapter {
public:
    std::string emptyListTip() const override;

protected:
    std::string path() const override { return "/Post/getUserPosts"; }
    void addListParameters(ValueDictionary& params) const override;
    std::optional<std::string> adType() const override { return std::nullopt; }
};

// One user's posts.
class KLUserPostListAdapter : public KLPostListAdapter {
public:
    const std::string& post_user_cid() const { return post_user_cid_; }
    void setPost_user_cid(const std::string& cid) { post_user_cid_ = cid; }
    std::string emptyListTip() const override;

protected:
    std::string path() const override { return "/Post/getUserPosts"; }
    void addListParameters(ValueDictionary& params) const override { params.set("post_user_cid", post_user_cid_); }
    std::optional<std::string> adType() const override { return std::nullopt; }

private:
    std::string post_user_cid_;
};
