// Limits on what the decoder accepts, shared by the C and C++ sources.
#pragma once

// Longest side of an image, in pixels.
#define PIXDEK_MAX_SIDE 16384
