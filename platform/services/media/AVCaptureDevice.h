#pragma once
// The cameras, the inputs made of them, and the capture session with its still-image output
// and preview layer (see CameraStandIn.h for what tests control). A still is asked for
// asynchronously and answered on a queue of the capture system; the preview layer draws the
// picture of the running session's camera with its video gravity.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/view/CALayer.h"

inline constexpr const char AVMediaTypeVideo[] = "vide";
inline constexpr const char AVMediaTypeAudio[] = "soun";

inline constexpr const char AVCaptureSessionPresetHigh[] = "AVCaptureSessionPresetHigh";
inline constexpr const char AVCaptureSessionPresetPhoto[] = "AVCaptureSessionPresetPhoto";

inline constexpr const char AVVideoCodecKey[] = "AVVideoCodecKey";
inline constexpr const char AVVideoCodecJPEG[] = "jpeg";

inline constexpr const char AVLayerVideoGravityResize[] = "AVLayerVideoGravityResize";
inline constexpr const char AVLayerVideoGravityResizeAspect[] = "AVLayerVideoGravityResizeAspect";
inline constexpr const char AVLayerVideoGravityResizeAspectFill[] = "AVLayerVideoGravityResizeAspectFill";

enum AVCaptureDevicePosition : long {
    AVCaptureDevicePositionUnspecified = 0,
    AVCaptureDevicePositionBack = 1,
    AVCaptureDevicePositionFront = 2,
};

// AVFoundationErrorDomain codes.
enum : long {
    AVErrorDeviceNotConnected = -11814,
    AVErrorSessionNotRunning = -11803,
    AVErrorApplicationIsNotAuthorizedToUseDevice = -11852,
    AVErrorMediaServicesWereReset = -11819,
};

class AVCaptureDevice : public NSObject {
public:
    // The back camera, else the front one; nullptr without a camera (or for another type).
    static std::shared_ptr<AVCaptureDevice> defaultDeviceWithMediaType(const std::string& mediaType);
    // Back first, then front.
    static std::vector<std::shared_ptr<AVCaptureDevice>> devicesWithMediaType(const std::string& mediaType);

    AVCaptureDevicePosition position() const { return position_; }
    std::string uniqueID() const;
    std::string localizedName() const;
    bool hasMediaType(const std::string& mediaType) const;

    explicit AVCaptureDevice(AVCaptureDevicePosition position) : position_(position) {}

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override { return static_cast<std::size_t>(position_); }

private:
    AVCaptureDevicePosition position_;
};
using AVCaptureDeviceRef = std::shared_ptr<AVCaptureDevice>;

class AVCaptureInput : public NSObject {};

class AVCaptureDeviceInput : public AVCaptureInput {
public:
    // nullptr and an error without a device, without access, or on a scripted failure.
    static std::shared_ptr<AVCaptureDeviceInput> deviceInputWithDevice(const AVCaptureDeviceRef& device, NSErrorPtr* error);
    const AVCaptureDeviceRef& device() const { return device_; }

    explicit AVCaptureDeviceInput(AVCaptureDeviceRef device) : device_(std::move(device)) {}

private:
    AVCaptureDeviceRef device_;
};
using AVCaptureDeviceInputRef = std::shared_ptr<AVCaptureDeviceInput>;

class AVCaptureSession;
class AVCaptureOutput;

class AVCaptureConnection : public NSObject {
public:
    AVCaptureConnection(std::weak_ptr<AVCaptureSession> session, std::weak_ptr<AVCaptureOutput> output)
        : session_(std::move(session)), output_(std::move(output)) {}
    // Enabled and its session runs with a camera.
    bool isActive() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    std::shared_ptr<AVCaptureSession> session() const { return session_.lock(); }

private:
    std::weak_ptr<AVCaptureSession> session_;
    std::weak_ptr<AVCaptureOutput> output_;
    bool enabled_ = true;
};
using AVCaptureConnectionRef = std::shared_ptr<AVCaptureConnection>;

class AVCaptureOutput : public NSObject {
public:
    // The video connection while the output is in a session that has a camera input.
    AVCaptureConnectionRef connectionWithMediaType(const std::string& mediaType);
    std::vector<AVCaptureConnectionRef> connections();

private:
    friend class AVCaptureSession;
    std::weak_ptr<AVCaptureSession> session_;
    AVCaptureConnectionRef connection_;
};
using AVCaptureOutputRef = std::shared_ptr<AVCaptureOutput>;

// What a still-image capture hands over: the JPEG.
class CMSampleBuffer : public NSObject {
public:
    explicit CMSampleBuffer(NSData jpeg) : jpeg_(std::move(jpeg)) {}
    const NSData& jpeg() const { return jpeg_; }

private:
    NSData jpeg_;
};
using CMSampleBufferRef = std::shared_ptr<CMSampleBuffer>;

class AVCaptureStillImageOutput : public AVCaptureOutput {
public:
    using CompletionHandler = std::function<void(const CMSampleBufferRef& buffer, const NSErrorPtr& error)>;

    const ValueDictionary& outputSettings() const { return outputSettings_; }
    void setOutputSettings(const ValueDictionary& settings) { outputSettings_ = settings; }
    // The handler runs once on a queue of the capture system: the still, or no buffer and an
    // error (no active connection, or the camera gave nothing).
    void captureStillImageAsynchronouslyFromConnection(const AVCaptureConnectionRef& connection, CompletionHandler handler);
    bool isCapturingStillImage() const { return capturing_; }
    static std::optional<NSData> jpegStillImageNSDataRepresentation(const CMSampleBufferRef& buffer);

private:
    ValueDictionary outputSettings_;
    bool capturing_ = false;
};
using AVCaptureStillImageOutputRef = std::shared_ptr<AVCaptureStillImageOutput>;

class AVCaptureVideoPreviewLayer;

class AVCaptureSession : public NSObject {
public:
    const std::string& sessionPreset() const { return preset_; }
    void setSessionPreset(const std::string& preset) { preset_ = preset; }
    void beginConfiguration() { ++configuring_; }
    void commitConfiguration();

    // One camera input at a time; an input already added cannot be added again.
    bool canAddInput(const std::shared_ptr<AVCaptureInput>& input) const;
    void addInput(const std::shared_ptr<AVCaptureInput>& input);
    void removeInput(const std::shared_ptr<AVCaptureInput>& input);
    const std::vector<std::shared_ptr<AVCaptureInput>>& inputs() const { return inputs_; }
    bool canAddOutput(const AVCaptureOutputRef& output) const;
    void addOutput(const AVCaptureOutputRef& output);
    void removeOutput(const AVCaptureOutputRef& output);
    const std::vector<AVCaptureOutputRef>& outputs() const { return outputs_; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return running_; }

    // The camera of the session's input, or nullptr.
    AVCaptureDeviceRef camera() const;
    // Preview layers showing the session hear of its changes.
    void attachPreviewLayer(const std::shared_ptr<AVCaptureVideoPreviewLayer>& layer);

private:
    void changed();

    std::string preset_ = AVCaptureSessionPresetHigh;
    std::vector<std::shared_ptr<AVCaptureInput>> inputs_;
    std::vector<AVCaptureOutputRef> outputs_;
    std::vector<std::weak_ptr<AVCaptureVideoPreviewLayer>> previews_;
    int configuring_ = 0;
    bool running_ = false;
};
using AVCaptureSessionRef = std::shared_ptr<AVCaptureSession>;

class AVCaptureVideoPreviewLayer : public CALayer {
public:
    AVCaptureVideoPreviewLayer();
    // initWithSession: / layerWithSession:
    static std::shared_ptr<AVCaptureVideoPreviewLayer> layerWithSession(const AVCaptureSessionRef& session);

    AVCaptureSessionRef session() const { return session_; }
    void setSession(const AVCaptureSessionRef& session);
    const std::string& videoGravity() const { return gravity_; }
    void setVideoGravity(const std::string& gravity);

    // Shows the running session's camera picture (or nothing).
    void refreshPicture();

    std::shared_ptr<CALayer> makeCopy() const override;

private:
    AVCaptureSessionRef session_;
    std::string gravity_ = AVLayerVideoGravityResizeAspect;
};
using AVCaptureVideoPreviewLayerRef = std::shared_ptr<AVCaptureVideoPreviewLayer>;
