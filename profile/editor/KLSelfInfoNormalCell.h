#pragma once
// Rows of the own-profile forms. KLSelfInfoNormalCell is a title-and-value row whose separator
// lines follow its place in a group (type 1 first, 2 last, 3 middle, 4 bottom line only, any
// other a single row); KLSelfInfoCustomCell is built from a KLSelfInfoCellFM record (title,
// value, second line, style chips, arrow). Both carry the "new" badge of a field that is still
// empty and that the logged-in user never opened (the user defaults key cid + title).

#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"

class UILabel;
class UIImageView;
class NSLayoutConstraint;
class KLStyleTagsBtn;
class KLSelfInfoCellFM;
class UITableView;

namespace KLSelfInfoRows {

inline constexpr long kTopLineTag = 6556;
inline constexpr long kBottomLineTag = 7680;
inline constexpr long kCustomTopLineTag = 76801;

// The 30 x 16 red "new" pill.
std::shared_ptr<KLStyleTagsBtn> makeNewBadge();

}  // namespace KLSelfInfoRows

class KLSelfInfoNormalCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    std::shared_ptr<UILabel> leftLabel() const { return leftLabel_.lock(); }
    std::shared_ptr<UILabel> rightLabel() const { return rightLabel_.lock(); }
    std::shared_ptr<UIImageView> arrowImage() const { return arrowImage_.lock(); }
    // rightLabel.trailing == arrowImage.leading + constant.
    std::shared_ptr<NSLayoutConstraint> rightLabelDistance() const { return rightLabelDistance_.lock(); }
    // Made on first use.
    std::shared_ptr<KLStyleTagsBtn> tipsNew();

    int type() const { return type_; }
    void setType(int type);
    bool isEmpty() const { return isEmpty_; }
    void setIsEmpty(bool empty) { isEmpty_ = empty; }

    // Whether the badge is due for the title; shows or hides it accordingly.
    bool needNew(const std::string& title);

    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;

private:
    UIViewRef lineWithTag(long tag);

    std::weak_ptr<UILabel> leftLabel_;
    std::weak_ptr<UILabel> rightLabel_;
    std::weak_ptr<UIImageView> arrowImage_;
    std::weak_ptr<NSLayoutConstraint> rightLabelDistance_;
    std::weak_ptr<KLStyleTagsBtn> tipsNew_;
    int type_ = 0;
    bool isEmpty_ = false;
};

class KLSelfInfoCustomCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KLSelfInfoCustomCell";
    static std::shared_ptr<KLSelfInfoCustomCell> dequeueReusableCellWithTable(const std::shared_ptr<UITableView>& table);

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const std::shared_ptr<KLSelfInfoCellFM>& model() const { return model_; }
    void configCellWithModel(const std::shared_ptr<KLSelfInfoCellFM>& model);
    // Kind 1 adds one line across the top, once.
    void setType(int type);
    int type() const { return type_; }

    std::shared_ptr<UILabel> titleLab();
    std::shared_ptr<UILabel> detailLab();
    std::shared_ptr<UILabel> extraLab();
    std::shared_ptr<UIImageView> arrowImgView();
    UIViewRef lines();
    UIViewRef tagsView();
    std::shared_ptr<KLStyleTagsBtn> tipsNew();

    void layoutSubviews() override;

private:
    void layoutTags();

    std::shared_ptr<KLSelfInfoCellFM> model_;
    std::shared_ptr<UILabel> titleLab_;
    std::shared_ptr<UILabel> detailLab_;
    std::shared_ptr<UILabel> extraLab_;
    std::shared_ptr<UIImageView> arrowImgView_;
    int type_ = 0;
    std::weak_ptr<UIView> lines_;
    std::weak_ptr<UIView> tagsView_;
    std::weak_ptr<KLStyleTagsBtn> tipsNew_;
};
