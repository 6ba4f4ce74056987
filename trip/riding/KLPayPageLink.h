#pragma once
// The payment page of an order, as the pay bar opens it: made with the ride and a delegate told
// once the payment is confirmed. The page lives in the payment module; tests put their own maker
// in.

#include <functional>
#include <memory>

#include "platform/uikit/controllers/UIViewController.h"

class NSObject;
class RideEntity;

namespace KLPayPageLink {

// finished runs when the page reports a confirmed payment. The page holds its delegate weakly:
// the caller keeps `delegateHolder` for as long as it wants to hear.
using Maker = std::function<UIViewControllerRef(const std::shared_ptr<RideEntity>& ride, std::function<void()> finished,
                                                std::shared_ptr<NSObject>& delegateHolder)>;

UIViewControllerRef makePage(const std::shared_ptr<RideEntity>& ride, std::function<void()> finished,
                             std::shared_ptr<NSObject>& delegateHolder);
// An empty maker puts the payment module's page back.
void setMaker(Maker maker);

}  // namespace KLPayPageLink
