/*
 * Builds an order row in code and registers it under two nib names, one with a line for the driver
 * and car and one without. configWithRideItem then fills the labels from an order's record, with
 * status wording that depends on the role. The two variants differ in height and in whether
 * carInfoLabel exists, which is what the fill step tests.
 */
#include "trip/KLMyTripCell.h"

#include "core/model/RideEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLMyTripCell) {}

namespace {

// grey runs from 0 to 255 and is scaled to 0 to 1, so 51 gives 0.2.
std::shared_ptr<UILabel> tripCellLabel(const CGRect& frame, CGFloat size, double grey) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::colorWithRed(grey / 255, grey / 255, grey / 255, 1));
    return label;
}

std::shared_ptr<KLMyTripCell> makeTripCell(bool carInfo) {
    auto cell = alloc<KLMyTripCell>();
    // The route ends at 68 + 18 = 86 and the car line at 96 + 18 = 114, hence the taller cell when
    // it is present.
    cell->initFromNib(CGRectMake(0, 0, 375, carInfo ? 126 : 110));
    cell->timeLabel = tripCellLabel(CGRectMake(15, 12, 220, 20), 15, 51);
    cell->statusLabel = tripCellLabel(CGRectMake(240, 12, 120, 20), 13, 0);
    cell->statusLabel->setTextColor(UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1));
    cell->statusLabel->setTextAlignment(NSTextAlignmentRight);
    // The label ends at 360, 15 short of the 375 design width; the flexible left margin keeps that
    // gap when the cell grows wider.
    cell->statusLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    cell->startLabel = tripCellLabel(CGRectMake(15, 42, 330, 18), 13, 102);
    cell->endLabel = tripCellLabel(CGRectMake(15, 68, 330, 18), 13, 102);
    for (const auto& label : {cell->timeLabel, cell->statusLabel, cell->startLabel, cell->endLabel}) cell->contentView()->addSubview(label);
    if (carInfo) {
        cell->carInfoLabel = tripCellLabel(CGRectMake(15, 96, 330, 18), 12, 153);
        cell->contentView()->addSubview(cell->carInfoLabel);
    }
    return cell;
}

// The initialiser runs during static initialisation, which registers both names without a call
// from elsewhere. The constant exists for that effect and is not read.
[[maybe_unused]] const bool kMyTripCellNibsRegistered = [] {
    platform::registerNib("KLMyTripCellWithCarInfo", [](const id&, const ValueDictionary&) { return std::vector<id>{makeTripCell(true)}; });
    platform::registerNib("KLMyTripCellWithNoCarInfo", [](const id&, const ValueDictionary&) { return std::vector<id>{makeTripCell(false)}; });
    return true;
}();

// The role changes the wording just for New and Replied. A roleType other than 1 gets the driver's
// text, and a status outside the listed cases gives an empty one.
const char* tripStatusText(const std::string& status, int roleType) {
    switch (rideStatusOfWord(status)) {
        case KLRideStatus::New: return roleType == 1 ? "等待车主接单" : "待接单";
        case KLRideStatus::Replied: return roleType == 1 ? "车主已接单" : "等待乘客支付";
        case KLRideStatus::Paid: return "已支付";
        case KLRideStatus::OnRide: return "行程中";
        case KLRideStatus::OffRide: return "已完成";
        case KLRideStatus::Cancelled: return "已取消";
        default: return "";
    }
}

}  // namespace

void KLMyTripCell::configWithRideItem(const ValueDictionary& order, int roleType, bool) {
    // Missing fields become empty strings and the labels are set on every call, so a reused cell
    // keeps no text of its former order.
    timeLabel->setText(ApplicationUtils::staticDateFormatWithTimeString(order["plan_start_time"].stringValue().value_or("")));
    statusLabel->setText(tripStatusText(order["status"].stringValue().value_or(""), roleType));
    startLabel->setText("起点：" + order["from_poi"]["short_address"].stringValue().value_or(""));
    endLabel->setText("终点：" + order["to_poi"]["short_address"].stringValue().value_or(""));
    if (carInfoLabel) {
        const Value& driver = order["driver_user_info"];
        const std::string car = driver["driverinfo"]["cartypename"].stringValue().value_or("");
        // Without a driver the line is cleared. The separator belongs to the car: name N and car C
        // give "N · C", and no car gives "N".
        carInfoLabel->setText(driver.isNil() ? std::string() : driver["name"].stringValue().value_or("") + (car.empty() ? "" : " · " + car));
    }
}
