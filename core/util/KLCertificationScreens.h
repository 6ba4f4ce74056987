#pragma once
// The certification screens core's entrances open (ApplicationUtils' certification screens):
// core has no screens, so certification installs the maker when it loads (and again before
// each test, after the singletons were reset); without one nothing is made or pushed.

#include <functional>
#include <memory>

class UIViewController;

class KLCertificationScreens {
public:
    enum class Screen {
        CertifiedCar,   // the certified driver's car page
        CarInfoEditor,  // the car form
        CarInfo,        // the car information page
        Photos,         // the certification photos
        FastForm,       // the fast certification form
    };
    using Maker = std::function<std::shared_ptr<UIViewController>(Screen screen)>;

    static void install(Maker maker);
    // A new screen, or nullptr when no maker is installed or it has none.
    static std::shared_ptr<UIViewController> make(Screen screen);
};
