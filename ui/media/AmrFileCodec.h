#pragma once
// Voice notes on disk: the recorder's 16-bit linear PCM WAV files and the AMR-NB files that
// travel to and from the server (the single-channel storage format: "#!AMR\n", then frames of
// one header byte and the speech bits). The speech coding itself is opencore-amr's. Each call
// works synchronously on paths (byte strings, as the file system takes them) and keeps no state.
// Counts are frames of 20 ms (160 samples at 8000 Hz).

#include <cstdio>

// Encodes the samples of a WAV file (their layout given by the arguments, not read from the
// file) into an AMR file of 12.2 kbit/s frames. Returns the frames written; 0 when a file
// could not be opened (the AMR file then holds at most the magic). A trailing part shorter
// than a frame is dropped.
int AmrEncodeWavFile(const char* wavPath, const char* amrPath, int channels, int bitsPerSample);

// Decodes an AMR file whose frames all share the first frame's header byte into a WAV file
// (48-byte header, 8000 Hz, 16 bits, one channel). Returns the frames written; 0 when the AMR
// file cannot be read, lacks the magic (no WAV file is made then), holds no whole first
// frame, or the WAV file cannot be created.
int AmrDecodeToWavFile(const char* amrPath, const char* wavPath);

// Writes the decoder's 48-byte WAV header for `frames` frames at the file's position.
void AmrWriteWavHeader(std::FILE* file, int frames);

namespace amr {

inline constexpr char kMagic[] = "#!AMR\n";
inline constexpr int kMagicLength = 6;
inline constexpr int kSamplesPerFrame = 160;
inline constexpr int kSampleRate = 8000;
inline constexpr int kWavHeaderLength = 48;

// The storage size of a frame (header byte included) by the frame type's low three bits:
// 13, 14, 16, 18, 20, 21, 27 and 32 bytes for types 0 to 7.
int frameSizeForHeader(unsigned char header);

}  // namespace amr
