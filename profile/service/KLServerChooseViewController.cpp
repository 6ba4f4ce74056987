/*
 * Lists problem scenes as sections that fold open to show their questions, and opens the answer
 * screen for a chosen question. loadScenes fills dataArray_, and selectIndex_ names the one open
 * section; the row counts and header states are worked out from these two, so a change to either
 * must be followed by a reload of the table. The screen also manages the feedback draft in the
 * user defaults: viewDidLoad resets or restores it, back checks for it, and the alert's answer can
 * discard it.
 */
#include "profile/service/KLServerChooseViewController.h"

#include "core/api/HttpManager.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "profile/service/KLFeedBackShowListEntity.h"
#include "profile/service/KLServerChooseTableViewCell.h"
#include "profile/service/KLServiceCenterViewController.h"
#include "profile/service/KLserverChoseBtn.h"
#include "ratings/KLFeedBackViewController.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLServerChooseViewController) {}

namespace {
// Used for the table's own header and for each scene header. In the table header it leaves 15
// points above and below the 15-point prompt.
constexpr CGFloat kServerChooseHeaderHeight = 45;
constexpr CGFloat kServerChooseFooterHeight = 30;
}  // namespace

void KLServerChooseViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    selectIndex_ = kNoSceneOpen;
    setTitle("联系客服");
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("back", &KLServerChooseViewController::back));
    ZBNavigationController::setNavigationBarRightItemWithTitle(
        "在线客服", self<UIViewController>(), SEL("onlineService", &KLServerChooseViewController::onlineService));
    auto content = contentView();
    content->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    const CGFloat width = content->bounds().size.width;
    mainTableView_ = alloc<UITableView>();
    mainTableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    mainTableView_->setBackgroundColor(UIColor::clearColor());
    mainTableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, kServerChooseHeaderHeight));
    promptLabel_ = alloc<UILabel>();
    promptLabel_->initWithFrame(CGRectMake(15, 15, width - 30, 15));
    promptLabel_->setText("请选择问题发生的场景");
    promptLabel_->setFont(UIFont::systemFontOfSize(14));
    promptLabel_->setTextColor(KLPalette::rgb(102, 102, 102));
    header->addSubview(promptLabel_);
    mainTableView_->setTableHeaderView(header);
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, width, kServerChooseFooterHeight));
    mainTableView_->setTableFooterView(footer);
    // The cell class must be registered under this identifier before the table asks for a row,
    // because tableViewCellForRowAtIndexPath dequeues by it without creating cells itself.
    mainTableView_->registerClassForCellReuseIdentifier<KLServerChooseTableViewCell>(kQuestionCell);
    mainTableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    mainTableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(mainTableView_);
    loadScenes();
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The order matters: the old draft is removed first, then a kept text, if there is one,
    // becomes the new draft. Removing afterwards would delete the text just restored. The kept
    // copy is erased in the same step, so it is restored only once.
    defaults->removeObjectForKey(kDraftKey);
    if (auto kept = defaults->stringForKey(kKeptDraftKey)) {
        defaults->setObject(Value(*kept), kDraftKey);
        defaults->removeObjectForKey(kKeptDraftKey);
    }
    defaults->synchronize();
}

void KLServerChooseViewController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // A layout pass can come before viewDidLoad has made the table, hence the check. Later passes
    // keep the table as large as the content view.
    if (mainTableView_) mainTableView_->setFrame(contentView()->bounds());
}

void KLServerChooseViewController::loadScenes() {
    auto content = contentView();
    UIView_Loading::showLoading(content);
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    params.set("user_cid", Value(user ? user->cid : std::string()));
    std::weak_ptr<KLServerChooseViewController> weak = weakSelf<KLServerChooseViewController>();
    // The content view is held separately from the screen, so its loading view can be hidden
    // whenever the view still exists, even if the controller is already gone.
    std::weak_ptr<UIView> weakContent = content;
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        kSceneListPath, std::move(params), true, kSceneListCacheSeconds,
        [weak, weakContent](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            if (auto v = weakContent.lock()) UIView_Loading::hideLoading(v);
            auto me = weak.lock();
            if (!me) return;
            // A status with a non-zero code is a refusal: its message is shown and the scenes
            // already listed stay. A missing status counts as success.
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
                return;
            }
            // The list is emptied before the type check, so a reply of another type leaves no
            // scenes.
            me->dataArray_.clear();
            if (auto list = std::dynamic_pointer_cast<KLFeedBackShowListEntity>(model)) {
                for (const auto& scene : list->list) {
                    // Null scenes are dropped here because the table methods use the entries of
                    // dataArray_ without checking them.
                    if (scene) me->dataArray_.push_back(scene);
                }
            }
            // The old index could point to a different scene in the new list, so everything starts
            // closed.
            me->selectIndex_ = kNoSceneOpen;
            if (me->mainTableView_) me->mainTableView_->reloadData();
        },
        [weakContent](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            // After a failed request the scenes and the open section are left as they were; only
            // the error text is shown.
            if (auto v = weakContent.lock()) UIView_Loading::hideLoading(v);
            KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
        },
        HttpModelClass::of<KLFeedBackShowListEntity>());
}

// ---- Sections and rows ----

std::optional<NSInteger> KLServerChooseViewController::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(dataArray_.size());
}

NSInteger KLServerChooseViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    // Only the open scene has rows. With selectIndex_ at 2 and five questions there, section 2
    // answers 5 and the others 0. kNoSceneOpen (10000) matches no section of a list of ordinary
    // length, so all are closed.
    if (section != selectIndex_ || section < 0 || section >= static_cast<NSInteger>(dataArray_.size())) return 0;
    return static_cast<NSInteger>(dataArray_[static_cast<std::size_t>(section)]->qa_list.size());
}

// Measures the text at the width the cell's label will have, in the same 15-point size, and adds
// the insets above and below. In a 375-point table the text is measured at 345, and a 36-point
// height gives a 66-point row. A change to the cell's insets or font has to be made here too.
CGFloat KLServerChooseViewController::questionRowHeight(const std::string& question, CGFloat tableWidth) {
    return ApplicationUtils::CGSizeWithSize(CGSizeMake(tableWidth - 30, 0), question, 15).height + 30;
}

namespace {
// The one place where an index path is turned into a question. Negative or too large sections and
// rows give null, and a null entry in the list comes back as null too, so callers have to test the
// result.
std::shared_ptr<KLFeedBackQAEntity> questionAt(const std::vector<std::shared_ptr<KLFeedBackTypeEntity>>& scenes,
                                               const NSIndexPath& indexPath) {
    const auto section = static_cast<std::size_t>(indexPath.section());
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (indexPath.section() < 0 || section >= scenes.size() || indexPath.row() < 0 || row >= scenes[section]->qa_list.size()) {
        return nullptr;
    }
    return scenes[section]->qa_list[row];
}
}  // namespace

std::optional<CGFloat> KLServerChooseViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                      const NSIndexPath& indexPath) {
    auto qa = questionAt(dataArray_, indexPath);
    // Without a question the row is measured for an empty text, the same text the cell is given
    // below.
    return questionRowHeight(qa ? qa->question : std::string(), tableView->frame().size.width);
}

UITableViewCellRef KLServerChooseViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                 const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kQuestionCell, indexPath);
    auto qa = questionAt(dataArray_, indexPath);
    if (auto question = std::dynamic_pointer_cast<KLServerChooseTableViewCell>(cell)) {
        question->configCellWithQuestion(qa ? qa->question : std::string());
    }
    return cell;
}

std::optional<CGFloat> KLServerChooseViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return kServerChooseHeaderHeight;
}

std::optional<UIViewRef> KLServerChooseViewController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                      NSInteger section) {
    // Returns an optional that holds an empty view reference, not an empty optional.
    if (section < 0 || section >= static_cast<NSInteger>(dataArray_.size())) return UIViewRef();
    // A new header is made for each request, so its checked state is taken from selectIndex_ at
    // that moment. Reloading a section is therefore enough to refresh its header.
    auto header = alloc<KLserverChoseBtn>();
    header->initWithframeAndtitle(CGRectMake(0, 0, tableView->frame().size.width, kServerChooseHeaderHeight),
                                  "   " + dataArray_[static_cast<std::size_t>(section)]->name);
    // The tag carries the section to headerClicked, which subtracts the base again: section 3
    // becomes tag 103 and then 3.
    header->setTag(kHeaderTagBase + section);
    header->addTarget(self(), SEL("headerClicked:", &KLServerChooseViewController::headerClicked), UIControlEventTouchUpInside);
    header->setIsCheck(section == selectIndex_);
    return std::static_pointer_cast<UIView>(header);
}

void KLServerChooseViewController::headerClicked(const id& sender) {
    auto header = std::dynamic_pointer_cast<UIView>(sender);
    if (!header || !mainTableView_) return;
    const NSInteger section = header->tag() - kHeaderTagBase;
    // Tags that do not fit the current list are ignored, as reloading a section that does not
    // exist would be an error for the table.
    if (section < 0 || section >= static_cast<NSInteger>(dataArray_.size())) return;
    if (section == selectIndex_) {
        // A tap on the open scene closes it. The index changes before the reload because the table
        // asks for the row counts and headers again while reloading.
        selectIndex_ = kNoSceneOpen;
        mainTableView_->reloadSections({section}, UITableViewRowAnimationAutomatic);
        return;
    }
    const NSInteger previous = selectIndex_;
    selectIndex_ = section;
    std::vector<NSInteger> sections;
    // Both the scene that closes and the one that opens must be reloaded, since both row counts
    // change and a table requires untouched sections to keep theirs. With scene 1 open, a tap on 3
    // reloads 1 and 3. With none open, only the tapped one is listed, as 10000 is no real section.
    if (previous != kNoSceneOpen) sections.push_back(previous);
    sections.push_back(section);
    mainTableView_->reloadSections(sections, UITableViewRowAnimationAutomatic);
}

void KLServerChooseViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    auto qa = questionAt(dataArray_, indexPath);
    if (!qa) return;
    auto board = UIStoryboard::storyboardWithName(KLServiceCenterViewController::kStoryboardName, nullptr);
    // The answer screen comes from the storyboard. If the board is missing or the controller is of
    // another type, the tap has no effect.
    auto answer = board ? std::dynamic_pointer_cast<KLServiceCenterViewController>(
                              board->instantiateViewControllerWithIdentifier(KLServiceCenterViewController::kSceneIdentifier))
                        : nullptr;
    if (!answer) return;
    // Set before the push, so the question is in place by the time the answer screen appears.
    answer->setFeedBackEntity(qa);
    if (auto navigation = navigationController()) navigation->pushViewController(answer, true);
}

// ---- Leaving and the online service ----

void KLServerChooseViewController::showLeaveQuestion(const std::string& title, long tag, const std::shared_ptr<KLAlertDelegate>& delegate) {
    auto alert = alloc<KLAlertView>();
    alert->init();
    // The tag comes back with the alert, which lets the delegate tell this question from other
    // alerts it may receive.
    alert->setTag(tag);
    alert->setTitle(title);
    alert->setContent(std::string("您已经输入了反馈意见，确认不提交返回？"));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("直接返回"));
    alert->setAlertDelegate(delegate);
    alert->show();
}

void KLServerChooseViewController::back() {
    // The presence of the key decides, not the length of its text. With a draft the screen stays
    // until alertDissmissedBy gets the answer; without one it closes at once.
    if (NSUserDefaults::standardUserDefaults()->stringForKey(kDraftKey)) {
        showLeaveQuestion("请注意", kLeaveAlertTag, std::dynamic_pointer_cast<KLAlertDelegate>(self()));
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLServerChooseViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    // Only index 1, the confirming button of this alert, goes on. Any other answer keeps both the
    // draft and the screen.
    if (!alert || alert->tag() != kLeaveAlertTag || index != 1) return;
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Leaving on purpose discards the draft. The screen is then popped directly rather than
    // through back, so the question is not put again.
    defaults->removeObjectForKey(kDraftKey);
    defaults->synchronize();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KLServerChooseViewController::onlineService() {
    // If the address does not form a URL, nothing is opened.
    if (auto url = NSURL::URLWithString(KLFeedBackViewController::onlineServiceAddress())) platform::systemOpenURL(url);
}
