/*
 * Builds the industry row and the chooser that lists such rows under a profession field. The
 * chooser sets up navigation, then views, then requests the industries; the reply fills dataArray_
 * and resolves industryId_ to an entry in industry_. From then on industry_ is the one record of
 * the choice: taps replace it, cells derive their tick from it, and updateSaveItem and comit read
 * it. industryId_ and profession_ keep the incoming pair, so that comit can tell whether anything
 * changed.
 */
#include "profile/editor/KLListShowCell.h"
#include "profile/editor/KLListShowViewController.h"

#include "core/api/HttpManager.h"
#include "core/model/IndustryEntity.h"
#include "core/model/IndustyEntityList.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/editor/ProfileFieldScreens.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLListShowCell) {}

void KLListShowCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(CGRectMake(0, 0, width, kHeight));
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(15, 0, width - 70, kHeight));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(KLPalette::textMain());
    contentView()->addSubview(label);
    // The members are weak because the content view owns its subviews; the getters return null
    // once a view is gone.
    leftLabel_ = label;
    auto check = alloc<UIImageView>();
    check->initWithImage(UIImage::imageNamed("b28_choice"));
    // On a 320-point screen the image spans 283 to 305, leaving a 15-point margin, and the label
    // ends at 265, so a long name cannot run under the tick. Vertically it sits at (44 - 22) / 2 =
    // 11.
    check->setFrame(CGRectMake(width - 37, (kHeight - 22) / 2, 22, 22));
    check->setHidden(true);
    contentView()->addSubview(check);
    selectImage_ = check;
    ApplicationUtils::addLineWithFram(CGRectMake(0, 0, width, 0.5), contentView());
    ApplicationUtils::addLineWithFram(CGRectMake(0, kHeight - 0.5, width, 0.5), contentView());
}

// ---- The chooser of the rows ----

KELO_CLASS(KLListShowViewController) {}

namespace {

constexpr const char* kStudentIndustry = "学生";

}  // namespace

// The current industry id and profession arrive through their setters, which must run before the
// view loads: loadMainView copies the profession into the field only once.
void KLListShowViewController::initWithlistName(int showtype) {
    init();
    showtype_ = showtype;
}

// Undoes the registration made in loadMainView, so the notification centre keeps no entry for a
// destroyed chooser.
KLListShowViewController::~KLListShowViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLListShowViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    loadNavigation();
    loadMainView();
    // Comes last because the reply reloads the table and updates the save item, which the two
    // calls before it create.
    loadIndustryListRequest();
}

void KLListShowViewController::loadNavigation() {
    setTitle("选择行业");
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(), SEL("back", &KLListShowViewController::back));
    saveItem_ = alloc<KLBarButtonItem>();
    saveItem_->initWithTitle("保存", KLBarButtonItem::kFilledStyle, self(), SEL("comit", &KLListShowViewController::comit));
    saveItem_->setEnable(false);
    setRightItem(saveItem_);
}

void KLListShowViewController::loadMainView() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    auto header = alloc<UIView>();
    // The height starts at 0 and is set once the label is placed: the box ends at 15 + 40 = 55,
    // the label runs from 65 to 95, so the header is 95 high, the line follows at 95 and the table
    // begins at 97.
    header->initWithFrame(CGRectMake(0, 0, width, 0));
    header->setBackgroundColor(UIColor::whiteColor());
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    inputview_ = alloc<UIView>();
    inputview_->initWithFrame(CGRectMake(15, 15, width - 30, 40));
    inputview_->setBackgroundColor(UIColor::whiteColor());
    inputview_->layer()->setCornerRadius(3);
    inputview_->setClipsToBounds(true);
    inputview_->layer()->setBorderWidth(0.5);
    inputview_->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
    header->addSubview(inputview_);

    textField_ = alloc<UITextField>();
    textField_->initWithFrame(CGRectMake(10, 0, width - 30, 40));
    textField_->setFont(UIFont::systemFontOfSize(14));
    textField_->setBorderStyle(UITextBorderStyleNone);
    textField_->setPlaceholder(kPlaceholder);
    textField_->setText(profession_);
    textField_->setAccessibilityIdentifier("profession");
    UITextField_Extention::setMaxLength(textField_, static_cast<std::int64_t>(kMaxProfessionLength));
    inputview_->addSubview(textField_);

    auto label = alloc<UILabel>();
    const CGRect box = inputview_->frame();
    label->initWithFrame(CGRectMake(18, CGRectGetMaxY(box) + 10, box.size.width - 3, 30));
    label->setText("所属行业");
    label->setFont(UIFont::boldSystemFontOfSize(16));
    label->setTextColor(KLPalette::rgb(255, 139, 15));
    header->addSubview(label);
    const CGFloat headerBottom = CGRectGetMaxY(label->frame());
    header->setFrame(CGRectMake(0, 0, width, headerBottom));
    content->addSubview(header);

    auto line = ApplicationUtils::getDividingLineWithRect(CGRectMake(0, headerBottom, width, 2), KLPalette::rgb(255, 139, 15));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(line);

    const CGFloat tableTop = headerBottom + 2;
    mainTableView_ = alloc<UITableView>();
    mainTableView_->initWithFrameStyle(CGRectMake(0, tableTop, width, content->bounds().size.height - tableTop), UITableViewStylePlain);
    mainTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    mainTableView_->setBackgroundColor(UIColor::clearColor());
    mainTableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    mainTableView_->setShowsVerticalScrollIndicator(false);
    mainTableView_->setShowsHorizontalScrollIndicator(false);
    mainTableView_->registerClassForCellReuseIdentifier<KLListShowCell>(KLListShowCell::kReuseIdentifier);
    mainTableView_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    mainTableView_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(mainTableView_);

    // The null object means text changes of other fields arrive here too. That does no harm, since
    // the handler ignores its argument and re-reads textField_.
    NSNotificationCenter::defaultCenter()->addObserver(self(), SEL("textChanged", &KLListShowViewController::textChanged),
                                                       UITextFieldTextDidChangeNotification, nullptr);
}

void KLListShowViewController::loadIndustryListRequest() {
    // The reply may come after the screen has closed; the weak reference lets the chooser be freed
    // meanwhile, and the callback then does nothing.
    std::weak_ptr<KLListShowViewController> weak = weakSelf<KLListShowViewController>();
    IndustyEntityList::requestCached([weak](const std::vector<std::shared_ptr<IndustryEntity>>& industries) {
        auto me = weak.lock();
        if (!me) return;
        me->dataArray_ = industries;
        // Without a match industry_ stays as it was, null on a first load, and the user has to
        // pick a row. If several entries share the id, the last one wins.
        for (const auto& entry : me->dataArray_) {
            if (entry && entry->_id == me->industryId_) me->industry_ = entry;
        }
        if (me->mainTableView_) me->mainTableView_->reloadData();
        me->updateSaveItem();
    });
}

void KLListShowViewController::textChanged(std::shared_ptr<NSObject>) { updateSaveItem(); }

void KLListShowViewController::updateSaveItem() {
    // This does not compare with the incoming pair: a stored industry and profession enable saving
    // as soon as the list arrives, and comit sorts out the unchanged case.
    if (saveItem_) saveItem_->setEnable(industry_ && textField_ && !textField_->text().empty());
}

void KLListShowViewController::comit() {
    const std::string text = textField_ ? textField_->text() : std::string();
    if (text.empty()) {
        KLNotifyView::showMessage(kPlaceholder);
        return;
    }
    // Counts characters as NSString does, not the bytes of the UTF-8 string: "学生" is 2 here, while
    // its size() is 6.
    if (NSString::length(text) > kMaxProfessionLength) {
        KLNotifyView::showMessage("字符数过长，请输入合适的字符数");
        return;
    }
    if (!industry_) {
        KLNotifyView::showMessage("请选择所属行业");
        return;
    }
    // One differing half is enough to report both values. The delegate is called before the screen
    // is dismissed.
    if (industry_->_id != industryId_ || text != profession_) {
        if (auto d = delegate()) d->comitBtnClickreturnIndustryIdAndProfession(industry_->_id, text);
    }
    ProfileFieldScreens::dismiss(self<UIViewController>());
}

void KLListShowViewController::back() {
    contentView()->endEditing(true);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}

NSInteger KLListShowViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(dataArray_.size());
}

std::optional<CGFloat> KLListShowViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

UITableViewCellRef KLListShowViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                           const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(KLListShowCell::kReuseIdentifier, indexPath);
    auto row = std::dynamic_pointer_cast<KLListShowCell>(cell);
    const auto index = static_cast<std::size_t>(indexPath.row());
    // The table needs a cell even when there is no entry for the row, so the dequeued one is
    // returned unfilled.
    if (!row || index >= dataArray_.size() || !dataArray_[index]) return cell;
    const auto& entry = dataArray_[index];
    row->setSelectionStyle(UITableViewCellSelectionStyleNone);
    if (auto label = row->leftLabel()) label->setText(entry->name);
    // Compares ids rather than pointers, so the choice survives a reload that brings new entry
    // objects.
    const bool chosen = industry_ && industry_->_id == entry->_id;
    if (auto check = row->selectImage()) {
        // Set for unchosen rows as well, because a reused cell may still show the tick of its
        // former row.
        check->setHidden(!chosen);
        if (chosen) {
            // Remembers the visible tick so that the next tap can hide it without reloading the
            // table.
            lastChooseImage_ = check;
            industry_ = entry;
        }
    }
    return cell;
}

void KLListShowViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    // A negative row becomes a huge unsigned number, so the one bounds check rejects it too.
    const auto index = static_cast<std::size_t>(indexPath.row());
    if (index >= dataArray_.size() || !dataArray_[index]) return;
    contentView()->endEditing(true);
    // Must happen before the new tick is shown: when the chosen row is tapped again both are the
    // same image, and the reverse order would leave it hidden.
    if (auto last = lastChooseImage_.lock()) last->setHidden(true);
    auto row = std::dynamic_pointer_cast<KLListShowCell>(tableView->cellForRowAtIndexPath(indexPath));
    // cellForRowAtIndexPath gives null for a row that is not on screen; the name then comes from
    // the data.
    const std::string name = row && row->leftLabel() ? row->leftLabel()->text() : dataArray_[index]->name;
    if (name == kStudentIndustry) {
        textField_->setText(kStudentIndustry);
        textField_->becomeFirstResponder();
    } else {
        // The old profession belonged to the previous industry, so it is cleared even when the
        // same row is tapped again. Saving then waits until the user types a new one.
        textField_->setText("");
        textField_->resignFirstResponder();
    }
    if (row && row->selectImage()) {
        row->selectImage()->setHidden(false);
        lastChooseImage_ = row->selectImage();
    }
    industry_ = dataArray_[index];
    // Called directly because UIKit posts the text-change notification for typing, not for
    // setText.
    updateSaveItem();
}

void KLListShowViewController::scrollViewWillBeginDragging(const UIScrollViewRef&) { contentView()->endEditing(true); }

void KLListShowViewController::touchesBegan(const UITouchSet& touches, const UIEventRef& event) {
    KLBaseController::touchesBegan(touches, event);
    contentView()->endEditing(true);
}
