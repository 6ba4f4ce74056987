#pragma once
// The post detail's table below the header. Without recommendations the replies are section
// 0; with them section 0 is the block "大家也想去" (a "查看更多" row of 44 points, then the
// pair row of 80 points with the first two recommended posts, one when one came) and the
// replies, when there are any, section 1. Reply rows are KLPostReplyCell with the screen as
// delegate, their heights measured on one cell kept for it (a row past the list's end keeps
// the cell's minimum). Every section has a grey strip of 10 points above it while there are
// replies, and with none only the recommendation block has one. The strips scroll away with
// the rows instead of sticking to the top.
//
// Of the screen it asks: the post and its header, the replies, the recommendations and
// whether their block shows, the section of the replies, to be the reply cells' delegate and
// to take a selected text of the pair row (recommendTextSelected).

#include <memory>
#include <optional>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/CGGeometry.h"

class KLPostDetailController;
class KLPostReplyCell;
class NSIndexPath;
class UIScrollView;
class UITableView;
class UITableViewCell;
class UIView;

class PostDetailSections : public NSObject {
public:
    using Screen = std::shared_ptr<KLPostDetailController>;
    using Table = std::shared_ptr<UITableView>;

    static NSInteger numberOfSections(const KLPostDetailController& screen);
    static NSInteger numberOfRows(const KLPostDetailController& screen, NSInteger section);
    static std::shared_ptr<UITableViewCell> cell(const Screen& screen, const Table& table, const NSIndexPath& indexPath);
    CGFloat rowHeight(const KLPostDetailController& screen, const NSIndexPath& indexPath);
    static CGFloat headerHeight(const KLPostDetailController& screen);
    static std::shared_ptr<UIView> headerView(CGFloat height);
    // After the base screen's own scroll handling: the strips do not stick.
    static void followScroll(const Screen& screen, const std::shared_ptr<UIScrollView>& scrollView);

private:
    // The row of the first two recommended posts.
    static std::shared_ptr<UITableViewCell> recommendPairCell(const Screen& screen, const Table& table,
                                                             const NSIndexPath& indexPath);

    std::shared_ptr<KLPostReplyCell> measuringCell_;
};
