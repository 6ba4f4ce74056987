#pragma once
// "关于我们" (storyboard "Setting", scene "About"): the version label (the environment's tag,
// "V", the short version, and the build number unless online), the official account (copied
// on a tap: "复制成功"), the hotline (through the call sheet), the store's review page, three
// help pages and the beginner's guide. A one-second press on the version label shows
// "系统信息": the environment and build, and the advertising identifier and push token masked.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class UILabel;

class KLAboutController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kSceneIdentifier = "About";

    // The version text for an environment word, a short version and a build number.
    static std::string versionText(const std::string& environment, const std::string& version, const std::string& build);
    // The text with `length` characters from `location` replaced by the mask; the range is
    // clipped to the text (a text of exactly `location` characters gets the mask after it),
    // and a text shorter than `location` stays as it is.
    static std::string masked(const std::string& text, std::size_t location, std::size_t length, const std::string& mask);
    // The system-information dialog's body for the given values.
    static std::string systemInfo(const std::string& environment, const std::string& build, const std::string& adId,
                                  const std::string& deviceToken);
    // The help pages' addresses at the web host.
    static std::string webPage(const char* page);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void backButtonClick(std::shared_ptr<NSObject> sender);
    std::string getVersion() const;
    void showNewGuyGuide();
    void showHideInfo(std::shared_ptr<NSObject> sender);

    const std::shared_ptr<UILabel>& versionLabel() const { return versionLabel_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void openWebPage(const std::string& address);

    std::shared_ptr<UILabel> versionLabel_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> header_;
};
