#pragma once
// The camera screen of the pick flow: the preferred camera's picture under a guide that dims
// everything outside the crop rectangle, a shutter and a cancel. A still goes to the crop
// screen (segue "edit").

#include <memory>

#include "platform/graphics/UIImage.h"
#include "platform/services/media/AVCaptureDevice.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/view/UIView.h"

class CAShapeLayer;
class KLImagePickerController;

// A view whose layer is the capture preview.
class KLCameraPreviewView : public UIView {
public:
    std::shared_ptr<CALayer> makeBackingLayer() const override;
    AVCaptureSessionRef session() const;
    void setSession(const AVCaptureSessionRef& session);
    std::shared_ptr<AVCaptureVideoPreviewLayer> previewLayer() const;
};

class KLCameraController : public UIViewController {
public:
    const std::shared_ptr<KLCameraPreviewView>& previewView() const { return previewView_; }
    void setPreviewView(const std::shared_ptr<KLCameraPreviewView>& view) { previewView_ = view; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(const std::shared_ptr<UIStoryboardSegue>& segue, const std::shared_ptr<NSObject>& sender) override;

    void capture();
    void cancel();

    std::shared_ptr<KLImagePickerController> hostController() const;
    const AVCaptureSessionRef& session() const { return session_; }
    const AVCaptureDeviceInputRef& input() const { return input_; }
    const std::shared_ptr<CAShapeLayer>& maskLayer() const { return maskLayer_; }
    const UIImageRef& capturedImage() const { return capturedImage_; }

private:
    void updateMaskPath();
    void captured(const UIImageRef& image);

    std::shared_ptr<KLCameraPreviewView> previewView_;
    AVCaptureSessionRef session_;
    AVCaptureDeviceInputRef input_;
    AVCaptureStillImageOutputRef output_;
    std::shared_ptr<CAShapeLayer> maskLayer_;
    UIImageRef capturedImage_;
};
using KLCameraControllerRef = std::shared_ptr<KLCameraController>;
