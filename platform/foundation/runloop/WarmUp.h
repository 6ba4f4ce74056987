#pragma once
// Work a process does once ahead of need, on a worker of the global queue, so that the main
// thread finds it done where a first frame would otherwise do it (a face loaded, the cipher
// library opened, pictures decoded, fresh pages faulted in).
//
// Each warm-up starts at most once per process, whoever asks again, and returns at once. Work
// that has not begun when the process starts to exit (std::exit, a return from main) is
// skipped: what it would warm is being taken down. Work already running is not stopped.
//
// Everything that runs ahead of a first frame, and who starts it, in order of a launch:
//   the heap's reserve     main(), before anything else, on the main thread: keepFreedMemory
//                          (ProcessMemory.h), not a warm-up
//   CommonFaces            the key window shown at launch (UIWindow::makeKeyAndVisible): the
//                          faces of bar titles, labels and chat rows, a sample of each drawn at
//                          the screen's scale (FontSystem.h, commonFaces)
//   LaunchHeap             the same: the rest of the heap's part advised for huge pages,
//                          faulted in (prefaultLaunchHeap, ProcessMemory.h)
//   SigningTimeStamp       a session's start (SPrivateChatViewController::prepareOpening), or a
//                          chat loading before it (RequestUtils::prepareSigning): the time
//                          stamp's formatter
//   CipherLibrary          the same (prepareCryptoLibrary): OpenSSL's providers and look-ups
//   ChatRowPictures        the same (ChatUtils::prepareRowImages): the pictures a chat's rows and
//                          input bar show, decoded
//   ChatPagePixels         half a second after a session's start, once the launch's first frames
//                          have drawn, or a chat loading before then: pixel pages a chat's first
//                          page will draw into, faulted in (pixelmemory::prefault)
//   ChatTextGlyphs         the same moment, once the newest conversations' first pages were read
//                          on the chat store's writer: the characters of their texts measured
//                          and drawn at the screen's scale (prepareGlyphs, FontSystem.h)

#include <functional>
#include <string_view>

namespace platform {

enum class WarmUp { CommonFaces, LaunchHeap, SigningTimeStamp, CipherLibrary, ChatRowPictures, ChatPagePixels, ChatTextGlyphs };
inline constexpr int kWarmUpCount = 7;

// Its name in the list above.
std::string_view warmUpName(WarmUp which);

// Queues `work` on the global queue unless this warm-up was started before; whether it did.
bool warmUp(WarmUp which, std::function<void()> work);
// Whether it was started in this process (its work queued, run or skipped).
bool warmUpStarted(WarmUp which);

// Tests: every warm-up may start again.
void resetWarmUpsForTesting();

}  // namespace platform
