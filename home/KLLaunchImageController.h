#pragma once
// The launch page: the initial controller of the storyboard "LaunchImage", pushed without
// animation over the root tabs at launch. It pops itself without animation when its display
// ends (at most 3.5 s) or when the user skips it.

#include <memory>

#include "shell/screens/KLBaseController.h"

class NSTimer;

inline constexpr double kLaunchImageDisplaySeconds = 3.5;

class KLLaunchImageController : public KLBaseController {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Ends the display: back to the screen below.
    void skip();
    bool isFinished() const { return finished_; }

private:
    std::shared_ptr<NSTimer> timer_;
    bool finished_ = false;
};
