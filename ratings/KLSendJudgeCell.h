#pragma once
// One review the user gave (nib "KLSendJudgeCell", reuse identifier "Send"): "我评价了N星给"
// in bold, the reviewed user's name (bold, blue-grey, tappable: it opens that user's profile)
// and the text, the date, and the answer as "name: answer" in a grey speech bubble.
// The name's range is where the line's format puts it, after the stars text and a blank, so a
// name that also occurs in the stars text ("5", "星") still colours and opens its own characters.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/foundation/base/NSRange.h"
#include "platform/uikit/extras/TouchableCharacterLabel.h"
#include "platform/uikit/table/UITableViewCell.h"

class CAShapeLayer;
class KLLabel;

class KLSendJudgeCell : public UITableViewCell, public TouchableCharacterLabelDelegate {
public:
    static constexpr const char* kNibName = "KLSendJudgeCell";
    static constexpr const char* kReuseIdentifier = "Send";

    void awakeFromNib() override;
    void layoutSubviews() override;
    void configCellWithRole(const Json& judge, long role);

    void touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;
    void touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>& label) override;

    // The name's range (UTF-16) in the line "stars name：content".
    static NSRange nameRange(const std::string& starsText, const std::string& name);
    // Whether the touched character lies in the name.
    bool isOnName(NSUInteger index) const;

    std::shared_ptr<TouchableCharacterLabel> contentLabel;
    std::shared_ptr<UILabel> timeLabel;
    std::shared_ptr<KLLabel> replyLabel;
    Json judge = Json::object();
    long role = 1;
    Json toUser = Json::object();
    UIViewRef replyLabelBgShapeView;
    std::shared_ptr<CAShapeLayer> feedBackBgShapeLayer;

private:
    void colourName(bool pressed);
    void drawBubble();

    NSRange nameRange_{0, 0};
};
