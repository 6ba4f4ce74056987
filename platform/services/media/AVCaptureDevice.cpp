/*
 * Models the cameras, the session that joins one camera to its outputs, and the preview layer that
 * draws the camera's picture. A device is wrapped in an input, the input is added to a session,
 * and an output in that session then supplies the connection a still is taken through. The session
 * owns its inputs and outputs, while outputs, connections and the session's list of layers point
 * back weakly, so no ownership cycle forms. Changes to inputs or to the running state reach the
 * layers through changed(), which stays quiet while a configuration is open.
 */
#include "platform/services/media/AVCaptureDevice.h"

#include <algorithm>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/media/AVAudioSession.h"
#include "platform/services/media/CameraStandIn.h"
#include "platform/uikit/view/CATransaction.h"

namespace {

// Asks for the present cameras on each call, so the result can differ from when a device object
// was made. An unspecified position is never present.
bool captureHasPosition(AVCaptureDevicePosition position) {
    using platform::camera::Devices;
    const Devices d = platform::camera::devices();
    if (position == AVCaptureDevicePositionBack) return d == Devices::Back || d == Devices::Both;
    if (position == AVCaptureDevicePositionFront) return d == Devices::Front || d == Devices::Both;
    return false;
}

NSErrorPtr captureError(long code, const std::string& text) {
    return NSError::errorWithDomain(AVFoundationErrorDomain, code, text);
}

// The queue is created once, on first use, and is never destroyed, so callbacks can still be
// queued during program exit. Being serial, it starts the handlers in the order they were queued.
dispatch_queue_t captureCallbackQueue() {
    static auto* queue = new dispatch_queue_t(dispatch_queue_create("com.apple.avfoundation.stillimageoutput", DISPATCH_QUEUE_SERIAL));
    return *queue;
}

}  // namespace

// ---- Devices ----

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::defaultDeviceWithMediaType(const std::string& mediaType) {
    auto all = devicesWithMediaType(mediaType);
    // Relies on devicesWithMediaType() listing the back camera first.
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devicesWithMediaType(const std::string& mediaType) {
    std::vector<std::shared_ptr<AVCaptureDevice>> out;
    if (mediaType != AVMediaTypeVideo) return out;
    for (AVCaptureDevicePosition p : {AVCaptureDevicePositionBack, AVCaptureDevicePositionFront}) {
        // Each call makes new device objects, so two lookups of one camera give different
        // pointers; compare them with isEqual(), which goes by position.
        if (captureHasPosition(p)) out.push_back(alloc<AVCaptureDevice>(p));
    }
    return out;
}

std::string AVCaptureDevice::uniqueID() const {
    return position_ == AVCaptureDevicePositionFront ? "com.apple.avfoundation.avcapturedevice.built-in_video:1"
                                                     : "com.apple.avfoundation.avcapturedevice.built-in_video:0";
}

std::string AVCaptureDevice::localizedName() const {
    return position_ == AVCaptureDevicePositionFront ? "Front Camera" : "Back Camera";
}

bool AVCaptureDevice::hasMediaType(const std::string& mediaType) const { return mediaType == AVMediaTypeVideo; }

bool AVCaptureDevice::isEqual(const NSObject* other) const {
    auto device = dynamic_cast<const AVCaptureDevice*>(other);
    return device && device->position_ == position_;
}

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::deviceInputWithDevice(const AVCaptureDeviceRef& device,
                                                                                 NSErrorPtr* error) {
    auto fail = [&](long code, const std::string& text) -> std::shared_ptr<AVCaptureDeviceInput> {
        if (error) *error = captureError(code, text);
        return nullptr;
    };
    // The checks run from missing device to refused access to scripted failure, and the first that
    // applies sets the error. The scripted failure is asked for last, so an attempt that fails
    // earlier does not reach it.
    if (!device || !captureHasPosition(device->position())) return fail(AVErrorDeviceNotConnected, "Cannot Record");
    if (!platform::camera::accessGranted()) {
        return fail(AVErrorApplicationIsNotAuthorizedToUseDevice, "Cannot use " + device->localizedName());
    }
    if (platform::camera::takeInputFailure()) return fail(AVErrorMediaServicesWereReset, "Cannot Record");
    return alloc<AVCaptureDeviceInput>(device);
}

// ---- Outputs ----

bool AVCaptureConnection::isActive() const {
    // The connection holds its session weakly, so it turns inactive once the session is gone.
    auto session = session_.lock();
    return enabled_ && session && session->isRunning() && session->camera() != nullptr;
}

AVCaptureConnectionRef AVCaptureOutput::connectionWithMediaType(const std::string& mediaType) {
    auto session = session_.lock();
    if (mediaType != AVMediaTypeVideo || !session || !session->camera()) return nullptr;
    // The connection is made on first request and then reused, so a setEnabled(false) on it still
    // holds when the caller asks again.
    if (!connection_) connection_ = alloc<AVCaptureConnection>(session, weakSelf<AVCaptureOutput>());
    return connection_;
}

std::vector<AVCaptureConnectionRef> AVCaptureOutput::connections() {
    auto c = connectionWithMediaType(AVMediaTypeVideo);
    return c ? std::vector<AVCaptureConnectionRef>{c} : std::vector<AVCaptureConnectionRef>{};
}

// Settles the result during the call itself: the picture is fetched, or the error chosen, before
// anything is queued. Only the delivery is asynchronous, so stopping the session after this
// returns does not change what the handler gets.
void AVCaptureStillImageOutput::captureStillImageAsynchronouslyFromConnection(const AVCaptureConnectionRef& connection,
                                                                              CompletionHandler handler) {
    CMSampleBufferRef buffer;
    NSErrorPtr error;
    auto session = connection ? connection->session() : nullptr;
    if (!connection || !connection->isActive() || !session) {
        error = captureError(AVErrorSessionNotRunning, "Cannot Complete Action");
    } else {
        auto scripted = platform::camera::takeNextCapture();
        // There are two levels of optional here. An outer value means the capture is scripted and
        // replaces the camera picture, even when its inner value is empty, which then leads to the
        // error below. Without an outer value the session's camera is asked.
        std::optional<NSData> jpeg = scripted ? *scripted : platform::camera::stillImageData(session->camera()->position());
        if (jpeg) buffer = alloc<CMSampleBuffer>(std::move(*jpeg));
        else error = captureError(AVErrorMediaServicesWereReset, "Cannot Complete Action");
    }
    capturing_ = true;
    // The weak pointer keeps a pending capture from extending the output's life; the handler is
    // called even if the output has gone by then.
    std::weak_ptr<AVCaptureStillImageOutput> weak = self<AVCaptureStillImageOutput>();
    dispatch_async(captureCallbackQueue(), [weak, handler = std::move(handler), buffer, error] {
        // Cleared before the handler runs, so a handler that looks at isCapturingStillImage() does
        // not see its own capture as pending.
        if (auto output = weak.lock()) output->capturing_ = false;
        if (handler) handler(buffer, error);
    });
}

std::optional<NSData> AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(const CMSampleBufferRef& buffer) {
    if (!buffer) return std::nullopt;
    return buffer->jpeg();
}

// ---- Session ----

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureInput>& input) const {
    // Inputs are matched by pointer, not by isEqual(). A second input object for the same camera
    // gets past this line and is refused by the camera check below.
    if (!input || std::find(inputs_.begin(), inputs_.end(), input) != inputs_.end()) return false;
    // One camera at a time.
    return !(std::dynamic_pointer_cast<AVCaptureDeviceInput>(input) && camera());
}

void AVCaptureSession::addInput(const std::shared_ptr<AVCaptureInput>& input) {
    // A refused input is dropped silently, so callers that need to know must ask canAddInput()
    // first.
    if (!canAddInput(input)) return;
    inputs_.push_back(input);
    changed();
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureInput>& input) {
    std::erase(inputs_, input);
    changed();
}

bool AVCaptureSession::canAddOutput(const AVCaptureOutputRef& output) const {
    // The last condition refuses an output that still belongs to any living session, this one or
    // another. An output whose session has been destroyed can be added again, because its weak
    // pointer no longer locks.
    return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end() && !output->session_.lock();
}

void AVCaptureSession::addOutput(const AVCaptureOutputRef& output) {
    if (!canAddOutput(output)) return;
    output->session_ = weakSelf<AVCaptureSession>();
    outputs_.push_back(output);
}

void AVCaptureSession::removeOutput(const AVCaptureOutputRef& output) {
    if (!output) return;
    // The links are cleared only if the output was really in this session; otherwise the call
    // would detach an output that belongs to another one.
    if (std::erase(outputs_, output) > 0) {
        output->session_.reset();
        // The cached connection is bound to this session, so it has to go; after a move to another
        // session the output would otherwise hand out a connection to the old one.
        output->connection_.reset();
    }
}

void AVCaptureSession::commitConfiguration() {
    // Configurations nest by count: after two begins, the first commit goes from 2 to 1 and
    // changed() still does nothing, and the second reaches 0 and refreshes the layers. A commit
    // without a begin leaves the count at 0.
    if (configuring_ > 0) --configuring_;
    changed();
}

void AVCaptureSession::startRunning() {
    // Takes effect at once even inside an open configuration; only the layers' refresh waits for
    // the commit.
    running_ = true;
    changed();
}

void AVCaptureSession::stopRunning() {
    running_ = false;
    changed();
}

AVCaptureDeviceRef AVCaptureSession::camera() const {
    for (const auto& input : inputs_) {
        // Inputs of other kinds are skipped. canAddInput() admits no further device input once a
        // camera is found here, so the first match is the only one.
        if (auto device = std::dynamic_pointer_cast<AVCaptureDeviceInput>(input)) return device->device();
    }
    return nullptr;
}

void AVCaptureSession::attachPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer) {
    // Layers are held weakly and do not sign off when destroyed, so dead entries are swept out
    // whenever a new layer is attached.
    std::erase_if(previews_, [](const auto& weak) { return weak.expired(); });
    previews_.push_back(layer);
}

void AVCaptureSession::changed() {
    if (configuring_ > 0) return;
    for (const auto& weak : previews_) {
        if (auto layer = weak.lock()) layer->refreshPicture();
    }
}

// ---- Preview ----

AVCaptureVideoPreviewLayer::AVCaptureVideoPreviewLayer() {
    setBackgroundColor(CGColorCreateGenericRGB(0, 0, 0, 1));
    setMasksToBounds(true);
    // Called although gravity_ already has this value, because the setter also sets the contents
    // gravity that the base layer draws with.
    setVideoGravity(AVLayerVideoGravityResizeAspect);
}

std::shared_ptr<AVCaptureVideoPreviewLayer> AVCaptureVideoPreviewLayer::layerWithSession(const AVCaptureSessionRef& session) {
    auto layer = alloc<AVCaptureVideoPreviewLayer>();
    // Done after alloc and not in the constructor, since setSession() hands the session a shared
    // pointer to the layer.
    layer->setSession(session);
    return layer;
}

void AVCaptureVideoPreviewLayer::setSession(const AVCaptureSessionRef& session) {
    session_ = session;
    if (session) session->attachPreviewLayer(self<AVCaptureVideoPreviewLayer>());
    // Also needed when the session is null: it then clears the picture left by the previous one.
    refreshPicture();
}

void AVCaptureVideoPreviewLayer::setVideoGravity(const std::string& gravity) {
    // The string is kept as given, even if unknown; an unknown gravity is drawn as aspect fit.
    gravity_ = gravity;
    if (gravity == AVLayerVideoGravityResizeAspectFill) setContentsGravity(kCAGravityResizeAspectFill);
    else if (gravity == AVLayerVideoGravityResize) setContentsGravity(kCAGravityResize);
    else setContentsGravity(kCAGravityResizeAspect);
}

void AVCaptureVideoPreviewLayer::refreshPicture() {
    // Stays null if any step below fails, such as a stopped session, no camera or undecodable
    // data, and setting null contents then blanks the layer.
    UIImageRef picture;
    if (session_ && session_->isRunning()) {
        if (auto camera = session_->camera()) {
            if (auto jpeg = platform::camera::stillImageData(camera->position())) {
                if (auto image = UIImage::imageWithData(*jpeg)) {
                    // The preview shows the scene upright, as the camera sees it.
                    picture = UIImage::imageWithCGImage(platform::uprightBitmap(image->CGImage(), image->imageOrientation()));
                }
            }
        }
    }
    CATransaction::begin();
    // Changing a layer's contents normally starts an implicit animation; without this, each
    // refresh would fade from the old picture to the new. The surrounding transaction limits the
    // setting to this one change.
    CATransaction::setDisableActions(true);
    setContents(picture);
    CATransaction::commit();
}

std::shared_ptr<CALayer> AVCaptureVideoPreviewLayer::makeCopy() const {
    auto copy = alloc<AVCaptureVideoPreviewLayer>();
    copyPropertiesInto(*copy);
    copy->session_ = session_;
    copy->gravity_ = gravity_;
    return copy;
}
