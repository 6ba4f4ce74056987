/*
 * Shows a prompt above a table of problem scenes fetched from the server. viewDidLoad builds the
 * table with the prompt as its header, makes the controller its data source and delegate, and then
 * starts loadScenes. A reply replaces dataArray_ and reloads the table, which reads its row count
 * and texts back from that array. The loading overlay goes up before the request and comes down in
 * whichever of the two callbacks runs.
 */
#include "profile/KLServerChooseViewController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/UserInfoEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "shell/session/GlobalObj.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLServerChooseViewController) {}

namespace {
constexpr const char* kServerChooseSceneCell = "scene_cell";
// The prompt's 15-point line with 15 points above and below it: 15 + 15 + 15 = 45.
constexpr CGFloat kServerChooseHeaderHeight = 45;
}  // namespace

void KLServerChooseViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("联系客服");
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    mainTableView_ = alloc<UITableView>();
    mainTableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    mainTableView_->setBackgroundColor(UIColor::clearColor());
    mainTableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, content->bounds().size.width, kServerChooseHeaderHeight));
    promptLabel_ = alloc<UILabel>();
    promptLabel_->initWithFrame(CGRectMake(15, 15, content->bounds().size.width - 30, 15));
    promptLabel_->setText("请选择问题发生的场景");
    promptLabel_->setFont(UIFont::systemFontOfSize(14));
    promptLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    header->addSubview(promptLabel_);
    mainTableView_->setTableHeaderView(header);
    // The data source and delegate interfaces are separate bases of this class, so a pointer to
    // UIViewController reaches them only through a dynamic cast.
    mainTableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    mainTableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(mainTableView_);
    loadScenes();
}

void KLServerChooseViewController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // The table is null until viewDidLoad has made it, hence the check; after that it follows the
    // content view, whose size at load need not be the final one.
    if (mainTableView_) mainTableView_->setFrame(contentView()->bounds());
}

void KLServerChooseViewController::loadScenes() {
    auto content = contentView();
    UIView_Loading::showLoading(content);
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    // Without a current user the field is still sent, as an empty string.
    params.set("user_cid", Value(user ? user->cid : std::string()));
    // The callbacks hold only weak references, so a pending request does not keep a closed screen
    // alive. The content view has its own reference because the overlay sits on it and is removed
    // whether or not the controller can still be locked.
    std::weak_ptr<KLServerChooseViewController> weak = weakSelf<KLServerChooseViewController>();
    std::weak_ptr<UIView> weakContent = content;
    KLPhpClient::request(
        kSceneListPath, params,
        [weak, weakContent](const NSErrorPtr&, const std::optional<Json>& reply) {
            // Removed before the early return below, so a reply without a body clears the overlay
            // too.
            if (auto v = weakContent.lock()) UIView_Loading::hideLoading(v);
            auto me = weak.lock();
            if (!me || !reply) return;
            // Cleared before the list is looked at: a reply without a "list" array leaves an empty
            // table, not the previous scenes.
            me->dataArray_.clear();
            if (const Json* list = platform::jsonMember(*reply, "list"); list && list->is_array()) {
                for (const Json& scene : *list) {
                    // Entries that are not objects are dropped, so a row number is an index into
                    // dataArray_ and not into the server's list.
                    if (scene.is_object()) me->dataArray_.push_back(scene);
                }
            }
            if (me->mainTableView_) me->mainTableView_->reloadData();
        },
        [weakContent](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (auto v = weakContent.lock()) UIView_Loading::hideLoading(v);
            KLPhpClient::showFailure(error, reply);
        });
}

NSInteger KLServerChooseViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataArray_.size());
}

UITableViewCellRef KLServerChooseViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                 const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kServerChooseSceneCell);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kServerChooseSceneCell);
        cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
        cell->textLabel()->setTextColor(KLPalette::textMain());
    }
    const auto row = static_cast<std::size_t>(indexPath.row());
    // Set on each call, as a reused cell still holds its former row's text. The three spaces
    // indent the name; a row beyond the array gets an empty text.
    cell->textLabel()->setText(row < dataArray_.size() ? "   " + platform::stringValue(dataArray_[row], "name").value_or("") : std::string());
    return cell;
}
