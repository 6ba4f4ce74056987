#pragma once
// Sending companion posts. A published post is first written to the current user's object
// database (its parameters archived, each photo compressed to JPEG), then its photos without a
// server id are uploaded side by side (each tried up to three times on network failures, once
// when refused) and the post is sent to "/Post/addPost". An attempt that fails for any reason
// starts the next one, up to three in all; a post is removed from the database when the
// server has it or when its third attempt failed. Every attempt announces itself, and the
// outcome is told, as local notifications whose user info carries "post_status" (1 posting,
// 2 published, 3 failed); the app hands every local notification it receives to
// judgeAndDealPostNotification, which shows its text in the orange status-bar banner for 2.5 s.
// A failure answered 1752 (too many posts today) is a toast instead. At launch every cached
// post of the user is sent again, newest first, side by side.
//
// A post that cannot be cached (no database, a failed write) is not lost silently: the failed
// notification is scheduled, the failure callback runs and addPostSuccessFailure answers false,
// so the form that handed it over keeps it. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/UIImage.h"

class KLPostPublishModel;
class KLRealmPostCache;
class KLRealmPostImage;
class StatusBarBanner;
class UILocalNotification;

// The user-info key of the publishing notifications and its values.
inline constexpr const char* kPostStatusKey = "post_status";
enum KLPostStatus : int { KLPostStatusPosting = 1, KLPostStatusPublished = 2, KLPostStatusFailed = 3 };

class KLPostUtil {
public:
    using Callback = std::function<void()>;
    using PhotosSuccess = std::function<void(const std::string& joinedIds)>;
    using PhotosFailure = std::function<void(const std::optional<std::string>& message, int code)>;

    static constexpr const char* kAddPostPath = "/Post/addPost";
    static constexpr const char* kUploadPhotoPath = "/System/uploadPhoto";
    static constexpr const char* kPostingText = "正在发布动态...";
    static constexpr const char* kPublishedText = "你的结伴动态已成功发布";
    static constexpr const char* kFailedText = "动态发布失败，请检查网络后重新发布";
    static constexpr int kTooManyPostsCode = 1752;
    static constexpr int kRetries = 2;
    static constexpr double kBannerSeconds = 2.5;

    // True when the post is kept (cached) and on its way; false when it could not be cached
    // (and nothing is sent).
    static bool addPostSuccessFailure(const std::shared_ptr<KLPostPublishModel>& model, Callback success, Callback failure);
    // The "/Post/addPost" parameters of the model (without the photo ids).
    static ValueDictionary paramsWithModel(const KLPostPublishModel& model);
    static std::shared_ptr<KLRealmPostCache> cachePostWithModelParams(const KLPostPublishModel& model,
                                                                      const ValueDictionary& params);
    static void sendLastCachedPostWithSuccessFailure(Callback success, Callback failure);
    static void checkAndSendAllCachedPostWithSuccess(Callback success, Callback failure);
    static void sendCachedPostSuccessFailureTryCount(const std::shared_ptr<KLRealmPostCache>& record, Callback success,
                                                     Callback failure, int tryCount);
    static void uploadPhotosSuccessFailure(const std::vector<std::shared_ptr<KLRealmPostImage>>& images,
                                           PhotosSuccess success, PhotosFailure failure);
    static void uploadPhotoWithParamsImagesIndexTryCountGroup(const ValueDictionary& params,
                                                              const std::vector<std::shared_ptr<KLRealmPostImage>>& images,
                                                              std::size_t index, int tryCount, const dispatch_group_t& group);
    static bool checkImageIDArray(const std::vector<std::optional<std::string>>& ids);

    // The JPEG quality of a photo whose full-quality encoding has this many bytes: 0.5 up to
    // 4 MiB, else 0.5 × 4 / MiB.
    static double compressionQualityForBytes(std::size_t bytes);
    static NSData compressedPhoto(const UIImageRef& image);

    static void sendPostingNotification();
    static void sendPostSuccessNotification(const std::optional<std::string>& postId);
    static void sendPostFailureNotificationErrorCode(const std::optional<std::string>& message, std::int32_t code);
    static void judgeAndDealPostNotification(const std::shared_ptr<UILocalNotification>& notification);
    // The banner of the publishing statuses (made on first use, kept for the process).
    static std::shared_ptr<StatusBarBanner> postStatusBanner();

    // The cached posts of the current user, newest first.
    static std::vector<std::shared_ptr<KLRealmPostCache>> cachedPosts();
};
