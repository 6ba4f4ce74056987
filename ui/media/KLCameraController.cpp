/*
 * Runs a still camera inside the picker's navigation controller and passes the shot to the crop
 * screen. Loading the view creates the session, the optional crop guide, and the input and output;
 * appearing and disappearing start and stop the session. A shot travels from the capture callback
 * to the main queue, is stored, and is read back when the "edit" segue is prepared. The crop size
 * and the preferred camera come from the hosting picker, and without that host the screen has no
 * guide and uses the default camera.
 */
#include "ui/media/KLCameraController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/controllers/UIStoryboardSegue.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/media/KLCroperController.h"
#include "ui/media/KLImagePickerController.h"

KELO_CLASS(KLCameraController) {}

namespace {
constexpr const char kCameraRefusedText[] = "应用程序无法使用相机\n请在‘设置-隐私-相机’中开启权限";
}  // namespace

// ---- Preview view ----

std::shared_ptr<CALayer> KLCameraPreviewView::makeBackingLayer() const { return alloc<AVCaptureVideoPreviewLayer>(); }

// The cast succeeds because makeBackingLayer supplies a preview layer as this view's layer.
std::shared_ptr<AVCaptureVideoPreviewLayer> KLCameraPreviewView::previewLayer() const {
    return std::dynamic_pointer_cast<AVCaptureVideoPreviewLayer>(layer());
}

AVCaptureSessionRef KLCameraPreviewView::session() const {
    auto preview = previewLayer();
    return preview ? preview->session() : nullptr;
}

void KLCameraPreviewView::setSession(const AVCaptureSessionRef& session) {
    if (auto preview = previewLayer()) preview->setSession(session);
}

// ---- Camera screen ----

std::shared_ptr<KLImagePickerController> KLCameraController::hostController() const {
    return std::dynamic_pointer_cast<KLImagePickerController>(navigationController());
}

void KLCameraController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto host = hostController();
    const CGSize crop = host ? host->cropSize() : CGSizeZero;
    const long preferred = host ? host->prefferCamera() : 0;

    session_ = alloc<AVCaptureSession>();
    if (previewView_) {
        previewView_->setSession(session_);
        auto preview = previewView_->previewLayer();
        preview->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
        const CGRect b = previewView_->bounds();
        preview->setPosition(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
        if (crop.width != 0 || crop.height != 0) {
            maskLayer_ = CAShapeLayer::layer();
            // With the even-odd rule a point outside the crop rectangle lies in one rectangle of
            // the path and is painted, while a point inside it lies in two and stays clear. The
            // default rule could fill both and cover the crop area as well.
            maskLayer_->setFillRule(kCAFillRuleEvenOdd);
            maskLayer_->setFillColor(CGColorCreateGenericRGB(0, 0, 0, 0.8));
            maskLayer_->setStrokeColor(CGColorCreateGenericRGB(1, 1, 1, 1));
            maskLayer_->setLineWidth(1);
            preview->addSublayer(maskLayer_);
            // Has to follow the creation of the layer, since updateMaskPath returns at once while
            // maskLayer_ is null.
            updateMaskPath();
        }
    }

    AVCaptureDeviceRef device;
    // A preference below 1 means no particular camera. Otherwise the first device at that position
    // is taken, with the default device as the fallback when none matches.
    if (preferred < 1) {
        device = AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo);
    } else {
        for (const auto& d : AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)) {
            if (d->position() == preferred) {
                device = d;
                break;
            }
        }
        if (!device) device = AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo);
    }
    input_ = AVCaptureDeviceInput::deviceInputWithDevice(device, nullptr);
    // Opening the chosen device can fail, for instance when access is refused, so the default
    // device gets a second attempt.
    if (!input_) input_ = AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo), nullptr);
    // Leaving here keeps output_ null, which turns capture() into a no-op.
    if (!input_) {
        KLNotifyView::showMessage(kCameraRefusedText);
        return;
    }
    output_ = alloc<AVCaptureStillImageOutput>();
    output_->setOutputSettings({{AVVideoCodecKey, AVVideoCodecJPEG}});
    // Grouping the changes between begin and commit applies them to the session together. The
    // can-add checks matter because adding an unsupported input or output raises an exception.
    session_->beginConfiguration();
    if (session_->canAddInput(input_)) session_->addInput(input_);
    if (session_->canAddOutput(output_)) session_->addOutput(output_);
    session_->commitConfiguration();
}

void KLCameraController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The camera fills the screen under its own controls.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, animated);
}

void KLCameraController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Starting here instead of in viewDidLoad also revives the preview when the user comes back
    // from the crop screen, because captured() has stopped the session by then.
    if (session_) session_->startRunning();
}

void KLCameraController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (session_) session_->stopRunning();
}

void KLCameraController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // The preview's bounds may still change after loading, so the hole is centred again after each
    // layout pass.
    updateMaskPath();
}

void KLCameraController::updateMaskPath() {
    if (!maskLayer_ || !previewView_) return;
    auto host = hostController();
    const CGSize crop = host ? host->cropSize() : CGSizeZero;
    if (crop.width == 0 && crop.height == 0) return;
    const CGRect b = previewView_->bounds();
    auto path = CGPathCreateMutable();
    // Reaching 2 points beyond the preview on each side puts the outer rectangle's 1 point outline
    // outside the visible area, so only the crop rectangle shows a white border.
    CGPathAddRect(path, nullptr, CGRectInset(b, -2, -2));
    // Centres the hole: a 300 x 300 crop in a 320 x 480 preview starts at x = 10, y = 90.
    CGPathAddRect(path, nullptr, CGRectMake((b.size.width - crop.width) / 2, (b.size.height - crop.height) / 2, crop.width, crop.height));
    maskLayer_->setPath(path);
    maskLayer_->setFrame(b);
}

void KLCameraController::capture() {
    if (!output_) return;
    // A weak reference, so that a pending shot does not keep a closed screen alive.
    std::weak_ptr<KLCameraController> weak = self<KLCameraController>();
    output_->captureStillImageAsynchronouslyFromConnection(
        output_->connectionWithMediaType(AVMediaTypeVideo), [weak](const CMSampleBufferRef& buffer, const NSErrorPtr&) {
            if (!buffer) return;  // the user may shoot again
            auto jpeg = AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(buffer);
            auto image = jpeg ? UIImage::imageWithData(*jpeg) : nullptr;
            if (!image) return;
            // The capture system answers on its own queue; the screen changes on main.
            dispatch_async(dispatch_get_main_queue(), [weak, image] {
                if (auto me = weak.lock()) me->captured(image);
            });
        });
}

void KLCameraController::captured(const UIImageRef& image) {
    // Stored before the segue is performed, because prepareForSegue reads it from there.
    capturedImage_ = image;
    if (session_) session_->stopRunning();
    performSegueWithIdentifier("edit", self<NSObject>());
}

void KLCameraController::cancel() {
    // Dismisses through the picker, so the whole pick flow closes and not just this screen.
    if (auto host = hostController()) host->dismissViewControllerAnimated(true);
}

void KLCameraController::prepareForSegue(const std::shared_ptr<UIStoryboardSegue>& segue, const std::shared_ptr<NSObject>& sender) {
    UIViewController::prepareForSegue(segue, sender);
    // Other segues need no photo and pass through after the base class has seen them.
    if (segue->identifier() != "edit") return;
    if (auto croper = std::dynamic_pointer_cast<KLCroperController>(segue->destinationViewController())) {
        croper->setImage(capturedImage_);
    }
}
