#pragma once
// The two row views of the forms: a row that opens a picker (KLSelectedCell: title, value or
// prompt, arrow) and a row with a text field (KLEditInputCell). Both clip their contents and
// draw a 0.5-point hairline of grey 236 along their bottom.
//
// The text row limits what is typed: letters and digits only (input type 1), Chinese characters
// and letters only (2), or anything; and a weight limit where a Chinese character counts two:
// the character at which the running weight first reaches maxNum is the last one kept (a
// maxNum of 20 holds 10 Chinese characters or 20 letters). Deleting is always allowed. After
// every change the text is cut, turned to the row's case and stored in the row's detailText,
// and the delegate hears of it.

#include <memory>
#include <optional>
#include <string>

#include "certification/KLSelfInfoCellFM.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/UITextField.h"

class UIImageView;
class UILabel;
class KLEditInputCell;

class KLSelectedCell : public UITableViewCell {
public:
    static constexpr const char* kIdentifier = "KLSelectedCell";
    static constexpr const char* kPrompt = "请选择";

    static std::shared_ptr<KLSelectedCell> dequeueReusableCellWithTable(const UITableViewRef& table);
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const KLSelfInfoCellFMRef& modelFM() const { return modelFM_; }
    void setModelFM(const KLSelfInfoCellFMRef& modelFM);

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& valueLabel() const { return valueLabel_; }
    const std::shared_ptr<UIImageView>& arrow() const { return arrow_; }
    const UIViewRef& line();

    void layoutSubviews() override;

private:
    KLSelfInfoCellFMRef modelFM_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> valueLabel_;
    std::shared_ptr<UIImageView> arrow_;
    UIViewRef line_;
};

class KLEditInputCellDelegate {
public:
    virtual ~KLEditInputCellDelegate() = default;
    virtual void editInputCellDidFinishEditing(const std::shared_ptr<KLEditInputCell>& cell) { (void)cell; }
};

class KLEditInputCell : public UITableViewCell, public UITextFieldDelegate {
public:
    static constexpr const char* kIdentifier = "KLEditInputCell";
    static constexpr long kTopLineTag = 76801;

    static std::shared_ptr<KLEditInputCell> dequeueReusableCellWithTable(const UITableViewRef& table);
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const KLSelfInfoCellFMRef& modelFM() const { return modelFM_; }
    void setModelFM(const KLSelfInfoCellFMRef& modelFM);
    std::shared_ptr<KLEditInputCellDelegate> delegage() const { return delegage_.lock(); }
    void setDelegage(const std::shared_ptr<KLEditInputCellDelegate>& delegate) { delegage_ = delegate; }
    int inputType() const { return inputType_; }
    // The keyboard: ASCII for type 1, the default one otherwise.
    void setInputType(int inputType);
    int limitedNum() const { return limitedNum_; }
    int type() const { return type_; }
    // Kind 1 adds a top hairline once (tag 76801).
    void setType(int type);

    const std::shared_ptr<UILabel>& titleLabel();
    const UITextFieldRef& inputTextView();
    const UIViewRef& lines();

    // The weight scan over a text: sets limitedNum where the running weight first reaches
    // maxNum; whether any character weighed two.
    bool hasChinese(const std::string& text);
    void textFieldDidChange();

    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field, NSRange range,
                                                                                const std::string& string) override;
    std::optional<bool> textFieldShouldReturn(const UITextFieldRef& field) override;

    void layoutSubviews() override;

private:
    int maxNum() const { return modelFM_ && modelFM_->baseModel() ? modelFM_->baseModel()->maxNum : 0; }

    KLSelfInfoCellFMRef modelFM_;
    std::weak_ptr<KLEditInputCellDelegate> delegage_;
    int inputType_ = 0;
    int limitedNum_ = 0;
    int type_ = 0;
    bool listening_ = false;
    std::shared_ptr<UILabel> titleLabel_;
    UITextFieldRef inputTextView_;
    UIViewRef lines_;
};
