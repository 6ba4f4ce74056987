#pragma once
// What the small field screens of the own profile editor share: the delegate operations
// through which each hands its result back (optional: a chooser calls only what its delegate
// answers), the storyboard they live in, and closing a screen presented inside its own
// navigation controller.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/table/UITableView.h"

class UIViewController;

inline constexpr const char* kMyMaterialStoryboard = "KLMyMaterial";

class KLPersonGenderControllerDelegate {
public:
    virtual ~KLPersonGenderControllerDelegate() = default;
    // "1" or "2".
    virtual void comitBtnClickWithGender(const std::string&) {}
};

class KLPersonMarriedStatusControllerDelegate {
public:
    virtual ~KLPersonMarriedStatusControllerDelegate() = default;
    virtual void comitBtnClickWithMarriedStatus(std::int64_t) {}
};

class KLCompanyViewControllerDelegate {
public:
    virtual ~KLCompanyViewControllerDelegate() = default;
    virtual void comitBtnClickReturnCompany(const std::string&) {}
};

class KLSelfSignViewDelegate {
public:
    virtual ~KLSelfSignViewDelegate() = default;
    virtual void textDidChangeWithNewText(const std::string&) {}
};

namespace ProfileFieldScreens {

// Dismisses the navigation the screen was presented in (or the screen itself), animated.
void dismiss(const std::shared_ptr<UIViewController>& screen);

// One row of a tick-one chooser: a default-style cell, 15-pt RGB(102,102,102) text, orange
// tint, no selection style, a checkmark when `checked`.
UITableViewCellRef choiceCell(const UITableViewRef& table, const char* identifier, const std::string& title,
                              bool checked);

}  // namespace ProfileFieldScreens
