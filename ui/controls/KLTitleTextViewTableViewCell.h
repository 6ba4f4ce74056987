#pragma once
// A form row with a title, a short description beside it and a text view under both, loaded
// from the nib "KLTitleTextViewTableViewCell". Selection changes nothing of its own.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class UILabel;
class UITextView;

class KLTitleTextViewTableViewCell : public UITableViewCell {
public:
    // The nib that lays it out.
    static constexpr const char* kNibName = "KLTitleTextViewTableViewCell";
    static std::shared_ptr<KLTitleTextViewTableViewCell> loadFromNib();

    std::shared_ptr<UILabel> title() const { return title_.lock(); }
    void setTitle(const std::shared_ptr<UILabel>& label) { title_ = label; }
    std::shared_ptr<UILabel> titleDesc() const { return titleDesc_.lock(); }
    void setTitleDesc(const std::shared_ptr<UILabel>& label) { titleDesc_ = label; }
    std::shared_ptr<UITextView> textView() const { return textView_.lock(); }
    void setTextView(const std::shared_ptr<UITextView>& view) { textView_ = view; }

    void setSelected(bool selected, bool animated) override { UITableViewCell::setSelected(selected, animated); }

private:
    std::weak_ptr<UILabel> title_;
    std::weak_ptr<UILabel> titleDesc_;
    std::weak_ptr<UITextView> textView_;
};
