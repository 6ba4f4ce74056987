#pragma once
// The numbers of one number chooser (KLNumberChooseView): a range in steps, whether 0 is
// offered besides, the chosen number, the lowest number that may be chosen, and the tip shown
// under the strip for a number.
//
// The numbers, in strip order: with minNum below 1 every value from minNum to maxNum in steps
// of granularity, 0 left out unless includeZero; with minNum at least 1, 0 first when
// includeZero, then the range. A step below 1 counts as 1, and a list is never longer than
// kMaxNumberCount (a server's fee rules are bad input like any other).
//
// Tips: a table of (low, high, text) rows; the tip of a number is the text of the first row
// holding it, else empty; always empty with showTip off.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

struct KLNumberTipRow {
    std::int64_t low;
    std::int64_t high;
    const char* text;
};

class KLNumberChooseMetaData : public NSObject {
public:
    static constexpr std::size_t kMaxNumberCount = 1000;

    bool includeZero() const { return includeZero_; }
    void setIncludeZero(bool on) { includeZero_ = on; }
    std::int64_t minNum() const { return minNum_; }
    void setMinNum(std::int64_t value) { minNum_ = value; }
    std::int64_t maxNum() const { return maxNum_; }
    void setMaxNum(std::int64_t value) { maxNum_ = value; }
    std::int64_t suggestNum() const { return suggestNum_; }
    void setSuggestNum(std::int64_t value) { suggestNum_ = value; }
    std::int64_t currentNum() const { return currentNum_; }
    void setCurrentNum(std::int64_t value) { currentNum_ = value; }
    std::int64_t granularity() const { return granularity_; }
    void setGranularity(std::int64_t value) { granularity_ = value; }
    std::int64_t minNumberCanSelect() const { return minNumberCanSelect_; }
    void setMinNumberCanSelect(std::int64_t value) { minNumberCanSelect_ = value; }

    std::vector<std::int64_t> numbers() const;
    std::int64_t numberOfData() const { return static_cast<std::int64_t>(numbers().size()); }

    bool showTip() const { return showTip_; }
    void setShowTip(bool on) { showTip_ = on; }

protected:
    // The tip of the number in the table, or "".
    std::string tipIn(const std::vector<KLNumberTipRow>& table, std::int64_t number) const;

private:
    bool includeZero_ = false;
    std::int64_t minNum_ = 0;
    std::int64_t maxNum_ = 0;
    std::int64_t suggestNum_ = 0;
    std::int64_t currentNum_ = 0;
    std::int64_t granularity_ = 1;
    std::int64_t minNumberCanSelect_ = 0;
    bool showTip_ = true;
};
using KLNumberChooseMetaDataRef = std::shared_ptr<KLNumberChooseMetaData>;

// Persons: "多人同行，推荐增加感谢费提高成功率" for 2 to 4.
class KLNumberChoosePeopleMetaData : public KLNumberChooseMetaData {
public:
    static const std::vector<KLNumberTipRow>& peopleTipsArr();
    std::string peopleTip() const { return peopleTipByPeople(currentNum()); }
    std::string peopleTipByPeople(std::int64_t people) const { return tipIn(peopleTipsArr(), people); }
};

// Thanks fees, 0 included: the small fee table (3-5, 6-10, 11-15, 16-20, 21 and more, and 0).
class KLNumberChoosePriceMetaData : public KLNumberChooseMetaData {
public:
    KLNumberChoosePriceMetaData();
    static const std::vector<KLNumberTipRow>& smallFeeTips();
    const std::vector<KLNumberTipRow>& priceTipsArr() const { return priceTipsArr_; }
    void setPriceTipsArr(std::vector<KLNumberTipRow> rows) { priceTipsArr_ = std::move(rows); }
    std::string priceTip() const { return priceTipByPrice(currentNum()); }
    std::string priceTipByPrice(std::int64_t price) const { return tipIn(priceTipsArr_, price); }

private:
    std::vector<KLNumberTipRow> priceTipsArr_;
};

// The large fee table (5-10, 15-30, 35-55, 60-80, 81 and more; nothing for 0).
class KLNumberChooseInterCityPriceMetaData : public KLNumberChoosePriceMetaData {
public:
    KLNumberChooseInterCityPriceMetaData();
    static const std::vector<KLNumberTipRow>& largeFeeTips();
};

class KLNumberChooseTourismPriceMetaData : public KLNumberChoosePriceMetaData {
public:
    KLNumberChooseTourismPriceMetaData();
};
