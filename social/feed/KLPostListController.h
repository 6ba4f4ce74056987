#pragma once
// A feed as a refreshable column of post cards: pull to refresh, load more at the end, the
// banner above the first card (city and nearby feeds), the empty view with the adapter's tip,
// the floating publish button in its own 40-point window (while the screen shows and a user is
// logged in; it never keeps the key window) and the jump to the top on a status-bar touch.
// `type` 0 the city feed, 1 the nearby feed, 2 a topic's feed. The subclasses choose another
// adapter, title and height.
//
// While nobody is logged in the screen sends nothing and stays empty. A refresh ends the
// load-more state too. The detail's reports find their post by "post_cid" when they come: a
// post no longer listed (the list was refreshed meanwhile) changes nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "social/feed/KLPostListAdapter.h"
#include "social/feed/KLPostListCell.h"
#include "ui/screens/KLRefreshTableController.h"

class KLAdView;
class UIWindow;

class KLPostListController : public KLRefreshTableController, public KLPostListOwner {
public:
    static constexpr CGFloat kPublishButtonSide = 40;

    std::int64_t type() const { return type_; }
    void setType(std::int64_t type) { type_ = type; }
    bool isFromMyDynamic() const override { return isFromMyDynamic_; }
    void setIsFromMyDynamic(bool value) { isFromMyDynamic_ = value; }
    const std::shared_ptr<KLAdView>& adView() const { return adView_; }
    const UIViewRef& emptyView() const { return emptyView_; }
    // The floating publish button's window while it shows.
    const std::shared_ptr<UIWindow>& window() const { return window_; }

    // The adapter, made on first use (the city and nearby feeds ask for their banner then).
    virtual std::shared_ptr<KLPostListAdapter> dataAdapter();
    void requestAd();
    void startRefreshing() override;
    void startLoading() override;
    void reloadData();
    // The post of that id left (deleted in its detail): its section fades out.
    void updatePostAfterDelete(const std::string& postCid);
    void scrollToTop();
    virtual void addPost();
    void resignKeyWindow() override;
    void openTopicList(const std::string& title, std::int32_t categoryId) override;
    void openPostDetail(const PostDictionary& post, bool popKeyboard) override;
    // The cell showing the post of that id, when it is on screen.
    std::shared_ptr<KLPostListCell> cellForPost(const std::string& postCid);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // The list's grey tail (60 points, or more where the floating publish button reaches
    // further into the list) lets its last card scroll clear of the button.
    void viewDidLayoutSubviews() override;
    // Where the floating publish button shows on the screen.
    static CGRect publishButtonFrame();

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;

protected:
    // Whether the screen shows the floating publish button (while a user is logged in).
    virtual bool showsPublishButton() const { return true; }

    // The pushed lists' fixed content height (screen height − 65), set once when they load.
    bool pushedList_ = false;
    std::shared_ptr<KLPostListAdapter> adapter_;

private:
    // The section of the post of that id, or -1.
    NSInteger sectionOfPost(const std::string& postCid);
    void endRefresh();

    std::int64_t type_ = 0;
    bool isFromMyDynamic_ = false;
    std::shared_ptr<KLAdView> adView_;
    UIViewRef emptyView_;
    std::shared_ptr<UIWindow> window_;
    bool observingStatusBar_ = false;
};

// One topic's posts: "#title#", the publish screen with the topic preset.
class KLTopicListController : public KLPostListController {
public:
    const std::string& topicString() const { return topicString_; }
    void setTopicString(const std::string& title) { topicString_ = title; }
    std::int32_t category_id() const { return category_id_; }
    void setCategory_id(std::int32_t id) { category_id_ = id; }

    std::shared_ptr<KLPostListAdapter> dataAdapter() override;
    void addPost() override;
    void viewDidLoad() override;

private:
    std::string topicString_;
    std::int32_t category_id_ = 0;
};

// The logged-in user's posts: "我的动态".
class KLMyPostListController : public KLPostListController {
public:
    std::shared_ptr<KLPostListAdapter> dataAdapter() override;
    void viewDidLoad() override;
};

// One user's posts: "个人动态", no publish button.
class KLUsePostListController : public KLPostListController {
public:
    const std::string& post_user_cid() const { return post_user_cid_; }
    void setPost_user_cid(const std::string& cid) { post_user_cid_ = cid; }

    std::shared_ptr<KLPostListAdapter> dataAdapter() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    bool showsPublishButton() const override { return false; }

private:
    std::string post_user_cid_;
};
