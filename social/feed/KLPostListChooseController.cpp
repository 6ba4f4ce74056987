/*
 * Builds one child list controller from the key when the view loads, then embeds it in the order
 * UIKit containment expects: add the child, size and add its view, tell the child it has moved.
 */
#include "social/feed/KLPostListChooseController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "social/feed/KLPostListController.h"

KELO_CLASS(KLPostListChooseController) {
    cls.property("type", &Self::type, &Self::setType);
    cls.property("cat_id", &Self::cat_id, &Self::setCat_id);
    cls.property("cat_name", &Self::cat_name, &Self::setCat_name);
}

void KLPostListChooseController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    if (type_ == "cat") {
        auto topic = alloc<KLTopicListController>();
        // The id must fit in 32 bits, and is set before the list's view loads because its adapter
        // copies it once.
        topic->setCategory_id(static_cast<std::int32_t>(cat_id_));
        list_ = topic;
        setTitle(cat_name_);
    } else if (type_ == "city" || type_ == "nearby") {
        list_ = alloc<KLPostListController>();
        list_->setType(type_ == "city" ? 0 : 1);
        setTitle(type_ == "city" ? "同城" : "附近");
    }
    if (!list_) return;
    list_->init();
    if (type_ == "cat") list_->setType(2);
    addChildViewController(list_);
    list_->view()->setFrame(contentView()->bounds());
    contentView()->addSubview(list_->view());
    list_->didMoveToParentViewController(self<UIViewController>());
}
