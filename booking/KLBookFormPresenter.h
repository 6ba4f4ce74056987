#pragma once
// What a booking form asks of the presenter it holds: once the form has built its views it
// hands itself over, and the presenter wires every view and fills the form. The form owns the
// presenter; the presenter keeps the form weakly.

#include <memory>

class UIViewController;

class KLBookFormPresenter {
public:
    virtual ~KLBookFormPresenter() = default;
    virtual void connectWithUIController(const std::shared_ptr<UIViewController>& form) = 0;
};
using KLBookFormPresenterRef = std::shared_ptr<KLBookFormPresenter>;
