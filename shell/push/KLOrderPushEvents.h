#pragma once
// The rides the order pushes name: a push about an order emits the ride's id here, and the
// order screens of that ride that are open reload. Main thread only.

#include <memory>

#include "core/store/EventEmitter.h"

class KLOrderPushEvents : public EventEmitter {
public:
    static std::shared_ptr<KLOrderPushEvents> shared();
};
