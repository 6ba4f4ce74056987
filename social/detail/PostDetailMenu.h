#pragma once
// The post detail's menu under the right bar button, decided at the tap: on my post
// "删除动态" ("icon_del") deletes it after a bottom sheet with the one action "删除动态" (the
// content covered while "/Post/deletePost" runs; success pops the screen, then tells the
// opener); on another user's post "匿名举报" ("icon_dropdown_complain") asks
// "/Common/getBaseStringList" for the reasons and pushes the report screen with them, or, when
// the screen holds no post by then, removes the menu button. Failures show one toast.
//
// Of the screen it asks: the held post and its id, whether it is mine, its content view and
// navigation, the opener's deletion callback, and to be the menu's delegate
// (KLPopDownMenuDelegate).

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

class KLPopDownMenuView;
class KLPostDetailController;

class PostDetailMenu : public NSObject {
public:
    using Screen = std::shared_ptr<KLPostDetailController>;

    void show(const Screen& screen);
    static void askDeletePost(const Screen& screen);
    static void deletePost(const Screen& screen);
    static void requestReport(const Screen& screen);
    static void openReport(const Screen& screen, const std::vector<std::string>& reasons);

private:
    std::shared_ptr<KLPopDownMenuView> menu_;
};
