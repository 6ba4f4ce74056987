#pragma once
// The base of the app's screens. A screen places its content in contentView (the controller's
// own view, white, made in loadView) and its bar's right item through rightItem. Screens that
// override viewDidLoad, viewWillAppear or viewWillDisappear call the base first.

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"

class UIBarButtonItem;

class KLBaseController : public UIViewController {
public:
    // The view the screen's content goes in (loads the view on first use).
    UIViewRef contentView() { return view(); }

    std::shared_ptr<UIBarButtonItem> rightItem();
    void setRightItem(const std::shared_ptr<UIBarButtonItem>& item);

    // Pops the screen (animated), or dismisses it when it is the first of its stack or in none.
    virtual void goBack();

    void loadView() override;
};
using KLBaseControllerRef = std::shared_ptr<KLBaseController>;
