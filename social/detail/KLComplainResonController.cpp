/*
 * Builds a single-choice form whose whole state is selectedIndex_, an index into reasonList_. A
 * reason is a section with one row, so the tapped section number serves the cells, the check marks
 * and the request alike. A tap moves the mark and enables the submit item; requestComplainPost
 * checks the index again and sends the text, and an accepted report leads to showThanks, after
 * which the form is gone. The post and the reasons should be set before the view loads, because
 * their setters do not reload the table.
 */
#include "social/detail/KLComplainResonController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ratings/KLComplainReasonCell.h"
#include "social/feed/PostEntity.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLComplainResonController) {}

namespace {
constexpr const char* kComplainPostPath = "/Post/complainPost";
constexpr CGFloat kComplainRowHeight = 45;
}  // namespace

void KLComplainResonController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("back", &KLComplainResonController::back));
    setTitle("匿名举报");
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());

    auto submit = alloc<KLBarButtonItem>();
    submit->initWithTitle("提交", KLBarButtonItem::kFilledStyle, self(),
                          SEL("requestComplainPost", &KLComplainResonController::requestComplainPost));
    // Stays off until a row is tapped; from then on the item remains enabled until showThanks
    // removes it.
    submit->setEnable(false);
    setRightItem(submit);

    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    // A zero-sized footer stops a plain table from drawing separator lines for empty rows below
    // the last reason.
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectZero);
    footer->setBackgroundColor(UIColor::clearColor());
    tableView_->setTableFooterView(footer);
    const CGFloat width = content->bounds().size.width;
    auto header = alloc<UIView>();
    // The prompt is 15 high with 15 above and 15 below it, which makes up the header's 45.
    header->initWithFrame(CGRectMake(0, 0, width, 45));
    auto prompt = alloc<UILabel>();
    prompt->initWithFrame(CGRectMake(15, 15, width - 30, 15));
    prompt->setText("请选择举报该结伴动态的理由");
    prompt->setFont(UIFont::systemFontOfSize(14));
    prompt->setTextColor(KLPalette::textSecondary());
    header->addSubview(prompt);
    tableView_->setTableHeaderView(header);
    tableView_->registerNibForCellReuseIdentifier(KLComplainReasonCell::kNibName, KLComplainReasonCell::kNibName);
    tableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self()));
    tableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self()));
    content->addSubview(tableView_);
}

void KLComplainResonController::back() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::optional<NSInteger> KLComplainResonController::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(reasonList_.size());
}

NSInteger KLComplainResonController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

std::optional<CGFloat> KLComplainResonController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kComplainRowHeight;
}

UITableViewCellRef KLComplainResonController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                             const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLComplainReasonCell>(
        tableView->dequeueReusableCellWithIdentifier(KLComplainReasonCell::kNibName, indexPath));
    const auto section = static_cast<std::size_t>(indexPath.section());
    if (!cell) return tableView->dequeueReusableCellWithIdentifier(KLComplainReasonCell::kNibName, indexPath);
    // setReasonList can shorten the list without a reload, so the table may still ask for a
    // section that is gone; that row gets an empty text.
    if (auto label = cell->leftLabel.lock()) label->setText(section < reasonList_.size() ? reasonList_[section] : "");
    // A reused row shows the mark only when it is the chosen one.
    if (auto mark = cell->checkImgView.lock()) mark->setHidden(indexPath.section() != selectedIndex_);
    return cell;
}

// Changes the mark on a cell that exists now. A row without a live cell needs nothing, because
// tableViewCellForRowAtIndexPath sets the mark from selectedIndex_ when the row is next built. It
// also returns early for the -1 of no choice and once the table is gone.
void KLComplainResonController::showCheckMark(NSInteger section, bool shown) {
    if (section < 0 || !tableView_) return;
    auto cell = std::dynamic_pointer_cast<KLComplainReasonCell>(
        tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section)));
    if (!cell) return;
    if (auto mark = cell->checkImgView.lock()) mark->setHidden(!shown);
}

void KLComplainResonController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    // The old mark is hidden before selectedIndex_ changes, as the index is the only record of
    // where it is. From section 0 to 2: hide 0, store 2, show 2. Tapping the chosen row again
    // hides and shows the same mark, so a choice can be moved but not taken back.
    showCheckMark(selectedIndex_, false);
    selectedIndex_ = indexPath.section();
    showCheckMark(selectedIndex_, true);
    if (rightItem()) rightItem()->setEnable(true);
}

void KLComplainResonController::requestComplainPost() {
    // Does not rely on the item being disabled: it stops a direct call with nothing chosen, and an
    // index left over from a longer list, before reasonList_ is indexed.
    if (selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= reasonList_.size()) return;
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("post_id", postEntity_ ? postEntity_->post_cid : std::string());
    params.set("reason", reasonList_[static_cast<std::size_t>(selectedIndex_)]);
    // Held weakly, so a reply that comes after the user has left neither keeps the screen alive
    // nor touches it.
    auto weak = weakSelf<KLComplainResonController>();
    KLPhpClient::request(
        kComplainPostPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            if (auto me = weak.lock()) me->showThanks();
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // This handler captures nothing of the screen, so the toast appears even after the
            // user has left. A message that is not a string is shown as its JSON text: the number
            // 215 appears as 215.
            if (reply && NSDictionary_Nullable::hasKey(*reply, "message")) {
                KLNotifyView::showMessage((*reply)["message"].is_string() ? (*reply)["message"].get<std::string>()
                                                                           : (*reply)["message"].dump());
            } else {
                KLNotifyView::showMessage(error ? error->localizedDescription() : std::string());
            }
        });
}

void KLComplainResonController::showThanks() {
    setRightItem(nullptr);
    if (tableView_) tableView_->removeFromSuperview();
    // The pointer is cleared as well as the view, because a null table is what showCheckMark tests
    // for and what tableView() promises its callers.
    tableView_.reset();
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    thanksImage_ = alloc<UIImageView>();
    thanksImage_->initWithImage(UIImage::imageNamed("icon_anonymous_report"));
    // initWithImage has sized the view to the picture, so only the origin is worked out here. A
    // picture 80 wide in a width of 375 goes to x 147.5.
    CGRect frame = thanksImage_->frame();
    frame.origin = CGPointMake((width - frame.size.width) / 2, 70);
    thanksImage_->setFrame(frame);
    content->addSubview(thanksImage_);
    thanksLabel_ = alloc<UILabel>();
    thanksLabel_->initWithFrame(CGRectZero);
    thanksLabel_->setNumberOfLines(0);
    thanksLabel_->setTextAlignment(NSTextAlignmentCenter);
    thanksLabel_->setFont(UIFont::systemFontOfSize(16));
    thanksLabel_->setText(kThanksText);
    const CGFloat labelWidth = width - 40;
    // The text wraps at the label's width, 335 on a 375-wide view; 10000 is only a height limit
    // that the text will not reach.
    const CGFloat height = thanksLabel_->sizeThatFits(CGSizeMake(labelWidth, 10000)).height;
    // Uses the picture's moved frame: a picture 100 high ends at 170, so the label would start at
    // 201.5.
    thanksLabel_->setFrame(CGRectMake(20, CGRectGetMaxY(frame) + 31.5, labelWidth, height));
    content->addSubview(thanksLabel_);
}
