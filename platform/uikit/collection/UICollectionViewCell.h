#pragma once
// The reusable views of collection views: supplementary views (headers, footers) and cells.
// A cell has a content view filling it, optional background and selected background views,
// and selected / highlighted states that subclasses may follow by overriding the setters.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UICollectionViewLayoutAttributes;

class UICollectionReusableView : public UIView {
public:
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
    virtual void prepareForReuse() {}
    // Takes the frame, alpha, hidden state and transform the layout gives.
    virtual void applyLayoutAttributes(const UICollectionViewLayoutAttributes& attributes);

private:
    std::string reuseIdentifier_;
};

class UICollectionViewCell : public UICollectionReusableView {
public:
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const UIViewRef& contentView() const { return contentView_; }
    UIViewRef backgroundView() const { return backgroundView_; }
    void setBackgroundView(const UIViewRef& view);
    UIViewRef selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const UIViewRef& view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void layoutSubviews() override;

private:
    void makeContent();
    void showSelection();

    UIViewRef contentView_;
    UIViewRef backgroundView_;
    UIViewRef selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
