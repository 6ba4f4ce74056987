/*
 * Joins the phrase list, the collection view that shows it and the delegate that receives taps in
 * one view, which acts as data source and layout delegate of its own collection view. The owner
 * sets the delegate and the phrases in either order, and may replace the phrases later.
 */
#pragma once
// Preset phrases as tappable chips packed from the left in rows (KLMessagesFlowlayout), in a
// vertically bouncing collection view. A tap hands the phrase to the delegate, every time:
// chips have no selected state.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/view/UIView.h"

// Declared ahead because the delegate's method names the view before the class is defined.
class KLMessagesView;

class KLMessagesViewDelegate {
public:
    virtual ~KLMessagesViewDelegate() = default;
    // msg refers to the string inside the view's own list. A delegate that calls setMsgs from here
    // must copy it first, as that call replaces the list.
    virtual void messageViewDidAddMsg(const std::shared_ptr<KLMessagesView>& view, const std::string& msg) {
        (void)view, (void)msg;
    }
};

class KLMessagesView : public UIView, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    // Used both to register the cell class and to dequeue cells; the two must agree.
    static constexpr const char* kCellIdentifier = "__message_reuse_cell";

    void initWithFrame(const CGRect& frame) override;
    void awakeFromNib() override;
    void doInitWork();

    const std::vector<std::string>& msgs() const { return msgs_; }
    // Takes the list by value, so a caller can move it in, and reloads by itself.
    void setMsgs(std::vector<std::string> msgs);
    void reloadData();
    std::shared_ptr<KLMessagesViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLMessagesViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                     const std::shared_ptr<UICollectionViewLayout>& layout,
                                                                     const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& collectionView, const NSIndexPath& indexPath) override;

private:
    std::vector<std::string> msgs_;
    // Null until doInitWork has run, which also uses it as the sign that the set-up is done.
    std::shared_ptr<UICollectionView> collectionView_;
    // Weak because the delegate may own this view, as the message screen does; a strong pointer
    // would keep both alive.
    std::weak_ptr<KLMessagesViewDelegate> delegate_;
};
using KLMessagesViewRef = std::shared_ptr<KLMessagesView>;
