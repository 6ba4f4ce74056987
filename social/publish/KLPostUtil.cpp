/*
 * Stores a post locally, sends it and reports the outcome. A new post is turned into parameters
 * and JPEGs and written to the user's database before any request; sending then works from that
 * record alone. Each attempt first uploads the photos that have no server id, waits for the whole
 * group, joins the ids and only then posts the text. The record is deleted on success or after the
 * last failed try, so what is left in the database is what still has to be sent. Progress goes out
 * as local notifications, which judgeAndDealPostNotification turns into a status bar banner.
 */
#include "social/publish/KLPostUtil.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>

#include "core/api/KLPhpClient.h"
#include "core/location/KLLocation.h"
#include "core/session/KLAuth.h"
#include "core/store/KLRealmService.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/graphics/UIColor.h"
#include "platform/services/objectdb/RLMArray.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/services/objectdb/RLMResults.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/extras/StatusBarBanner.h"
#include "social/publish/KLPostPublishModel.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// Holds the one banner shared by all post notifications, so a new message can replace the one on
// screen.
struct KLPostUtilState : NSObject {
    std::shared_ptr<StatusBarBanner> banner;
};

// The one token every photo completion locks before writing its id.
std::mutex& postPhotoIdLock() {
    // A function-local static is constructed on first use, and C++ guarantees that this happens
    // once even with several threads.
    static std::mutex lock;
    return lock;
}

// "%f" writes six decimals, so 39.9 becomes "39.900000".
std::string postCoordinateText(double degrees) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%f", degrees);
    return buffer;
}

// Removes the cached post and its photos in one transaction.
void deleteCachedPost(const std::shared_ptr<KLRealmPostCache>& record) {
    // The record may already be gone, for example when two sends of the same post overlap;
    // touching an invalidated object is an error in Realm.
    if (!record || record->isInvalidated()) return;
    auto realm = record->realm();
    if (!realm) return;
    realm->transactionWithBlock([&] {
        if (auto images = record->images()) {
            // Deleting a Realm object does not delete the objects in its lists, so the photos are
            // removed explicitly, and first, while the record's list can still be read.
            for (const auto& image : images->objects()) realm->deleteObject(image);
        }
        realm->deleteObject(record);
    });
}

std::optional<std::string> postReplyMessage(const std::optional<Json>& reply) {
    if (reply && NSDictionary_Nullable::hasKey(*reply, "message") && (*reply)["message"].is_string()) {
        return (*reply)["message"].get<std::string>();
    }
    return std::nullopt;
}

// Accepts the code as a number or as text ("12" gives 12). Anything else, including text that
// std::stoi rejects, gives 0. It is read only after a failed request, where 0 means no particular
// code and not success.
int postReplyCode(const std::optional<Json>& reply) {
    if (!reply || !reply->is_object() || !reply->contains("code")) return 0;
    const Json& code = (*reply)["code"];
    if (code.is_number_integer()) return code.get<int>();
    if (code.is_string()) {
        try {
            return std::stoi(code.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// Ids may arrive as text or as integers: 42 and "42" both give "42". Other types, a missing key or
// a non-object give nullopt.
std::optional<std::string> postJsonText(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return std::nullopt;
    const Json& value = object[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return std::nullopt;
}

void schedulePostNotification(const std::string& text, ValueDictionary userInfo) {
    auto note = alloc<UILocalNotification>();
    note->setAlertBody(text);
    note->setUserInfo(userInfo);
    UIApplication::sharedApplication()->scheduleLocalNotification(note);
}

}  // namespace

// ---- Building and caching ----

ValueDictionary KLPostUtil::paramsWithModel(const KLPostPublishModel& model) {
    // Builds what is archived with the post, so the user id is the one at submission and not at a
    // later resend. A missing location leaves out its three keys altogether. The photo ids are not
    // known yet; sendCachedPostSuccessFailureTryCount adds them.
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("content", model.content);
    params.set("category_id", Value(model.selectedID));
    if (model.currentLocation) {
        params.set("cur_short_address", model.currentLocation->short_address());
        params.set("cur_lat", postCoordinateText(model.currentLocation->coordinate().latitude));
        params.set("cur_lon", postCoordinateText(model.currentLocation->coordinate().longitude));
    }
    if (model.destinationLocation) {
        params.set("dest_short_address", model.destinationLocation->short_address());
        params.set("dest_lat", postCoordinateText(model.destinationLocation->coordinate().latitude));
        params.set("dest_lon", postCoordinateText(model.destinationLocation->coordinate().longitude));
    }
    return params;
}

double KLPostUtil::compressionQualityForBytes(std::size_t bytes) {
    const double mib = static_cast<double>(bytes) / 1048576.0;
    // Up to 4 MiB the quality is 0.5, beyond that it falls in proportion to size: 8 MiB gives 0.25
    // and 16 MiB gives 0.125. Both branches meet at 4 MiB, so there is no jump.
    return mib <= 4 ? 0.5 : 0.5 * 4 / mib;
}

NSData KLPostUtil::compressedPhoto(const UIImageRef& image) {
    // Encoded at full quality only to measure the size; the second encoding, at the quality
    // derived from it, is the one kept.
    auto full = UIImageJPEGRepresentation(image, 1.0);
    if (!full) return NSData();
    auto compressed = UIImageJPEGRepresentation(image, compressionQualityForBytes(full->length()));
    return compressed ? *compressed : NSData();
}

// The archive and the JPEGs are made before the record block starts, so the slow encoding stays
// out of it and the block only assigns values. A null result tells addPostSuccessFailure that the
// post was not kept.
std::shared_ptr<KLRealmPostCache> KLPostUtil::cachePostWithModelParams(const KLPostPublishModel& model,
                                                                      const ValueDictionary& params) {
    const NSData archive = NSKeyedArchiver::archivedDataWithRootObject(Value(params));
    std::vector<NSData> photos;
    for (const auto& image : model.selectedImages) photos.push_back(compressedPhoto(image));
    return KLRealmObject::createNewWithBlock<KLRealmPostCache>([&](const std::shared_ptr<KLRealmPostCache>& record) {
        record->setParamsData(archive);
        auto images = record->images();
        for (const NSData& photo : photos) {
            auto image = alloc<KLRealmPostImage>();
            image->setPid("");
            image->setImage(photo);
            if (images) images->addObject(image);
        }
    });
}

std::vector<std::shared_ptr<KLRealmPostCache>> KLPostUtil::cachedPosts() {
    std::vector<std::shared_ptr<KLRealmPostCache>> out;
    auto realm = KLRealmService::userService()->realm();
    if (!realm) return out;
    auto all = realm->allObjects(KLRealmPostCache::storedClassName());
    if (!all) return out;
    // Sorted by ID from high to low. sendLastCachedPostWithSuccessFailure takes the front element
    // as the latest post, so reversing this order would make it send the wrong one.
    auto sorted = all->sortedResultsUsingProperty("ID", false);
    for (const auto& object : sorted->objects()) {
        if (auto record = std::dynamic_pointer_cast<KLRealmPostCache>(object)) out.push_back(record);
    }
    return out;
}

// ---- Sending ----

bool KLPostUtil::addPostSuccessFailure(const std::shared_ptr<KLPostPublishModel>& model, Callback success, Callback failure) {
    // Without a model neither callback runs and no notification is sent.
    if (!model) return false;
    const ValueDictionary params = paramsWithModel(*model);
    // Stored first and sent second: sending reads the post back from the database, so both paths,
    // a new post and a resend, run the same code.
    if (!cachePostWithModelParams(*model, params)) {
        // Nowhere to keep it: say so rather than let the post vanish.
        sendPostFailureNotificationErrorCode(std::nullopt, 0);
        if (failure) failure();
        return false;
    }
    sendLastCachedPostWithSuccessFailure(std::move(success), std::move(failure));
    return true;
}

void KLPostUtil::sendLastCachedPostWithSuccessFailure(Callback success, Callback failure) {
    auto posts = cachedPosts();
    // An empty cache passes null, which the callee ignores without running a callback.
    sendCachedPostSuccessFailureTryCount(posts.empty() ? nullptr : posts.front(), std::move(success), std::move(failure),
                                         kRetries);
}

void KLPostUtil::checkAndSendAllCachedPostWithSuccess(Callback success, Callback failure) {
    // The callbacks run once for each post that finishes, not once for the batch. cachedPosts()
    // returns a separate vector, so deleting a record does not disturb this loop.
    for (const auto& record : cachedPosts()) sendCachedPostSuccessFailureTryCount(record, success, failure, kRetries);
}

void KLPostUtil::sendCachedPostSuccessFailureTryCount(const std::shared_ptr<KLRealmPostCache>& record, Callback success,
                                                      Callback failure, int tryCount) {
    if (!record || record->isInvalidated()) return;
    sendPostingNotification();
    // An archive that does not hold a dictionary gives empty parameters.
    const Value unarchived = NSKeyedUnarchiver::unarchiveObjectWithData(record->paramsData());
    const ValueDictionary params = unarchived.dictionary() ? *unarchived.dictionary() : ValueDictionary();

    // Shared by the photo step and the post request. tryCount is the number of tries still left
    // after this one: starting from 2, attempts run with 2, 1 and 0, and the third failure deletes
    // the post and reports it. Earlier failures stay silent. Photos that got their id in one
    // attempt are not uploaded again in the next.
    auto attemptFailed = [record, success, failure, tryCount](const std::optional<std::string>& message, int code) {
        if (tryCount < 1) {
            deleteCachedPost(record);
            sendPostFailureNotificationErrorCode(message, code);
            if (failure) failure();
            return;
        }
        sendCachedPostSuccessFailureTryCount(record, success, failure, tryCount - 1);
    };

    std::vector<std::shared_ptr<KLRealmPostImage>> images;
    if (auto list = record->images()) {
        for (const auto& object : list->objects()) {
            if (auto image = std::dynamic_pointer_cast<KLRealmPostImage>(object)) images.push_back(image);
        }
    }
    uploadPhotosSuccessFailure(images, [record, params, success, attemptFailed](const std::string& joinedIds) {
        ValueDictionary sent = params;
        // Set on a copy, so the key is absent for a post without photos and the archived
        // parameters stay unchanged.
        if (!joinedIds.empty()) sent.set("images_ids", joinedIds);
        KLPhpClient::request(kAddPostPath, sent, [record, success, attemptFailed](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (!error && reply && KLPhpClient::replyHasCode(*reply, 0)) {
                deleteCachedPost(record);
                // The contains test is needed: operator[] on a const Json must not be given a
                // missing key. A null info simply yields no post id.
                const Json info = reply->contains("info") ? (*reply)["info"] : Json();
                sendPostSuccessNotification(postJsonText(info, "post_cid"));
                if (success) success();
                return;
            }
            attemptFailed(postReplyMessage(reply), postReplyCode(reply));
        });
    }, attemptFailed);
}

// Starts all missing uploads together and continues on the main queue when the group is empty. If
// no photo needs uploading, the group is empty from the start and the notify block is still
// queued.
void KLPostUtil::uploadPhotosSuccessFailure(const std::vector<std::shared_ptr<KLRealmPostImage>>& images,
                                            PhotosSuccess success, PhotosFailure failure) {
    auto group = dispatch_group_create();
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i] || images[i]->isInvalidated() || !images[i]->pid().empty()) continue;
        ValueDictionary params;
        params.set("user_id", KLAuth::userCid().value_or(""));
        params.set("image", Value(images[i]->image()));
        uploadPhotoWithParamsImagesIndexTryCountGroup(params, images, i, kRetries, group);
    }
    dispatch_group_notify(group, dispatch_get_main_queue(), [images, success, failure] {
        std::vector<std::optional<std::string>> ids;
        for (const auto& image : images) {
            // Ids are read back from the records, not from the replies, so photos uploaded in an
            // earlier attempt count too and the order stays that of the images.
            ids.push_back(image && !image->isInvalidated() ? std::optional<std::string>(image->pid()) : std::nullopt);
        }
        if (!checkImageIDArray(ids)) {
            // One missing id fails the whole attempt. There is no server message to pass on, so
            // the failure notification falls back to its standard text.
            if (failure) failure(std::nullopt, 0);
            return;
        }
        std::string joined;
        // Three photos give "12^34^56". Dereferencing each id relies on the check above having
        // rejected nullopt.
        for (const auto& id : ids) joined += (joined.empty() ? "" : "^") + *id;
        if (success) success(joined);
    });
}

void KLPostUtil::uploadPhotoWithParamsImagesIndexTryCountGroup(const ValueDictionary& params,
                                                               const std::vector<std::shared_ptr<KLRealmPostImage>>& images,
                                                               std::size_t index, int tryCount, const dispatch_group_t& group) {
    // Each call enters the group once and its completion leaves once; an unbalanced count would
    // block the notify forever or crash.
    dispatch_group_enter(group);
    KLPhpClient::upload(kUploadPhotoPath, params, [params, images, index, tryCount, group](const NSErrorPtr&, const std::optional<Json>& reply) {
        // Only a reply that is not a JSON object is retried here. An object with an error code
        // ends this upload with the pid still empty, which the id check later turns into a failed
        // attempt.
        if ((!reply || !reply->is_object()) && tryCount > 0) {
            uploadPhotoWithParamsImagesIndexTryCountGroup(params, images, index, tryCount - 1, group);
        } else if (reply && KLPhpClient::replyHasCode(*reply, 0)) {
            const Json info = reply->contains("info") ? (*reply)["info"] : Json();
            const auto imageId = postJsonText(info, "image_id");
            std::lock_guard lock(postPhotoIdLock());
            const auto& image = index < images.size() ? images[index] : nullptr;
            // The post can be deleted while its upload is under way, so the record is tested
            // again, under the lock, just before the write.
            if (imageId && image && !image->isInvalidated() && image->realm()) {
                auto realm = image->realm();
                realm->transactionWithBlock([&] { image->setPid(*imageId); });
            }
        }
        // Comes after a retry has entered the group, so the count goes from 1 to 2 and back to 1
        // and never touches zero between tries.
        dispatch_group_leave(group);
    }, KLPhpClient::UploadJPEG);
}

// An empty list passes, which lets a post without photos go on to the request.
bool KLPostUtil::checkImageIDArray(const std::vector<std::optional<std::string>>& ids) {
    for (const auto& id : ids) {
        if (!id || id->empty()) return false;
    }
    return true;
}

// ---- Notifications ----

void KLPostUtil::sendPostingNotification() {
    schedulePostNotification(kPostingText, ValueDictionary{{kPostStatusKey, Value(static_cast<std::int64_t>(KLPostStatusPosting))}});
}

void KLPostUtil::sendPostSuccessNotification(const std::optional<std::string>& postId) {
    ValueDictionary info{{kPostStatusKey, Value(static_cast<std::int64_t>(KLPostStatusPublished))}};
    // The key is left out when the reply carried no usable id.
    if (postId) info.set("post_id", *postId);
    schedulePostNotification(kPublishedText, info);
}

void KLPostUtil::sendPostFailureNotificationErrorCode(const std::optional<std::string>& message, std::int32_t code) {
    const std::string text = message && !message->empty() ? *message : std::string(kFailedText);
    // This one code is shown directly in a KLNotifyView and returns early, so no local
    // notification is scheduled for it.
    if (code == kTooManyPostsCode) {
        KLNotifyView::showMessage(text);
        return;
    }
    schedulePostNotification(text, ValueDictionary{{kPostStatusKey, Value(static_cast<std::int64_t>(KLPostStatusFailed))}});
}

std::shared_ptr<StatusBarBanner> KLPostUtil::postStatusBanner() {
    auto state = platform::Singleton<KLPostUtilState>::shared();
    // Created and coloured on first use, then reused.
    if (!state->banner) {
        state->banner = alloc<StatusBarBanner>();
        state->banner->setLabelBackgroundColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1));
        state->banner->setLabelTextColor(UIColor::whiteColor());
    }
    return state->banner;
}

void KLPostUtil::judgeAndDealPostNotification(const std::shared_ptr<UILocalNotification>& notification) {
    if (!notification) return;
    // A status of 0 is treated as not being about a post, so a status meant for the banner must be
    // non-zero.
    if (notification->userInfo()[kPostStatusKey].integerValue() == 0) return;
    auto banner = postStatusBanner();
    const std::string text = notification->alertBody();
    if (!banner->isShowing()) {
        banner->displayMessage(text, kBannerSeconds);
        return;
    }
    // A showing banner has to slide out first. The new text waits for kSlideDuration, and the
    // block keeps its own copies of the banner pointer and the text until then.
    banner->dismiss(true);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(StatusBarBanner::kSlideDuration * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [banner, text] { banner->displayMessage(text, kBannerSeconds); });
}
