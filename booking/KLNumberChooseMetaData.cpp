/*
 * Turns a range with its step into the list of numbers to offer, and looks up the tip for a number
 * in a table of rows. The fee classes differ only in the table their constructors install, and the
 * lookup is shared.
 */
#include "booking/KLNumberChooseMetaData.h"

#include <limits>

namespace {

constexpr std::int64_t kNumberTipsUnbounded = std::numeric_limits<std::int64_t>::max();

}  // namespace

// For 1 to 5 in steps of 2 with includeZero, 0 goes in first and the loop adds 1, 3 and 5. That
// leading 0 counts towards kMaxNumberCount.
std::vector<std::int64_t> KLNumberChooseMetaData::numbers() const {
    std::vector<std::int64_t> out;
    const std::int64_t step = granularity_ < 1 ? 1 : granularity_;
    if (minNum_ >= 1 && includeZero_) out.push_back(0);
    for (std::int64_t n = minNum_; n <= maxNum_ && out.size() < kMaxNumberCount; n += step) {
        // Skipping 0 does not shift the steps: -2 to 2 by 2 gives -2 and 2.
        if (n == 0 && !includeZero_) continue;
        out.push_back(n);
        if (maxNum_ - n < step) break;  // no overflow at the top of the range
    }
    return out;
}

std::string KLNumberChooseMetaData::tipIn(const std::vector<KLNumberTipRow>& table, std::int64_t number) const {
    if (!showTip_) return {};
    for (const auto& row : table) {
        // Both ends belong to the row, and a number between two rows gets no tip.
        if (row.low <= number && number <= row.high) return row.text;
    }
    return {};
}

const std::vector<KLNumberTipRow>& KLNumberChoosePeopleMetaData::peopleTipsArr() {
    static const std::vector<KLNumberTipRow> rows = {{0, 0, ""}, {2, 4, "多人同行，推荐增加感谢费提高成功率"}};
    return rows;
}

KLNumberChoosePriceMetaData::KLNumberChoosePriceMetaData() : priceTipsArr_(smallFeeTips()) { setIncludeZero(true); }

const std::vector<KLNumberTipRow>& KLNumberChoosePriceMetaData::smallFeeTips() {
    static const std::vector<KLNumberTipRow> rows = {
        {0, 0, "增加暖心感谢费，给车主大动力"}, {3, 5, "3块5块都是爱"},
        {6, 10, "有了你，天空都变蓝了"},         {11, 15, "中国好乘客，好想去接你喔"},
        {16, 20, "小可洛也感动了，请收下我的膝盖"}, {21, kNumberTipsUnbounded, "土豪，等我，我们一定要做盆友"},
    };
    return rows;
}

// The base constructor has already switched includeZero on; only the table is replaced, so 0 is
// still offered.
KLNumberChooseInterCityPriceMetaData::KLNumberChooseInterCityPriceMetaData() { setPriceTipsArr(largeFeeTips()); }

const std::vector<KLNumberTipRow>& KLNumberChooseInterCityPriceMetaData::largeFeeTips() {
    // The gaps follow steps of 5: 10 and 15 have tips, 12 has none.
    static const std::vector<KLNumberTipRow> rows = {
        {0, 0, ""},
        {5, 10, "5块10块也是爱"},
        {15, 30, "有了你，天空都变蓝了"},
        {35, 55, "中国好乘客，好想去接你喔"},
        {60, 80, "小可洛也感动了，请收下我的膝盖"},
        {81, kNumberTipsUnbounded, "土豪，等我，我们一定要做盆友"},
    };
    return rows;
}

KLNumberChooseTourismPriceMetaData::KLNumberChooseTourismPriceMetaData() {
    setPriceTipsArr(KLNumberChooseInterCityPriceMetaData::largeFeeTips());
}
