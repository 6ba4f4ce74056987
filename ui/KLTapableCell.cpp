/*
 * Registers a builder for the cell's nib during static initialisation, then passes taps on the
 * loaded cell to a weakly held delegate.
 */
#include "ui/KLTapableCell.h"

#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"

namespace {

[[maybe_unused]] const bool kKLTapableCellNibRegistered = [] {
    platform::registerNib("KLTapableCell", [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLTapableCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, 44));
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

void KLTapableCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapedOnView:", &KLTapableCell::tapedOnView));
    // Added on nib loading only, so a cell made with a style or frame gets no recogniser here.
    addGestureRecognizer(tap);
}

void KLTapableCell::tapedOnView(std::shared_ptr<UITapGestureRecognizer> recognizer) {
    // The locked pointer keeps the delegate alive during the call; without one the tap is dropped.
    if (auto delegate = tapDelegate()) delegate->tapGesInCell(recognizer, self<KLTapableCell>());
}
