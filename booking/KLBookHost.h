#pragma once
// What a booking presenter may ask of the screen that hosts its form: the ride to book again,
// the driver's ride of an invitation, the tourist spot chosen in the scene list, and, when a
// same-city form turns into the goods form, the choices carried over and the rule button. The
// booking host answers all of them; a presenter made for another screen finds none (it asks
// with a dynamic cast, as the original asks whether the host answers a key).

#include <memory>

#include "booking/KLBookInfo.h"

class RideEntity;
class SceneEntity;

class KLBookHost {
public:
    virtual ~KLBookHost() = default;
    virtual std::shared_ptr<RideEntity> rebookRideEntity() const = 0;
    virtual std::shared_ptr<RideEntity> sameRideEntity() const = 0;
    virtual std::shared_ptr<SceneEntity> sceneEntity() const = 0;
    virtual KLBookInfoRef transportSetting() const = 0;
    virtual void setTransportSetting(const KLBookInfoRef& setting) = 0;
    // 0 the fare-rule button, 1 the goods rule button, any other value none.
    virtual void setNavigationItemTypeNumber(long type) = 0;
};

class KLBaseController;
class UIViewController;

// Puts the form into the host: a child screen whose view fills the host's content view.
void KLBookHostEmbedForm(const std::shared_ptr<KLBaseController>& host, const std::shared_ptr<UIViewController>& form);
