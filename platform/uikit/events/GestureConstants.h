#pragma once
// The thresholds of touch handling, in points and seconds, in one place.

namespace platform::gesture {

// A tap: the finger moves at most this far from where it went down.
inline constexpr double kTapMaxMovement = 10;
// Taps count as one multi-tap when each comes down within this time of the previous lift...
inline constexpr double kMultiTapInterval = 0.35;
// ...and this close to the first tap.
inline constexpr double kMultiTapMaxDistance = 45;

// A long press: held this long by default, moving at most this far before it begins.
inline constexpr double kLongPressDefaultDuration = 0.5;
inline constexpr double kLongPressAllowableMovement = 10;

// A pan begins once the finger moved this far; velocity is measured over the last samples
// within this time.
inline constexpr double kPanHysteresis = 10;
inline constexpr double kPanVelocityWindow = 0.1;
// A screen-edge pan must start this close to the edge.
inline constexpr double kScreenEdgeWidth = 20;

// A swipe: at least this far along its direction, within this time, straying sideways at
// most this fraction of the distance travelled.
inline constexpr double kSwipeMinDistance = 50;
inline constexpr double kSwipeMaxDuration = 0.5;
inline constexpr double kSwipeMaxDeviation = 0.5;

// A pinch begins once the distance between the two fingers changed by this fraction.
inline constexpr double kPinchThreshold = 0.05;

// A control keeps counting a touch as inside while it stays within this margin around its
// bounds (drag exit and enter, touch up inside or outside).
inline constexpr double kControlTrackingMargin = 70;

// Views more transparent than this take no touches.
inline constexpr double kMinimumHitAlpha = 0.01;

}  // namespace platform::gesture
