/*
 * Plain enums and bit masks with no behaviour: the number of an orientation is also the bit of its
 * mask, so renumbering one moves its mask.
 */
#pragma once
// Status bar styles and animations, and the interface orientations (the app runs portrait
// only), shared by the application and its view controllers.

enum UIStatusBarStyle {
    UIStatusBarStyleDefault = 0,
    UIStatusBarStyleLightContent = 1,
};

enum UIStatusBarAnimation {
    UIStatusBarAnimationNone,
    UIStatusBarAnimationFade,
    UIStatusBarAnimationSlide,
};

enum UIInterfaceOrientation {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    // Left is 4 and right is 3, so their masks are 16 and 8.
    UIInterfaceOrientationLandscapeLeft = 4,
    UIInterfaceOrientationLandscapeRight = 3,
};

using UIInterfaceOrientationMask = unsigned;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskPortrait = 1u << UIInterfaceOrientationPortrait;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskLandscapeLeft = 1u << UIInterfaceOrientationLandscapeLeft;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskLandscapeRight = 1u << UIInterfaceOrientationLandscapeRight;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskPortraitUpsideDown =
    1u << UIInterfaceOrientationPortraitUpsideDown;
// Bits 1 to 4, or 2 + 4 + 8 + 16 = 30; the bit of the unknown orientation stays out. The next mask
// drops the 4 of upside down, which leaves 26, or 0x1A.
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskAll = 0x1E;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskAllButUpsideDown = 0x1A;
