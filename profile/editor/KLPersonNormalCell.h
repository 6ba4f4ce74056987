#pragma once
// The rows of the own profile editor. KLPersonNormalCell is a field row (title, value or grey
// hint) or, filled by configCell, the avatar row; KLPersonalVoiceCell is the voice-note row
// (a voice icon instead of text once a note exists). An empty row the user never opened shows
// the red "new" badge instead of its hint: the mark of a row is the user defaults key of the
// logged-in cid followed by the row title, which the editor sets to "haveClicked" on a tap.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/table/UITableViewCell.h"
#include "ui/KLTableViewCell.h"

class UILabel;
class UIImageView;
class KLImageViewForCheck;
class KLStyleTagsBtn;
class StylishEntity;

namespace KLPersonRows {

inline constexpr const char* kNormalIdentifier = "KLPersonNormalCell";
inline constexpr const char* kVoiceIdentifier = "personalVoiceCell";
inline constexpr const char* kSeenValue = "haveClicked";
inline constexpr CGFloat kRowHeight = 45;
inline constexpr CGFloat kAvatarRowHeight = 80;

// The user defaults key of a row's seen mark for the logged-in user ("" when nobody is).
std::string seenKey(const std::string& title);
// True when the row was never opened by the logged-in user.
bool neverOpened(const std::string& title);

}  // namespace KLPersonRows

class KLPersonNormalCell : public KLTableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    void configCellWithLeftTitleAndRightContentAndRightClourFlag(const std::string& title, const std::string& text,
                                                                 std::int64_t flag);
    bool needNew(const std::string& title) const;
    // The avatar row.
    void configCell();

    std::int64_t isempty() const { return isempty_; }
    void setIsempty(std::int64_t value) { isempty_ = value; }
    const std::vector<std::shared_ptr<StylishEntity>>& styleAry() const { return styleAry_; }
    void setStyleAry(std::vector<std::shared_ptr<StylishEntity>> tags) { styleAry_ = std::move(tags); }

    std::shared_ptr<UILabel> leftLabel() const { return leftLabel_.lock(); }
    std::shared_ptr<UILabel> rightLabel() const { return rightLabel_.lock(); }
    std::shared_ptr<KLStyleTagsBtn> tipNewsBtn() const { return tipNewsBtn_.lock(); }
    std::shared_ptr<KLImageViewForCheck> headLogo() const { return headLogo_.lock(); }
    // The title's width (half the screen once filled).
    CGFloat labelWidth() const { return labelWidth_; }
    // Made on first use, as large as the cell.
    UIViewRef tagsView();

    UIViewRef hitTest(CGPoint point, const UIEventRef& event) override;
    void layoutSubviews() override;

private:
    std::weak_ptr<UILabel> leftLabel_;
    std::weak_ptr<UILabel> rightLabel_;
    std::weak_ptr<KLStyleTagsBtn> tipNewsBtn_;
    std::weak_ptr<KLImageViewForCheck> headLogo_;
    std::weak_ptr<UIView> tagsView_;
    CGFloat labelWidth_ = 80;
    std::int64_t isempty_ = 0;
    std::vector<std::shared_ptr<StylishEntity>> styleAry_;
};

class KLPersonalVoiceCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    void configCellWithLeftTitleAndRightContentAndRightClourFlag(const std::string& title, const std::string& text,
                                                                 std::int64_t flag);
    bool needNew(const std::string& title) const;

    std::int64_t isempty() const { return isempty_; }
    void setIsempty(std::int64_t value) { isempty_ = value; }
    std::shared_ptr<UILabel> leftLabel() const { return leftLabel_.lock(); }
    std::shared_ptr<UILabel> rightLabel() const { return rightLabel_.lock(); }
    std::shared_ptr<UIImageView> rightImgView() const { return rightImgView_.lock(); }
    std::shared_ptr<KLStyleTagsBtn> tipNewsBtn() const { return tipNewsBtn_.lock(); }

    void layoutSubviews() override;

private:
    std::weak_ptr<UILabel> leftLabel_;
    std::weak_ptr<UILabel> rightLabel_;
    std::weak_ptr<UIImageView> rightImgView_;
    std::weak_ptr<KLStyleTagsBtn> tipNewsBtn_;
    std::int64_t isempty_ = 0;
};
