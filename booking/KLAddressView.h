#pragma once
// The start and end of a booking form in one block: two lines with their markers, optional
// labels in front ("家" / "公司"), optional city names ("%@ %@": the service's city name, one
// blank, the place), and one operation button: none, swap (1) or edit home and company (2).
// The view never searches: a tap on a line remembers it in selectedAddressType (1 start, 2
// end) and runs the touched block; the presenter opens a picker with this view as its
// delegate, and the picker's result lands on the remembered line. A place counts as set when
// it has a short address. Every change of either place (a setter, a picker result, a swap)
// runs the changed block and forgets the remembered line; setStartLocationEndLocation changes
// both without telling.
//
// A swap moves the two fields across in 0.5 s (the swap button dead meanwhile), then
// exchanges the sides, logs "taxi_p_other_switch_adress" and tells of the change.

#include <functional>
#include <memory>
#include <string>

#include "core/location/KLLocation.h"
#include "map/KLDetailAdressController.h"
#include "map/KLLocateSearchController.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;

// The older home and company page's callback: the page exposes "start_address",
// "start_long_address", "start_latitude", "start_longitude" and the same four "end_" texts as
// properties.
class adressSetingDelegate {
public:
    virtual ~adressSetingDelegate() = default;
    virtual void adressSetingDataBack(const std::shared_ptr<NSObject>& page) { (void)page; }
};

class KLAddressView : public UIView,
                      public adressSetingDelegate,
                      public LocateSearchDelegate,
                      public KLDetailAdressControllerDelegate {
public:
    using Block = std::function<void()>;
    static constexpr double kSwapDuration = 0.5;
    enum AddressType : long { AddressNone = 0, AddressStart = 1, AddressEnd = 2 };
    enum OperType : long { OperNone = 0, OperSwap = 1, OperEdit = 2 };

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    // nullptr while the place has no short address.
    KLLocationRef startLocation() const;
    KLLocationRef endLocation() const;
    // nullptr stands for an empty place.
    void setStartLocation(const KLLocationRef& location);
    void setEndLocation(const KLLocationRef& location);
    void setStartLocationEndLocation(const KLLocationRef& start, const KLLocationRef& end);
    bool isAllAddressSetted() const { return startLocation() && endLocation(); }
    bool checkAndSetAddress();
    void reloadView();

    long operType() const { return operType_; }
    void setOperType(long type);
    bool needShowLabel() const { return needShowLabel_; }
    void setNeedShowLabel(bool on);
    bool needShowCity() const { return needShowCity_; }
    void setNeedShowCity(bool on);
    void setStartLabelText(const std::string& text);
    void setEndLabelText(const std::string& text);
    long selectedAddressType() const { return selectedAddressType_; }
    void setSelectedAddressType(long type) { selectedAddressType_ = type; }

    void setBlockLocationChanged(Block block) { blockLocationChanged_ = std::move(block); }
    void setBlockEditTouched(Block block) { blockEditTouched_ = std::move(block); }
    void setBlockAddressTouched(Block block) { blockAddressTouched_ = std::move(block); }

    void startAction();
    void endAction();
    void swapAction();
    void editAction();

    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>& picker, const KLLocationRef& location) override;
    void detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>& page,
                                         const KLLocationRef& address) override;
    void adressSetingDataBack(const std::shared_ptr<NSObject>& page) override;

    // Outlets of the interface file.
    UIViewRef contentView;
    UITextFieldRef startAddressTf;
    UITextFieldRef endAddressTf;
    UIViewRef startPointView;
    UIViewRef endPointView;
    std::shared_ptr<UIButton> startChooseBtn;
    std::shared_ptr<UIButton> endChooseBtn;
    std::shared_ptr<UIButton> adressSetBtn;
    std::shared_ptr<UIButton> swapAddressBtn;
    std::shared_ptr<UILabel> startLabel;
    std::shared_ptr<UILabel> endLabel;
    NSLayoutConstraintRef startLabelWidthConstraint;
    NSLayoutConstraintRef endLabelWidthConstraint;
    NSLayoutConstraintRef inputLabelBetweenStartLabelHSpaceConstraint;
    NSLayoutConstraintRef inputLabelBetweenEndLabelHSpaceConstraint;

private:
    void commonInit();
    void drawLine(const UITextFieldRef& field, const KLLocationRef& location, const char* placeholder);
    void announceChange();
    static KLLocationRef setOrNil(const KLLocationRef& location);

    KLLocationRef locations_[2];
    long startIndex_ = 0;
    long endIndex_ = 1;
    long selectedAddressType_ = AddressNone;
    long operType_ = OperNone;
    bool needShowLabel_ = false;
    bool needShowCity_ = false;
    std::string startLabelText_;
    std::string endLabelText_;
    CGFloat widthConstant_ = 0;
    CGFloat spaceConstant_ = 0;
    Block blockLocationChanged_;
    Block blockEditTouched_;
    Block blockAddressTouched_;
};
using KLAddressViewRef = std::shared_ptr<KLAddressView>;
