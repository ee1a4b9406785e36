// Internal interface of the image codecs.
#pragma once
#include <kuvo4/kuvo4.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixdek_limits.h"

namespace pixdek {

// Pixels of all frames of one image together may not exceed this many bytes.
constexpr size_t kMaxTotalBytes = size_t(1) << 30;
// Encoded input larger than this is refused before decoding.
constexpr size_t kMaxInputBytes = size_t(512) << 20;

// One decoded frame: B, G, R, A bytes (straight alpha), rows top-down, stride width * 4.
struct Frame {
  uint32_t width = 0;
  uint32_t height = 0;
  int delay = 0;  // ms until the next frame, 0 for stills
  std::vector<uint8_t> bgra;
};

// Checks a frame size against the limits and the bytes already spent; gives the frame's bytes.
bool FrameBytes(uint64_t width, uint64_t height, size_t spent, size_t* bytes);

// Decodes every frame of an encoded image; false (and no frames) for unknown, corrupt, truncated
// or oversized input.
bool DecodeImage(const uint8_t* data, size_t len, std::vector<Frame>& frames);

// Encodes B, G, R, A pixels into the format `format` (one of the KuvoImageFormat* ids).
HRESULT EncodeImage(const uint8_t* bgra, int width, int height, const GUID& format, std::vector<uint8_t>& out);

}  // namespace pixdek
