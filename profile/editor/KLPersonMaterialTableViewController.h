#pragma once
// The own profile editor "资料编辑" (storyboard "KLMyMaterial", its first scene "KLMyMaterial";
// the route "userinfoedit"). It reads the current user's record once into a working
// dictionary under the server's keys, shows the completeness ("基本资料(n/11)", "资料完善n%";
// the row goes at 100) and eleven rows in three groups, and opens a field screen for each row,
// whose result changes only the working dictionary. "提交" sends the whole dictionary in one
// "/User/updateUserInfo" ("修改成功" and closes; a failure keeps every edit); "取消" after a
// change asks "确定放弃此次编辑？". Only the avatar is uploaded at once ("/User/infoModify").
//
// Completeness: avatar 15, nickname 5, age group 5, industry 10, signature 5, gender 5,
// hometown 10, style 10, company 10, plus 25 with a voice note and 10 without; the count is the
// filled fields plus 1, plus 1 with a voice note. A note whose address is "_SYS_DELETE" is none;
// the relationship status never counts.
//
// The "User_Update" registration is dropped when the editor closes or goes away, so a closed
// editor is neither kept alive by the current user nor reloaded by it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/KLCitiesListViewController.h"
#include "platform/foundation/values/Value.h"
#include "profile/editor/KLListShowViewController.h"
#include "profile/editor/KLMyStyleViewController.h"
#include "profile/editor/KLSelfSignViewController.h"
#include "profile/editor/KLViewPersonNameController.h"
#include "profile/editor/ProfileFieldScreens.h"
#include "ui/KLAlertView.h"
#include "ui/media/KLImagePickerController.h"
#include "ui/media/KLVoiceMsgController.h"
#include "ui/screens/KLBaseTableController.h"

class UILabel;
class UITextField;
class KLBarButtonItem;
class KLAgePicker;
class IndustryEntity;

// The completeness row: the group title with the count on the left, the orange pill with the
// percent on the right.
class KLPercentCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KLPercentCell";
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    std::shared_ptr<UILabel> leftLabel() const { return leftLabel_.lock(); }
    std::shared_ptr<UILabel> rightLabel() const { return rightLabel_.lock(); }
    // Drawing keeps the right label orange.
    void drawRect(const CGRect& rect) override;

private:
    std::weak_ptr<UILabel> leftLabel_;
    std::weak_ptr<UILabel> rightLabel_;
};

class KLPersonMaterialTableViewController : public KLBaseTableController,
                                            public KLViewPersonNameControllerDelegate,
                                            public KLCompanyViewControllerDelegate,
                                            public KLListShowViewControllerDelegaet,
                                            public KLSelfSignViewControllerDelegate,
                                            public KLMyStyleViewControllerDelegate,
                                            public KLPersonGenderControllerDelegate,
                                            public KLPersonMarriedStatusControllerDelegate,
                                            public KLAddressSeleteDelegate,
                                            public KLVoiceMsgControllerDelegate,
                                            public KLImagePickerDelegate,
                                            public KLAlertDelegate {
public:
    static constexpr const char* kScene = "KLMyMaterial";
    static constexpr int kTotalItems = 11;

    ~KLPersonMaterialTableViewController() override;

    // The working dictionary.
    const ValueDictionary& userInfoDic() const { return userInfoDic_; }
    bool isUpdate() const { return isUpdate_; }
    void setIsUpdate();
    const std::shared_ptr<KLBarButtonItem>& commitButton() const { return commitButton_; }
    const std::vector<std::vector<std::string>>& titleNameAry() const { return titleNameAry_; }
    const std::optional<ValueDictionary>& modified() const { return modified_; }
    const std::shared_ptr<KLAgePicker>& agepicker() const { return agepicker_; }

    // The percent and the count of the working dictionary (and the current avatar).
    int getCurrentFinishItemPercent() const;
    int getCurrentFinishItemCount() const;
    // The right-hand text of a row code (10 ... 33); sets flagclour.
    std::string returnRightLabelText(int code);
    std::int64_t flagclour() const { return flagclour_; }
    // The style row's text for the stored tags, within half the screen width.
    static std::string myStyleStr(const std::vector<std::string>& contents);
    // The hometown row's text of a stored "province|city".
    static std::string hometownText(const std::string& stored);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void loadData();
    void judgeTheUserDictionary();
    void userUpdated();
    void back();
    void comit();
    void dismiss();
    void setAvatar();
    void uploadAvatar(const NSData& jpeg);
    // Sends the kept avatar upload (again, from "重新上传").
    void upload();
    void cancel();
    void confirmAge();

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                      const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                            const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                             NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    // The row code of an index path (group * 10 + row).
    int rowCode(const NSIndexPath& indexPath) const;

    // Field results.
    void comitBtnClickreturnName(const std::string& name) override;
    void comitBtnClickreturnIndustryIdAndProfession(std::int64_t industryId, const std::string& profession) override;
    void comitBtnClickReturnCompany(const std::string& company) override;
    void comitBtnClickReturnSignature(const std::string& signature) override;
    void comitBtnClickStylishes(const std::string& stylishes) override;
    void comitBtnClickWithGender(const std::string& gender) override;
    void comitBtnClickWithMarriedStatus(std::int64_t status) override;
    void cityDidSelectCity(const std::shared_ptr<UIViewController>& picker, const Json& city) override;
    void voiceMsgSettedWithDataDurationURL(const std::optional<NSData>& data, double duration,
                                           const std::shared_ptr<NSURL>& url) override;
    void imagePickerFinished(const std::shared_ptr<KLImagePickerController>& picker, const UIImageRef& image) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

private:
    std::string text(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    bool voiceSet() const;
    bool showsPercentRow() const;
    void fieldChanged();
    void requestIndustry();
    void presentField(const UIViewControllerRef& screen);
    void presentPicker(const std::string& storyboard, long camera);
    void unregisterUpdates();

    ValueDictionary userInfoDic_;
    bool isUpdate_ = false;
    bool registered_ = false;
    std::shared_ptr<KLBarButtonItem> commitButton_;
    std::vector<std::vector<std::string>> titleNameAry_;
    std::int64_t flagclour_ = 0;
    bool workSucceed_ = false;
    std::string workString_;
    std::string workDetail_;
    std::shared_ptr<IndustryEntity> industryEntity_;
    std::shared_ptr<UITextField> hideField_;
    std::shared_ptr<KLAgePicker> agepicker_;
    std::optional<ValueDictionary> modified_;
};
