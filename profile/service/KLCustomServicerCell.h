/*
 * Declares the table row that shows one feedback and its answer. A table's delegate gets a cell
 * from the static method and hands it a frame model; the setter then fills all the views. The
 * accessors return the views themselves, so a caller can read what is shown.
 */
#pragma once
// A row of the feedback history: one FeedBackFrameModel in a stretched white bubble ("bj_white"),
// every view placed by the model's frames.

#include <memory>

#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"

// Naming these classes is enough for the shared pointers here; code that uses the objects has to
// include their headers.
class FeedBackFrameModel;
class UIImageView;
class UILabel;

class KLCustomServicerCell : public UITableViewCell {
public:
    // Used both to look up a queued cell and to create a new one; were the two to differ, cells
    // would not be found again.
    static constexpr const char* kReuseIdentifier = "CustomServicerCell";

    // Never returns null; a null table is allowed and gives a new cell.
    static std::shared_ptr<KLCustomServicerCell> dequeueReusableCellWithTable(const UITableViewRef& table);
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const std::shared_ptr<FeedBackFrameModel>& feedbackMsgF() const { return feedbackMsgF_; }
    void setFeedbackMsgF(const std::shared_ptr<FeedBackFrameModel>& model);

    const std::shared_ptr<UIImageView>& bgImagView() const { return bgImagView_; }
    const std::shared_ptr<UILabel>& userText() const { return userText_; }
    const std::shared_ptr<UILabel>& userTextTime() const { return userTextTime_; }
    const UIViewRef& lineView() const { return lineView_; }
    const std::shared_ptr<UIImageView>& systemIcon() const { return systemIcon_; }
    const std::shared_ptr<UILabel>& systemNameLab() const { return systemNameLab_; }
    const std::shared_ptr<UILabel>& answerTime() const { return answerTime_; }
    const std::shared_ptr<UILabel>& answerLab() const { return answerLab_; }

private:
    // Shared with the caller, and replaced even by a null model.
    std::shared_ptr<FeedBackFrameModel> feedbackMsgF_;
    std::shared_ptr<UIImageView> bgImagView_;
    std::shared_ptr<UILabel> userText_;
    std::shared_ptr<UILabel> userTextTime_;
    UIViewRef lineView_;
    std::shared_ptr<UIImageView> systemIcon_;
    std::shared_ptr<UILabel> systemNameLab_;
    std::shared_ptr<UILabel> answerTime_;
    std::shared_ptr<UILabel> answerLab_;
};
