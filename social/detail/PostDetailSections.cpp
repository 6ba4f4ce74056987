/*
 * Answers the table's questions from the screen's state at the moment of each call, so a change of
 * replies or recommendations needs no bookkeeping here. Row counts, cells and row heights all ask
 * showsRecommendBlock first and therefore agree on what a section is. What is not the block is a
 * reply found by its row alone, which lets the same code serve replies in section 0 or section 1.
 * The one thing kept between calls is the cell used for measuring.
 */
#include "social/detail/PostDetailSections.h"

#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/detail/KLPostDetailController.h"
#include "social/detail/KLPostReplyCell.h"
#include "social/feed/KLPostListController.h"
#include "social/feed/KLRecommendCell.h"
#include "ui/KLPalette.h"
#include "ui/text/NQSelectableLabel.h"

namespace {

// Both conditions matter: with the block off section 0 holds the replies, and with it on section 1
// does.
bool showsRecommendBlock(const KLPostDetailController& screen, NSInteger section) {
    return screen.isShowRecommendCell() && section == 0;
}

}  // namespace

NSInteger PostDetailSections::numberOfSections(const KLPostDetailController& screen) {
    // Either one is enough: after a failed reload the post is gone but its header may still be up,
    // and the table then keeps its sections.
    if (!screen.postEntity() && !screen.postView()) return 0;
    // The block with 3 replies gives 2. The block alone, replies alone, or neither gives 1, in the
    // last case a section without rows.
    return screen.isShowRecommendCell() && !screen.postList().empty() ? 2 : 1;
}

NSInteger PostDetailSections::numberOfRows(const KLPostDetailController& screen, NSInteger section) {
    // Stricter than numberOfSections: a post held before its header view exists gives sections,
    // but no rows in them.
    if (!screen.postView()) return 0;
    if (showsRecommendBlock(screen, section)) return 2;
    return static_cast<NSInteger>(screen.postList().size());
}

std::shared_ptr<UITableViewCell> PostDetailSections::cell(const Screen& screen, const Table& table, const NSIndexPath& indexPath) {
    if (showsRecommendBlock(*screen, indexPath.section())) {
        if (indexPath.row() == 0) {
            auto cell = table->dequeueReusableCellWithIdentifier(KLShowMoreCell::kNibName, indexPath);
            // If the dequeued cell is of another type it is returned unconfigured, so the table
            // still gets a cell.
            if (auto more = std::dynamic_pointer_cast<KLShowMoreCell>(cell)) {
                more->configCellWithLeftTitleAndRightContentAndRightClourFlag("大家也想去", "查看更多", 1);
                more->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
            }
            return cell;
        }
        return recommendPairCell(screen, table, indexPath);
    }
    auto cell = std::dynamic_pointer_cast<KLPostReplyCell>(table->dequeueReusableCellWithIdentifier(KLPostReplyCell::kNibName, indexPath));
    if (!cell) return table->dequeueReusableCellWithIdentifier(KLPostReplyCell::kNibName, indexPath);
    // Set on each pass because cells are reused.
    cell->delegate = screen;
    const auto row = static_cast<std::size_t>(indexPath.row());
    // The bounds check covers a row asked for after the list has shrunk; the cell is then returned
    // without being configured.
    if (row < screen->postList().size()) cell->configCellWithInfo(screen->postList()[row]);
    return cell;
}

std::shared_ptr<UITableViewCell> PostDetailSections::recommendPairCell(const Screen& screen, const Table& table,
                                                                      const NSIndexPath& indexPath) {
    auto cell = table->dequeueReusableCellWithIdentifier(KLPostDetailController::kRecommendCellName, indexPath);
    auto pair = std::dynamic_pointer_cast<KLRecommendCell>(cell);
    const auto& recommended = screen->recommendList();
    // With nothing recommended, or a cell of another type, the cell goes back as dequeued; past
    // this point recommended[0] exists.
    if (!pair || recommended.empty()) return cell;
    auto left = std::make_shared<Json>(recommended[0]);
    // A null right side stands for a lone recommendation.
    auto right = recommended.size() > 1 ? std::make_shared<Json>(recommended[1]) : nullptr;
    pair->configCellWithLeftPostEntityAndRightPostEntity(left, right);
    std::weak_ptr<KLPostDetailController> weak = screen;
    // Each half gets its own handler with its side captured by value, so the screen learns which
    // of the two posts the text belongs to. The screen is captured weakly because the table that
    // shows this cell is the screen's own, and a strong pointer could close an ownership cycle.
    for (bool isRight : {false, true}) {
        if (auto label = (isRight ? pair->rightBottomLabel : pair->leftBottomLabel).lock()) {
            label->setSelectionHandler([weak, isRight](NSRange, const std::string& text) {
                if (auto shown = weak.lock()) shown->recommendTextSelected(isRight, text);
            });
        }
    }
    return pair;
}

CGFloat PostDetailSections::rowHeight(const KLPostDetailController& screen, const NSIndexPath& indexPath) {
    if (showsRecommendBlock(screen, indexPath.section()))
        return indexPath.row() == 0 ? KLPostDetailController::kMoreRowHeight : KLPostDetailController::kPairRowHeight;
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= screen.postList().size()) return KLPostReplyCell::kMinimumHeight;
    // Loaded at the first reply measured and reused after that. If loading gives no cell, the
    // minimum height is returned and the next call tries again.
    if (!measuringCell_) measuringCell_ = loadLastNibObject<KLPostReplyCell>(KLPostReplyCell::kNibName);
    return measuringCell_ ? measuringCell_->heightForCell(screen.postList()[row]) : KLPostReplyCell::kMinimumHeight;
}

CGFloat PostDetailSections::headerHeight(const KLPostDetailController& screen) {
    // No section is passed in, so the answer holds for all of them: with the block and 3 replies
    // both strips get the same gap.
    if (!screen.postList().empty()) return KLPostDetailController::kSectionGap;
    return screen.isShowRecommendCell() ? KLPostDetailController::kSectionGap : 0;
}

std::shared_ptr<UIView> PostDetailSections::headerView(CGFloat height) {
    auto strip = alloc<UIView>();
    strip->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, height));
    strip->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    return strip;
}

void PostDetailSections::followScroll(const Screen& screen, const std::shared_ptr<UIScrollView>& scrollView) {
    // Other scroll views are ignored, and so is scrolling before the header exists.
    if (!screen->postView() || scrollView != screen->tableView()) return;
    // Section strips scroll away with the rows instead of sticking to the top.
    const CGFloat offset = scrollView->contentOffset().y;
    // A pull below the top leaves the inset as it stands.
    if (offset < 0) return;
    constexpr CGFloat gap = KLPostDetailController::kSectionGap;
    UIEdgeInsets inset = scrollView->contentInset();
    // The negative inset moves the line where strips would stick up by as much as has been
    // scrolled, at most one gap. With a gap of 10, an offset of 4 gives -4 and an offset of 25
    // gives -10, enough to let a whole strip leave the screen.
    inset.top = offset < gap ? -offset : -gap;
    inset.left = 0;
    inset.right = 0;
    inset.bottom = 0;
    scrollView->setContentInset(inset);
}
