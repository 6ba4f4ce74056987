#pragma once
// The commute presenters of the same-city form: to work (1) from home ("家") to the company
// ("公司"), from work (2) the other way round. Over the same-city wiring they put the labels on
// the address pair, fill home and company from the profile (logged in; the current location
// when the start is then still empty), start the person count at the count of the last
// commute booking, and make the address editor one tap away: logged in the edit button and a
// tap on either address open it (a successful save refills both places and the default time
// without asking a price); logged out a tap opens the location picker instead.

#include "booking/KLSameCityProxy.h"

class KLSameCityCommuteProxy : public KLSameCityProxy {
public:
    void connectWithUIController(const std::shared_ptr<UIViewController>& form) override;
    void reloadLocations(const std::shared_ptr<UIViewController>& form) override;
    // Opens the home and company editor ("address" of "Account") with this presenter as delegate.
    void openAddressEditor();

protected:
    virtual bool isOffWork() const = 0;

private:
    // Home and company from the profile, in the order of the trip.
    std::pair<KLLocationRef, KLLocationRef> commutePlaces() const;
};

class KLSameCityOnWorkProxy : public KLSameCityCommuteProxy {
protected:
    bool isOffWork() const override { return false; }
};

class KLSameCityOffWorkProxy : public KLSameCityCommuteProxy {
protected:
    bool isOffWork() const override { return true; }
};
