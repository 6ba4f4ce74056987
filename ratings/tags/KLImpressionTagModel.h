#pragma once
// Impression tags: short words riders give another user, each with the number of users who
// approved it. UserTagEntity is one element of a "/User/getUserTags" reply; KLImpressionTagModel
// is the view model shared by reference between a screen's list and the views showing it, so a
// change made through a view is seen by the screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/values/Json.h"

class UserTagEntity : public JSONModel {
public:
    std::string name;
    std::int32_t approve_count = 0;

    KL_MODEL_DECLARE(UserTagEntity)
};

class KLImpressionTagModel : public NSObject {
public:
    void initWithTagContentAgreedTimes(const std::string& content, std::int64_t agreedTimes);

    const std::string& tagContent() const { return tagContent_; }
    void setTagContent(const std::string& content) { tagContent_ = content; }
    std::int64_t tagAgreedTimes() const { return tagAgreedTimes_; }
    void setTagAgreedTimes(std::int64_t times) { tagAgreedTimes_ = times; }
    // 0 normal, 1 deleting (the tag shows its delete badge).
    long controlMode() const { return controlMode_; }
    void setControlMode(long mode) { controlMode_ = mode; }
    // 0 normal, 1 approved by this user while the chooser is open.
    long controlStyle() const { return controlStyle_; }
    void setControlStyle(long style) { controlStyle_ = style; }
    bool alreadyAgreed() const { return alreadyAgreed_; }
    void setAlreadyAgreed(bool on) { alreadyAgreed_ = on; }
    bool agreeEnabled() const { return agreeEnabled_; }
    void setAgreeEnabled(bool on) { agreeEnabled_ = on; }
    bool longPressDeleteEnabled() const { return longPressDeleteEnabled_; }
    void setLongPressDeleteEnabled(bool on) { longPressDeleteEnabled_ = on; }

private:
    std::string tagContent_;
    std::int64_t tagAgreedTimes_ = 0;
    long controlMode_ = 0;
    long controlStyle_ = 0;
    bool alreadyAgreed_ = false;
    bool agreeEnabled_ = false;
    bool longPressDeleteEnabled_ = false;
};

using KLImpressionTagModelRef = std::shared_ptr<KLImpressionTagModel>;
// A tag list held by reference: the screen and its tag cloud share one.
using KLImpressionTagModelList = std::shared_ptr<std::vector<KLImpressionTagModelRef>>;

// A model with the text and the count, the rest at 0 / NO.
KLImpressionTagModelRef makeImpressionTag(const std::string& content, std::int64_t agreedTimes);

// The models of a "/User/getUserTags" reply's "tags", in reply order: "name" and
// "approve_count" (a number or its text); an element without a "name" text is skipped.
std::vector<KLImpressionTagModelRef> impressionTagsOfReply(const Json& reply);
// The tag paths' message rule: a reply with "message" shows it as a toast whatever its code;
// with no reply the error's description.
void toastImpressionTagReply(const NSErrorPtr& error, const std::optional<Json>& reply);
