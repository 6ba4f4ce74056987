#include "certification/KLSelfInfoCellFM.h"

#include <algorithm>

#include "core/model/StylishEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(KLSelfInfoCellModel) {}
KELO_CLASS(KLSelfInfoCellFM) {}

void KLSelfInfoCellModel::initWithTitleAndStyle(std::string title, int style) {
    this->title = std::move(title);
    this->style = style;
}

std::shared_ptr<KLSelfInfoCellModel> KLSelfInfoCellModel::modelWithTitleAndStyle(std::string title, int style) {
    auto model = alloc<KLSelfInfoCellModel>();
    model->initWithTitleAndStyle(std::move(title), style);
    return model;
}

void KLSelfInfoCellFM::setBaseModel(const KLSelfInfoCellModelRef& model) {
    baseModel_ = model;
    if (!model) return;
    const CGFloat W = UIScreen::mainScreen()->bounds().size.width;
    const CGSize t = ApplicationUtils::CGSizeWithSize(CGSizeMake(60, 0), model->title, 15);
    const CGSize d = ApplicationUtils::CGSizeWithSize(CGSizeMake(180, 0), model->detailText, 16);
    const CGSize x = ApplicationUtils::CGSizeWithSize(CGSizeMake(180, 0), model->extraText, 16);
    titleFrame = CGRectMake(15, 15, t.width, t.height);

    CGFloat e = 15, f = 0, g = 25;
    switch (model->style) {
        case 0:
            e = d.height + 15;
            f = 5;
            g = 0;
            break;
        case 1:
        case 2:
            e = d.height + 15 + (model->extraText.empty() ? 0 : x.height);
            break;
        case 3: {
            const auto n = static_cast<long>(model->tags.size());
            e = n > 0 ? static_cast<CGFloat>(n / 3) * 35 + 15 : d.height + 15;
            break;
        }
        default:
            break;
    }
    const CGFloat h = std::max<CGFloat>(e + 15, 45);
    cellHeight = h;
    const CGFloat u = (h - d.height - x.height) / 2;
    arrowFrame = CGRectMake(W - g + 17, (h - 13) / 2, g, 13);
    detailFrame = CGRectMake(W - g - 10 - f - d.width, u, d.width, d.height);
    extraLabFrame = CGRectMake(W - g - 10 - x.width, u + d.height, x.width + 1, x.height);
}

bool KLSelfInfoCellFM::needNew(const std::string& key) const {
    auto user = GlobalObj::userInfoEntity();
    const std::string cid = user ? user->cid : std::string();
    const Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(cid + key);
    bool storedEmpty = stored.isNothing();
    if (const std::string* text = stored.string()) storedEmpty = text->empty();
    else if (const NSData* data = stored.data()) storedEmpty = data->length() == 0;
    return storedEmpty && baseModel_ && baseModel_->isEmpty;
}
