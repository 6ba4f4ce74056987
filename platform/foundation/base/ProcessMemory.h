#pragma once
// How the process's allocator treats freed memory.

namespace platform {

// Freed memory stays with the process for the next allocation instead of going back to the
// system: large buffers (a screen's pixels, a PNG, a reply) come from the heap rather than
// from mappings of their own, and the heap's top is not handed back. A page that is new to
// the process costs a fault and, under a hypervisor, much more than writing it; screens that
// are drawn again and again would pay that for every frame. The resident set stays at its
// peak. Called first thing by the executables (the app, the tests).
void keepFreedMemory();

}  // namespace platform
