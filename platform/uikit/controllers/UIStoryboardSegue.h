#pragma once
// A transition between two scenes of a storyboard. perform() does the work of the segue's
// kind; custom segue classes override it.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class UIViewController;

class UIStoryboardSegue : public NSObject {
public:
    void initWithIdentifier(const std::string& identifier, const std::shared_ptr<UIViewController>& source,
                            const std::shared_ptr<UIViewController>& destination);
    static std::shared_ptr<UIStoryboardSegue> segueWithIdentifier(const std::string& identifier,
                                                                  const std::shared_ptr<UIViewController>& source,
                                                                  const std::shared_ptr<UIViewController>& destination);

    const std::string& identifier() const { return identifier_; }
    std::shared_ptr<UIViewController> sourceViewController() const { return source_; }
    std::shared_ptr<UIViewController> destinationViewController() const { return destination_; }

    // By default nothing: the storyboard's push, modal and embed segues have their own.
    virtual void perform() {}

private:
    std::string identifier_;
    std::shared_ptr<UIViewController> source_;
    std::shared_ptr<UIViewController> destination_;
};
using UIStoryboardSegueRef = std::shared_ptr<UIStoryboardSegue>;
