#pragma once
// The tourism scene list "周边游": a banner carousel as the table's head while there are banners,
// a section head with "搜索其他景点", the row "热门景点" and the scenes three to a row, 21 a page.
// A pull-down asks page 1 and the banners again; a pull-up the next page while the list holds
// fewer scenes than the server's "total_count".
//
// Scene replies: every request carries its page and only the reply to the newest request is
// applied (a load-more overtaken by a refresh, or an older refresh, is dropped); page 1
// replaces the list, a later page is appended only when it is the page after the last one
// applied. A failure shows the reply's message (else the error's), switches load-more off and
// keeps the list. A reply's non-empty "message" is toasted. With no scenes the footer shows
// "暂时还没发现任何景点哦".
//
// Banners ("zby_banner"): a list equal to the held one (same pretty JSON) changes nothing, so the
// carousel keeps turning; an empty list takes the head away; failures are silent. A banner's
// link opens only through the server-link rules.
//
// A tapped scene, or a place found by the search (a scene with id 0; the search page leaves
// the stack), opens on the root navigation stack above this screen: the tourism booking host
// (type 21) for a passenger, the tourism route form for a driver (role 2). The role is set by
// the maker before the view loads (passenger when nobody sets it).

#include <cstdint>
#include <memory>
#include <optional>

#include "booking/KLSceneInfosCell.h"
#include "core/api/NewestReply.h"
#include "map/KLDetailAdressController.h"
#include "platform/foundation/values/Value.h"
#include "ui/controls/KLCarouselView.h"
#include "ui/screens/KLRefreshTableController.h"

class KLBookOrderWatermarkView;
class KLLocation;
class SceneEntity;

class KLSceneTableController : public KLRefreshTableController,
                               public KLCarouselDatasource,
                               public KLCarouselDelegate,
                               public KLSceneInfosCellDelegate,
                               public KLDetailAdressControllerDelegate {
public:
    static constexpr std::int64_t kPageSize = 21;
    static constexpr CGFloat kSectionHeaderHeight = 50;
    static constexpr CGFloat kHotLabelRowHeight = 30;
    static constexpr const char* kSceneCellIdentifier = "KLSceneInfosCell";
    static constexpr const char* kHotLabelCellIdentifier = "hotCitiesLabelCell";

    std::int64_t role() const { return role_; }
    void setRole(std::int64_t role) { role_ = role; }
    std::int32_t page() const { return page_; }
    const ValueArray& scenes() const { return scenes_; }
    const std::optional<ValueArray>& banners() const { return banners_; }
    const std::shared_ptr<KLCarouselView>& carousel() const { return carousel_; }
    const std::shared_ptr<KLBookOrderWatermarkView>& emptyView() const { return emptyView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void startRefreshing() override;
    void startLoading() override;
    void reloadSceneInfosList();
    void reloadEventList();
    void addWaterMark();
    void clickSearchOtherSceneBtn();
    static std::shared_ptr<SceneEntity> location2SceneEntity(const std::shared_ptr<KLLocation>& location);

    long numberOfPage(const std::shared_ptr<KLCarouselView>& carousel) override;
    std::string imageOfCarouselAtIndex(const std::shared_ptr<KLCarouselView>& carousel, long index) override;
    void caroselDidSelect(const std::shared_ptr<KLCarouselView>& carousel, long index) override;
    void clickSceneInfoView(const std::shared_ptr<SceneEntity>& scene) override;
    void detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page,
                                         const KLLocationRef& address) override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;

private:
    void sceneReplyArrived(NewestReply::Ticket serial, std::int32_t page, const std::optional<Json>& reply);
    void sceneRequestFailed(NewestReply::Ticket serial, std::int32_t page, const std::optional<std::string>& message);
    void endBusyStates(std::int32_t page);

    std::int64_t role_ = 1;
    std::int32_t page_ = 1;
    std::int32_t appliedPage_ = 0;  // the last page whose reply was applied
    NewestReply sceneReplies_;
    bool droppedLoad_ = false;  // a load-more request was overtaken
    std::shared_ptr<KLCarouselView> carousel_;
    std::optional<ValueArray> banners_;
    ValueArray scenes_;
    std::shared_ptr<KLSceneInfosCell> prototypeCell_;
    std::shared_ptr<KLBookOrderWatermarkView> emptyView_;
    UIViewRef sectionHeader_;
};
