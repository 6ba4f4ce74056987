#pragma once
// The messages tab, as far as it stands now: while nobody is logged in it shows the log-in
// prompt (KLLoginView) over its content; once a session exists the prompt goes and the
// messages list takes its place. It follows "AUTH_STATE_CHANGED". The initial controller of
// the storyboard "SystemMessage".

#include <memory>

#include "shell/screens/KLBaseController.h"

class KLLoginView;
class NSNotification;

class KLMessageController : public KLBaseController {
public:
    static constexpr const char* kStoryboardName = "SystemMessage";

    ~KLMessageController() override;
    // Made from the storyboard: sets the tab's item.
    void awakeFromNib() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The prompt while logged out, else nullptr.
    const std::shared_ptr<KLLoginView>& loginView() const { return loginView_; }
    // Shows or hides the prompt by the session.
    void reloadLoginState();
    void authStateChanged(const std::shared_ptr<NSNotification>& notification);

private:
    std::shared_ptr<KLLoginView> loginView_;
};
