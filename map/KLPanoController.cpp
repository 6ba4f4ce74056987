#include "map/KLPanoController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLPanoController) {
    cls.property("latitude", &Self::latitude, &Self::setLatitude);
    cls.property("longitude", &Self::longitude, &Self::setLongitude);
    cls.property("short_address", &Self::shortAddress, &Self::setShortAddress);
}

void KLPanoController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("街景");
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(15, 20, contentView()->bounds().size.width - 30, 44));
    label->setNumberOfLines(2);
    label->setText(shortAddress_.empty() ? latitude_ + "," + longitude_ : shortAddress_);
    contentView()->addSubview(label);
}
