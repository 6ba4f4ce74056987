#pragma once
// The rows of the certification and profile forms: what a row shows and how it may be typed
// (KLSelfInfoCellModel), and the row record that wraps it with the request key it fills, its
// date value and the frames of its parts (KLSelfInfoCellFM), computed when the model is given.
//
// Frames: with W the screen width, the title measured in the 15-point system font within 60
// points, the value and the second line in 16 points within 180 (an empty text measures as the
// bound with no height); the row is at least 45 high, the value ends 15 points from the right
// edge without an arrow and 35 with one. Changing the model afterwards recomputes nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class StylishEntity;

class KLSelfInfoCellModel : public NSObject {
public:
    // 0 value without arrow, 1 with an arrow, 2 with a second line, 3 a list of tags.
    int style = 0;
    std::string title;
    std::string detailText;
    std::string extraText;
    std::vector<std::shared_ptr<StylishEntity>> tags;
    bool isEmpty = false;
    bool isExtraEmpty = false;
    int caseStringType = 0;  // 0 as typed, 1 upper case, 2 lower case
    std::function<void()> block;
    int maxNum = 0;  // weight units; 0: no limit wired
    int minNum = 0;
    std::string placeHolder;
    int inputType = 0;  // 0 any text, 1 letters and digits, 2 Chinese characters and letters

    void initWithTitleAndStyle(std::string title, int style);
    static std::shared_ptr<KLSelfInfoCellModel> modelWithTitleAndStyle(std::string title, int style);
};
using KLSelfInfoCellModelRef = std::shared_ptr<KLSelfInfoCellModel>;

class KLSelfInfoCellFM : public NSObject {
public:
    const KLSelfInfoCellModelRef& baseModel() const { return baseModel_; }
    // Keeps the model and computes the frames and the height.
    void setBaseModel(const KLSelfInfoCellModelRef& model);

    CGRect titleFrame = CGRectZero;
    CGRect detailFrame = CGRectZero;
    CGRect arrowFrame = CGRectZero;
    CGRect extraLabFrame = CGRectZero;
    double cellHeight = 0;
    std::vector<CGRect> btnFrameAry;
    int cellType = 0;
    std::string key;          // the request parameter the row fills
    std::string secendTips;   // the date picker's second tip
    std::string onlyForDate;  // the row's date, "yyyyMMdd"
    bool needMinusOneYear = false;

    // Whether the row counts as new: nothing (or an empty value) is stored in the user defaults
    // under the current user's cid followed directly by the key, and the row has no value.
    bool needNew(const std::string& key) const;

private:
    KLSelfInfoCellModelRef baseModel_;
};
using KLSelfInfoCellFMRef = std::shared_ptr<KLSelfInfoCellFM>;
