/*
 * Fetches the bank list, shows it in a plain table and passes the tapped bank to a weakly held
 * delegate before the screen closes. The static loader holds the request and its reply handling,
 * and the screen is just one possible caller that stores the result in banks_ and reloads. The
 * table callbacks read banks_ directly, so the vector and the table must change together. Rows
 * come from a nib built in code, which is registered while the program's static objects are set
 * up.
 */
#include "payment/wallet/KLBankSelectionViewController.h"

#include "core/api/HttpManager.h"
#include "payment/wallet/BankEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLBankSelectionViewController) {}
KELO_CLASS(BankCell) {}

namespace {

constexpr CGFloat kBankRowHeight = 50;

// The constant exists for the side effect of its initializer, which registers the row layout
// before any table can ask for it; the value itself is not read, hence maybe_unused.
[[maybe_unused]] const bool kBankCellNibRegistered = [] {
    platform::registerNib("BankCell", [](const id&, const ValueDictionary&) {
        auto cell = alloc<BankCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, kBankRowHeight));
        auto image = alloc<UIImageView>();
        // The 26-point logo is centred in the 50-point row: (50 - 26) / 2 = 12 above and below.
        image->initFromNib(CGRectMake(15, 12, 26, 26));
        cell->contentView()->addSubview(image);
        auto label = alloc<UILabel>();
        label->initFromNib(CGRectMake(55, 0, 300, kBankRowHeight));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(KLPalette::textMain());
        // The label ends at 55 + 300 = 355, 20 points short of the 375-point cell. With a flexible
        // width it keeps both margins, so a 414-point cell gives it 339 points.
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        cell->contentView()->addSubview(label);
        cell->bankImage = image;
        cell->bankNameLabel = label;
        // The outlets are weak: the content view keeps the views.
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLBankSelectionViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<UIViewController>(),
                                                     SEL("backButtonClick", &KLBankSelectionViewController::backButtonClick));
    setTitle("选择银行");
    initTableView();
    // Asked for last, so that the table already exists when a reply arrives and can be reloaded.
    httpRequest();
}

void KLBankSelectionViewController::initTableView() {
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(contentView()->bounds(), UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::whiteColor());
    tableView_->setDataSource(self<KLBankSelectionViewController>());
    tableView_->setDelegate(self<KLBankSelectionViewController>());
    contentView()->addSubview(tableView_);
}

// Needs no screen: the owner serves just to tell whether the caller is still alive when the reply
// comes. The callback runs at most once per reply, and not at all after an error code or a network
// failure.
void KLBankSelectionViewController::loadBankList(const std::shared_ptr<NSObject>& owner,
                                                 std::function<void(const std::vector<std::shared_ptr<BankEntity>>&)> done) {
    std::weak_ptr<NSObject> weak = owner;
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        kBankListPath, ValueDictionary{}, true, kBankListMaxAge,
        [weak, done](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            // With the owner gone nothing more happens: no message pops up for a screen that was
            // closed, and the callback is not run.
            if (!weak.lock()) return;
            // A missing status counts as success here, unlike in the withdrawal request, where it
            // counts as a failure.
            if (status && status->code() != 0) {
                KLNotifyView::showMessage(status->message().value_or(""));
                return;
            }
            // A reply that lacks a required field maps to no record: an empty list.
            auto reply = std::dynamic_pointer_cast<KLGetBankListEntity>(model);
            done(reply ? reply->list : std::vector<std::shared_ptr<BankEntity>>{});
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {}, HttpModelClass::of<KLGetBankListEntity>());
}

void KLBankSelectionViewController::httpRequest() {
    // The request keeps the callback until it finishes. Capturing the screen weakly lets it be
    // freed if the user goes back first.
    std::weak_ptr<KLBankSelectionViewController> weak = weakSelf<KLBankSelectionViewController>();
    loadBankList(self(), [weak](const std::vector<std::shared_ptr<BankEntity>>& banks) {
        auto me = weak.lock();
        if (!me) return;
        // The new list must be in place before reloadData, since the row count and the cells are
        // both read from banks_.
        me->banks_ = banks;
        if (me->tableView_) me->tableView_->reloadData();
    });
}

void KLBankSelectionViewController::backButtonClick() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

NSInteger KLBankSelectionViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(banks_.size());
}

UITableViewCellRef KLBankSelectionViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                 const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<BankCell>(tableView->dequeueReusableCellWithIdentifier(BankCell::kIdentifier));
    if (!cell) {
        cell = loadLastNibObject<BankCell>("BankCell");
        if (!cell) return alloc<UITableViewCell>();
        // A cell fresh from the nib gets the identifier here, so that later dequeue calls can find
        // it and skip building another.
        cell->setReuseIdentifier(BankCell::kIdentifier);
    }
    const auto& bank = banks_.at(static_cast<std::size_t>(indexPath.row()));
    // Logo and name are both set on each pass, because a reused cell still carries those of an
    // earlier bank. The "icon_home" image stands in until the logo has loaded.
    if (auto image = cell->bankImage.lock()) UIImageView_WebCache::setImageWithURL(image, bank->logo_image_url, UIImage::imageNamed("icon_home"));
    if (auto label = cell->bankNameLabel.lock()) label->setText(bank->bank_name);
    return cell;
}

std::optional<CGFloat> KLBankSelectionViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kBankRowHeight;
}

void KLBankSelectionViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The row is checked against the current list before indexing. If the delegate has gone or the
    // row is out of range, the tap still closes the screen.
    if (auto d = delegate_.lock(); d && indexPath.row() < static_cast<NSInteger>(banks_.size())) {
        d->selectBank(banks_[static_cast<std::size_t>(indexPath.row())]);
    }
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
