/*
 * Feeds a collection view from one list of phrases and passes taps on. Setting the list reloads
 * the collection view, which then asks back for the count, the sizes and the cells, all answered
 * from that list by item index. A tap goes the same way, from index to phrase to delegate.
 */
#include "booking/KLMessagesView.h"

#include "booking/KLMessagesCollectionCell.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/controls/KLMessagesFlowlayout.h"

KELO_CLASS(KLMessagesView) {}

void KLMessagesView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    doInitWork();
}

void KLMessagesView::awakeFromNib() {
    UIView::awakeFromNib();
    doInitWork();
}

void KLMessagesView::doInitWork() {
    // Both creation paths lead here, and a second run would put another collection view on top of
    // the first.
    if (collectionView_) return;
    setBackgroundColor(UIColor::clearColor());
    auto layout = alloc<KLMessagesFlowlayout>();
    layout->init();
    collectionView_ = alloc<UICollectionView>();
    collectionView_->initWithFrameCollectionViewLayout(bounds(), layout);
    collectionView_->registerClassForCellWithReuseIdentifier<KLMessagesCollectionCell>(kCellIdentifier);
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->setBackgroundColor(UIColor::clearColor());
    collectionView_->setDataSource(self<KLMessagesView>());
    collectionView_->setDelegate(self<KLMessagesView>());
    addSubview(collectionView_);
    cb::make(collectionView_, [&](cb::Maker& m) { m.leading().trailing().top().bottom().equalTo(self<UIView>()); });
}

void KLMessagesView::setMsgs(std::vector<std::string> msgs) {
    msgs_ = std::move(msgs);
    reloadData();
}

void KLMessagesView::reloadData() {
    // Before the collection view exists there is nothing to reload; the phrases are kept and read
    // once it asks for them.
    if (collectionView_) collectionView_->reloadData();
}

NSInteger KLMessagesView::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return static_cast<NSInteger>(msgs_.size());
}

UICollectionViewCellRef KLMessagesView::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                             const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath);
    auto chip = std::dynamic_pointer_cast<KLMessagesCollectionCell>(cell);
    const auto item = static_cast<std::size_t>(indexPath.item());
    // An index past the end leaves the cell as dequeued, since a cell has to be returned in any
    // case.
    if (chip && item < msgs_.size()) chip->configWithMsg(msgs_[item]);
    return cell;
}

std::optional<CGSize> KLMessagesView::collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef&,
                                                                                 const std::shared_ptr<UICollectionViewLayout>&,
                                                                                 const NSIndexPath& indexPath) {
    const auto item = static_cast<std::size_t>(indexPath.item());
    // Without a phrase there is nothing to measure, so no size is given.
    if (item >= msgs_.size()) return std::nullopt;
    return KLMessagesCollectionCell::sizeWithMsg(msgs_[item]);
}

void KLMessagesView::collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                            const NSIndexPath& indexPath) {
    const auto item = static_cast<std::size_t>(indexPath.item());
    // The selection is cleared before the delegate is told and even when the index has no phrase,
    // so a chip does not stay selected.
    if (collectionView) collectionView->deselectItemAtIndexPath(indexPath, false);
    if (item >= msgs_.size()) return;
    if (auto d = delegate()) d->messageViewDidAddMsg(self<KLMessagesView>(), msgs_[item]);
}
