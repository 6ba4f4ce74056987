// The camera stand-ins as the camera screen uses them: devices by position, inputs that fail
// as a refused or missing camera does, stills answered on the capture system's queue, and the
// preview showing the running camera's picture.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/media/AVCaptureDevice.h"
#include "platform/services/media/CameraStandIn.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace camera = platform::camera;

// Drives the capture classes against the simulated cameras; rig() builds a running session and
// shoot() takes one still through it and waits for the answer.
class CameraStandInTest : public kelotest::VirtualClockTest {
protected:
    // A running session with the camera at the position and a still output.
    struct Rig {
        AVCaptureSessionRef session;
        AVCaptureStillImageOutputRef output;
    };
    // If no device has the position, device stays null, no input is created and the session runs
    // with an output only. Tests that need the camera should check the session's inputs first.
    Rig rig(AVCaptureDevicePosition position) {
        Rig r;
        r.session = alloc<AVCaptureSession>();
        r.output = alloc<AVCaptureStillImageOutput>();
        r.output->setOutputSettings({{AVVideoCodecKey, AVVideoCodecJPEG}});
        AVCaptureDeviceRef device;
        for (const auto& d : AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)) {
            if (d->position() == position) device = d;
        }
        auto input = AVCaptureDeviceInput::deviceInputWithDevice(device, nullptr);
        // Input and output are added inside one configuration block, and the session starts only
        // after the commit.
        r.session->beginConfiguration();
        if (input && r.session->canAddInput(input)) r.session->addInput(input);
        if (r.session->canAddOutput(r.output)) r.session->addOutput(r.output);
        r.session->commitConfiguration();
        r.session->startRunning();
        return r;
    }
    struct Shot {
        int calls = 0;
        CMSampleBufferRef buffer;
        NSErrorPtr error;
        // Starts as true so that a handler that never ran cannot pass for one that ran off the
        // main thread.
        bool onMain = true;
    };
    // The handler writes into the local shot by reference, so it has to run before this function
    // returns; runUntilIdle() gives it that chance.
    Shot shoot(const Rig& r) {
        Shot shot;
        r.output->captureStillImageAsynchronouslyFromConnection(
            r.output->connectionWithMediaType(AVMediaTypeVideo), [&](const CMSampleBufferRef& b, const NSErrorPtr& e) {
                ++shot.calls;
                shot.buffer = b;
                shot.error = e;
                shot.onMain = NSThread::isMainThread();
            });
        // Still zero here, because the answer must not arrive inside the capture call itself.
        EXPECT_EQ(shot.calls, 0) << "answered after the call";
        runUntilIdle();
        return shot;
    }
};

TEST_F(CameraStandInTest, DevicesByPosition) {
    struct Case {
        camera::Devices devices;
        std::vector<long> positions;
        long defaultPosition;  // 0: none
    };
    // With both cameras present the back one is listed first and is also the default; the
    // positions are compared in order, so {2, 1} would fail.
    const Case cases[] = {
        {camera::Devices::None, {}, 0},
        {camera::Devices::Back, {1}, 1},
        {camera::Devices::Front, {2}, 2},
        {camera::Devices::Both, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        camera::setDevices(c.devices);
        std::vector<long> positions;
        for (const auto& d : AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo)) positions.push_back(d->position());
        EXPECT_EQ(positions, c.positions);
        auto fallback = AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo);
        // A missing default device is mapped to 0, so it can be compared with the table as a plain
        // number.
        EXPECT_EQ(fallback ? static_cast<long>(fallback->position()) : 0L, c.defaultPosition);
        EXPECT_TRUE(AVCaptureDevice::devicesWithMediaType(AVMediaTypeAudio).empty());
    }
}

TEST_F(CameraStandInTest, InputsFailWithoutACameraWithoutAccessOrWhenScripted) {
    auto back = AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo);
    ASSERT_TRUE(back);
    NSErrorPtr error;
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(nullptr, &error));
    EXPECT_EQ(error->code(), AVErrorDeviceNotConnected);

    // Two failures are scripted and three inputs requested: the first two calls fail, with or
    // without an error pointer, and the third succeeds. That also leaves the count at zero, so the
    // later refusals have other causes.
    camera::failNextInputCreations(2);
    error = nullptr;
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(back, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(back, nullptr));
    EXPECT_TRUE(AVCaptureDeviceInput::deviceInputWithDevice(back, nullptr));

    camera::setAccessGranted(false);
    // Cleared so that the code checked below comes from this call and not from an earlier failure.
    error = nullptr;
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(back, &error));
    EXPECT_EQ(error->code(), AVErrorApplicationIsNotAuthorizedToUseDevice);
    camera::setAccessGranted(true);

    // The device object was obtained while both cameras existed. Holding on to it must not help
    // once only the front camera is left.
    camera::setDevices(camera::Devices::Front);
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(back, nullptr)) << "the back camera is gone";
}

TEST_F(CameraStandInTest, StillsComeOnTheCaptureQueue) {
    // No still is set in this test, so the comparison below needs the configured back camera image
    // to have the same bytes as this fixture.
    const auto fixture = NSData::dataWithContentsOfFile(fixturePath("media/camera_back.jpg"));
    ASSERT_TRUE(fixture);
    auto r = rig(AVCaptureDevicePositionBack);
    // Confirms that rig() really found the camera; otherwise the later failures would point at the
    // wrong cause.
    ASSERT_EQ(r.session->inputs().size(), 1u);
    Shot shot = shoot(r);
    ASSERT_EQ(shot.calls, 1);
    EXPECT_FALSE(shot.onMain);
    EXPECT_FALSE(shot.error);
    auto jpeg = AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(shot.buffer);
    ASSERT_TRUE(jpeg);
    // Compares whole files byte for byte, so re-encoding the picture or dropping its metadata
    // would fail here.
    EXPECT_EQ(*jpeg, *fixture);
    auto image = UIImage::imageWithData(*jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageOrientation(), UIImageOrientationRight) << "the EXIF orientation rides along";

    // A scripted capture of nothing, then of another picture, then the camera's own again.
    camera::setNextCapture(std::nullopt);
    // Uses up the scripted empty answer, which reaches the handler as an error without a buffer.
    shot = shoot(r);
    EXPECT_FALSE(shot.buffer);
    EXPECT_TRUE(shot.error);
    const auto front = NSData::dataWithContentsOfFile(fixturePath("media/camera_front.jpg"));
    camera::setNextCapture(front);
    EXPECT_EQ(AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(shoot(r).buffer), front);
    // The second shot after scripting the front picture returns the back fixture again, which
    // shows that a scripted capture serves one shot only.
    EXPECT_EQ(AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(shoot(r).buffer), fixture);

    // A stopped session gives nothing.
    r.session->stopRunning();
    // The handler still runs exactly once on a stopped session, so a caller waiting for an answer
    // is not left hanging.
    shot = shoot(r);
    EXPECT_EQ(shot.calls, 1);
    EXPECT_FALSE(shot.buffer);
    EXPECT_EQ(shot.error->code(), AVErrorSessionNotRunning);

    // The front camera shoots its own still.
    auto f = rig(AVCaptureDevicePositionFront);
    EXPECT_EQ(AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(shoot(f).buffer), front);
    // A camera without a still gives nothing.
    camera::setStillImageFile(AVCaptureDevicePositionFront, "");
    EXPECT_TRUE(shoot(f).error);
}

// A connection needs a camera input: adding the output and starting the session are not enough to
// create one.
TEST_F(CameraStandInTest, AnOutputWithoutACameraHasNoConnection) {
    auto session = alloc<AVCaptureSession>();
    auto output = alloc<AVCaptureStillImageOutput>();
    EXPECT_FALSE(output->connectionWithMediaType(AVMediaTypeVideo));
    session->addOutput(output);
    session->startRunning();
    EXPECT_FALSE(output->connectionWithMediaType(AVMediaTypeVideo));
    int calls = 0;
    // Even a null connection must be answered, with an error and no buffer. The counter is checked
    // after the loop has run idle, because the handler is not expected to have run before that.
    output->captureStillImageAsynchronouslyFromConnection(nullptr, [&](const CMSampleBufferRef& b, const NSErrorPtr& e) {
        ++calls;
        EXPECT_FALSE(b);
        EXPECT_TRUE(e);
    });
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    // One camera at a time.
    auto input = AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo), nullptr);
    ASSERT_TRUE(session->canAddInput(input));
    session->addInput(input);
    // Refused although it is the very input already in the session; the front input below is
    // refused as well, and is accepted only after the first one is removed.
    EXPECT_FALSE(session->canAddInput(input));
    // Here back() is the last element of the list, not the back camera: the devices come as {1,
    // 2}, so this picks the front one.
    auto front = AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo).back(), nullptr);
    EXPECT_FALSE(session->canAddInput(front));
    session->removeInput(input);
    EXPECT_TRUE(session->canAddInput(front));
}

TEST_F(CameraStandInTest, ThePreviewShowsTheRunningCameraUpright) {
    auto session = alloc<AVCaptureSession>();
    auto preview = AVCaptureVideoPreviewLayer::layerWithSession(session);
    preview->setVideoGravity(AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(preview->contentsGravity(), kCAGravityResizeAspectFill);
    EXPECT_FALSE(preview->contents());
    session->addInput(AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo), nullptr));
    EXPECT_FALSE(preview->contents()) << "nothing shows until the session runs";
    session->startRunning();
    // The cast matters because contents() is not typed as an image; a null result stops the test
    // before the picture is used.
    auto picture = std::dynamic_pointer_cast<UIImage>(preview->contents());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageOrientation(), UIImageOrientationUp);
    // A still marked Right is stored lying on its side, 160 wide and 120 high, so drawing it
    // upright swaps the sides to 120 by 160.
    EXPECT_EQ(picture->size(), CGSizeMake(120, 160)) << "the Right-oriented still, shown upright";
    session->stopRunning();
    EXPECT_FALSE(preview->contents());
}

TEST_F(CameraStandInTest, DriverHooks) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string error;
    };
    // The rows run in order on shared state, and each rejected command follows an accepted one for
    // the same hook. The checks after the loop therefore also prove that "three", "0", "broken"
    // and the missing file changed nothing.
    const Case cases[] = {
        {"camera.devices", {"front"}, ""},
        {"camera.devices", {"three"}, "camera.devices expects none, back, front or both"},
        {"camera.input", {"fail"}, ""},
        {"camera.input", {"fail", "0"}, "camera.input fail expects a count of 1 or more"},
        {"camera.input", {"denied"}, ""},
        {"camera.input", {"broken"}, "camera.input expects fail [N], denied or granted"},
        {"camera.capture", {"none"}, ""},
        {"camera.capture", {fixturePath("media/missing.jpg")}, "camera.capture: cannot read " + fixturePath("media/missing.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.arguments[0]);
        auto result = platform::runDriverCommand(c.name, c.arguments);
        // Success carries no error object and is compared as an empty string.
        EXPECT_EQ(result.error ? result.error->localizedDescription() : "", c.error);
    }
    EXPECT_EQ(camera::devices(), camera::Devices::Front);
    EXPECT_FALSE(camera::accessGranted());
    // "fail" without a number scripts one failure: the first take gets it and the second finds
    // none.
    EXPECT_TRUE(camera::takeInputFailure());
    EXPECT_FALSE(camera::takeInputFailure());
    auto next = camera::takeNextCapture();
    // The outer value shows that an answer was scripted, and the empty inner one that the answer
    // is "nothing".
    ASSERT_TRUE(next);
    EXPECT_FALSE(*next);
    EXPECT_EQ(platform::runDriverCommand("camera.capture", {fixturePath("media/camera_front.jpg")}).error, nullptr);
    // value_or flattens the two levels, so this is true only when an answer was scripted and holds
    // bytes.
    EXPECT_TRUE(camera::takeNextCapture().value_or(std::nullopt));
}

}  // namespace
