#pragma once
// One blocked user of the blacklist screen (interface file "BlackListTableView", 80 points
// high, reuse identifier "blackListTableCell"): avatar (corner radius 25), name with the sex
// icon after it, and the time of blocking below.

#include <memory>

#include "ui/KLTableViewCell.h"

class BlackUserInfoEntity;
class UIImageView;
class UILabel;

class KLBlackListTableViewCell : public KLTableViewCell {
public:
    static constexpr CGFloat kRowHeight = 80;
    static constexpr const char* kNibName = "BlackListTableView";
    static constexpr const char* kReuseIdentifier = "blackListTableCell";

    // Placeholder avatar and sex icon by gender (1 male, else female), the avatar from
    // image_url, the name, and "屏蔽时间 …" from black_time.
    void configWithUser(const std::shared_ptr<BlackUserInfoEntity>& user);
    // "屏蔽时间 yyyy年M月d日 HH:mm" of a server time; empty when it is no time.
    static std::string blockTimeText(const std::string& blackTime);

    std::weak_ptr<UIImageView> headIconView;
    std::weak_ptr<UILabel> nameLabel;
    std::weak_ptr<UILabel> dateLabel;
    std::weak_ptr<UIImageView> sexIconView;
    std::weak_ptr<UIView> backView;
};

// The nib "BlackListView": its last top-level view. Nothing shows it.
class BlackListView : public UIView {
public:
    static std::shared_ptr<UIView> initBlakView();
};
