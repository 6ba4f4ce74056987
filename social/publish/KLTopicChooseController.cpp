/*
 * Fetches the post topics and shows them as a list in which one can be picked. Loading the view
 * builds the table and then starts the request, whose reply fills dataSource_, the vector that the
 * row count, the cells and the tap handler all index. The mark on a row comes from comparing its
 * topic's id with selectedID_ while the cell is filled, so a changed id needs a reload to show. A
 * tap only reports the topic to the delegate and leaves selectedID_ as it was.
 */
#include "social/publish/KLTopicChooseController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/feed/CategoryEntity.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"

KELO_CLASS(KLTopicChooseController) {
    cls.property("selectedID", &Self::selectedID, &Self::setSelectedID);
}
KELO_CLASS(KLTopicChooseCell) {}

namespace {
constexpr const char* kTopicChooserPath = "/Post/getPostCategories";
}  // namespace

// The accessory is set for both states, so a reused cell that was checked loses its mark when it
// is filled for another topic.
void KLTopicChooseCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    setAccessoryType(selected ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
}

void KLTopicChooseController::setSelectedID(std::int64_t id) {
    selectedID_ = id;
    // Before viewDidLoad there is no table; the id is then just stored and read when the first
    // rows are filled.
    if (tableView_) tableView_->reloadData();
}

void KLTopicChooseController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("选择结伴主题");
    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(content->backgroundColor());
    tableView_->setSeparatorColor(KLPalette::separator());
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 10));
    header->setBackgroundColor(content->backgroundColor());
    tableView_->setTableHeaderView(header);
    // A footer of zero size keeps a plain table from drawing separators for empty rows below the
    // last topic.
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectZero);
    tableView_->setTableFooterView(footer);
    tableView_->registerClassForCellReuseIdentifier<KLTopicChooseCell>(kCellIdentifier);
    tableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self()));
    tableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self()));
    content->addSubview(tableView_);
    // Comes last because the request reloads tableView_ and lays the loading view over the content
    // view.
    requestTopics();
}

void KLTopicChooseController::requestTopics() {
    dataSource_.clear();
    // The reload follows the clearing at once, so the table never counts rows that dataSource_ no
    // longer has.
    tableView_->reloadData();
    UIView_Loading::showLoading(contentView());
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    std::weak_ptr<KLTopicChooseController> weak = self<KLTopicChooseController>();
    KLPhpClient::request(
        kTopicChooserPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            if (!me) return;
            // Hidden before the reply is judged, so that a refused or malformed reply does not
            // leave the loading view up.
            UIView_Loading::hideLoading(me->contentView());
            // A reply without a code falls back to -1 and so counts as refused; only the number 0
            // passes.
            if (!reply || !reply->is_object() || reply->value("code", Json(-1)) != Json(0)) return;
            const auto list = reply->find("list");
            if (list == reply->end() || !list->is_array()) return;
            for (const auto& item : *list) {
                // An item that is no topic is left out rather than shown as an empty row.
                if (auto topic = CategoryEntity::fromDictionary(item)) me->dataSource_.push_back(topic);
            }
            me->tableView_->reloadData();
        },
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            if (auto me = weak.lock()) UIView_Loading::hideLoading(me->contentView());
        });
}

NSInteger KLTopicChooseController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataSource_.size());
}

UITableViewCellRef KLTopicChooseController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                           const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (!cell || row >= dataSource_.size()) return cell;
    const auto& topic = dataSource_[row];
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setTintColor(KLPalette::accent());
    auto label = cell->textLabel();
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText("# " + topic->title + " #");
    const bool chosen = topic->_id == selectedID_;
    label->setTextColor(chosen ? KLPalette::accent() : KLPalette::textMain());
    if (chosen) {
        // The table is told as well as the cell, so that its own record of the selected row agrees
        // with the mark.
        tableView->selectRowAtIndexPath(indexPath, false, UITableViewScrollPositionNone);
        cell->setSelected(true, false);
    } else {
        cell->setSelected(false, false);
    }
    return cell;
}

void KLTopicChooseController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= dataSource_.size()) return;
    if (auto receiver = delegate()) receiver->topicChoosen(dataSource_[row]);
}
