#pragma once
// How the process's allocator treats freed memory.

namespace platform {

// Freed memory stays with the process for the next allocation instead of going back to the
// system: large buffers (a PNG, a reply) come from the heap rather than from mappings of
// their own (pixel buffers have a region of their own, graphics/PixelMemory.h), and the
// heap's top is not handed back. A page that is new to the process costs a fault and, under a
// hypervisor, much more than writing it; buffers made again and again would pay that each
// time. The resident set stays at its peak until a low-memory warning
// (UIApplication::receiveMemoryWarning), which hands the free pages back (returnFreedMemory).
// The heap also grows at once by a large reserve (112 MiB of address space) whose first 32 MiB
// (what a launch fills) the kernel may back with huge pages, so a launch's first touches fault
// once per 2 MiB rather than per 4 KiB; the rest of the reserve is advised against huge pages,
// so a screen growing the heap there takes pages one at a time whatever the kernel's mode.
// Past the reserve (a heap of over 112 MiB) the heap's new part is the kernel's to back: where
// its huge-page mode is "always", growing there may zero 2 MiB at once. Called first thing by
// the executables (the app, the tests).
void keepFreedMemory();

// Hands the free pages of every heap back to the system, the heap's top reserve excepted: after
// a large buffer that is rarely made again (a picture's body) is freed, so that such buffers,
// freed on one thread's heap and made again on another's, do not stay resident in each.
void returnFreedMemory();

// Faults in the heap's part advised for huge pages (the launch's 32 MiB) where the launch has
// not touched it yet, without changing a byte, so that the first screens after the launch find
// those pages made instead of waiting on the main thread for the kernel to zero 2 MiB at once.
// For the warm-up LaunchHeap (runloop/WarmUp.h): a worker's call. Those pages stay with the
// process past memory warnings, as the reserve does: at most the 32 MiB a launch is meant to
// fill. Nothing where keepFreedMemory advised nothing.
void prefaultLaunchHeap();

// Whether the system allocator's heap serves this process and keepFreedMemory reserved it.
// False under another allocator (a sanitizer's), which keeps and hands back freed memory by
// its own rules: what is said above does not hold there.
bool systemHeapServes();

}  // namespace platform
