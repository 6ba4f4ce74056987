#pragma once
// The small picture of a scenic spot the server serves at "/files/scene/<id>.png": a sky, a
// sun and two hills in colours drawn from the id, so every scene has its own and the same one
// each time.

#include <cstdint>
#include <string>

namespace simserver {

inline constexpr int kScenePictureWidth = 240;
inline constexpr int kScenePictureHeight = 180;

// The PNG file's bytes.
std::string scenePicturePng(std::int64_t sceneId);

}  // namespace simserver
