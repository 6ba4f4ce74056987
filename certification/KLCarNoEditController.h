#pragma once
// The plate editor (scene "carnoEdit" of "CarInfo"): the prefix (province and letter) chosen
// with the picker, the five-character tail typed (upper case, at most five). "保存" checks the
// tail and hands the whole plate to the delegate; the editor saves nothing itself. The stored
// plate fills it when it loads: its first two characters the prefix, the rest the tail; a
// stored plate shorter than that keeps "京A" and leaves the tail empty.

#include <memory>
#include <string>

#include "platform/foundation/base/Selector.h"
#include "ui/screens/KLBaseController.h"

class UIButton;
class UITextField;
class KLCarNoPicker;
class KLCarNoEditController;

class CarnoEditDelegate {
public:
    virtual ~CarnoEditDelegate() = default;
    virtual void CarnoEditFinished(const std::shared_ptr<KLCarNoEditController>& editor, const std::string& plate) = 0;
};

// The plate row's parts, shared by the editor and the first-time car editor's plate row.
namespace CarPlateParts {
inline constexpr const char* kDefaultPrefix = "京A";
// An orange button reading kDefaultPrefix, corners of 4.
std::shared_ptr<UIButton> prefixButton(const CGRect& frame);
// The tail field: at most five characters; its owner calls upperCaseTail after every change.
std::shared_ptr<UITextField> tailField(const CGRect& frame);
void upperCaseTail(const std::shared_ptr<UITextField>& field);
// The stored plate split into prefix and tail (nullopt prefix when it is too short).
std::pair<std::optional<std::string>, std::string> splitPlate(const std::string& plate);
}  // namespace CarPlateParts

class KLCarNoEditController : public KLBaseController {
public:
    void viewDidLoad() override;

    const std::shared_ptr<UIButton>& prefixBtn() const { return prefixBtn_; }
    const std::shared_ptr<UITextField>& carnoField() const { return carnoField_; }
    const std::shared_ptr<CarnoEditDelegate>& editDelegate() const { return editDelegate_; }
    void setEditDelegate(const std::shared_ptr<CarnoEditDelegate>& delegate) { editDelegate_ = delegate; }
    // Made on first use.
    const std::shared_ptr<KLCarNoPicker>& picker();
    const std::shared_ptr<UITextField>& hiddenField();

    // Actions.
    void back();
    void save();
    void tailChanged();
    void choosePrefix();
    void cancelPrefix();
    void confirmPrefix();

private:
    std::shared_ptr<UIButton> prefixBtn_;
    std::shared_ptr<UITextField> carnoField_;
    std::shared_ptr<CarnoEditDelegate> editDelegate_;
    std::shared_ptr<KLCarNoPicker> picker_;
    std::shared_ptr<UITextField> hiddenField_;
};
