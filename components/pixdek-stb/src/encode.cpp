// Encoders for IBitmapS::Save. Everything is encoded into memory first, so a failed encoding
// never leaves a half-written file behind.
#include <gif_lib.h>
#include <stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "pixdek.h"

namespace pixdek {

namespace {

// Sink for the stb `_to_func` writers: `ctx` is the output vector, and each chunk the writer
// produces is appended in order, so the vector ends up holding the whole encoded file.
void AppendBytes(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// Copies `pixels` quads and swaps bytes 0 and 2 of each, giving the R, G, B, A order the stb
// writers take while alpha stays in place; for example {10, 20, 30, 255} becomes {30, 20, 10,
// 255}.
std::vector<uint8_t> ToRgba(const uint8_t* bgra, size_t pixels) {
  std::vector<uint8_t> rgba(bgra, bgra + pixels * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  return rgba;
}

// ---- GIF: one frame, 8-bit palette ------------------------------------------------------------

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  // Output callback given to EGifOpen: UserData is the vector passed there, and every byte is
  // accepted, so it always reports all `n` bytes written.
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// Pixels with alpha below half become transparent. Up to 255 distinct colours are kept exactly;
// more are mapped onto a 6x7x6 colour cube.
bool EncodeGif(const uint8_t* bgra, int w, int h, std::vector<uint8_t>& out) {
  // Two passes over the pixels: the first collects distinct opaque colours until a 256th would be
  // needed, the second maps each pixel to a palette index, with transparency at the index just
  // after the last colour.
  const size_t n = size_t(w) * h;
  std::vector<GifByteType> indices(n);
  std::vector<GifColorType> palette;
  std::unordered_map<uint32_t, int> lookup;
  bool hasTransparent = false, exact = true;
  for (size_t i = 0; i < n && exact; ++i) {
    const uint8_t* p = bgra + i * 4;
    // Transparent pixels take no palette entry; they all share the extra index placed after the
    // colours.
    if (p[3] < 128) {
      hasTransparent = true;
      continue;
    }
    // Key packs R, G, B into 24 bits and leaves out alpha, so opaque pixels differing only in
    // alpha share one entry.
    uint32_t key = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    if (lookup.count(key)) continue;
    // Stopping at 255 colours keeps index 255 free, so the transparent index always fits in one
    // byte.
    if (palette.size() == 255) {
      exact = false;
      break;
    }
    lookup.emplace(key, int(palette.size()));
    palette.push_back(GifColorType{p[2], p[1], p[0]});
  }
  // Cube of 6 red, 7 green and 6 blue levels, 252 entries, laid out so that index = (r * 7 + g) *
  // 6 + b; red levels are 0, 51, 102, 153, 204, 255.
  if (!exact) {
    palette.clear();
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b)
          palette.push_back(GifColorType{GifByteType(r * 255 / 5), GifByteType(g * 255 / 6), GifByteType(b * 255 / 5)});
  }
  // Equal to the colour count: at most 255 in exact mode and 252 for the cube, so it never
  // collides with a colour.
  const int transparentIndex = int(palette.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = bgra + i * 4;
    // Set again here because the first pass may have stopped early, before reaching any
    // transparent pixel.
    if (p[3] < 128) {
      hasTransparent = true;
      indices[i] = GifByteType(transparentIndex);
    } else if (exact) {
      // Every opaque colour is in `lookup` here, since exact mode means the first pass ran to the
      // end.
      indices[i] = GifByteType(lookup[uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]]);
    } else {
      // Rounds each channel to the nearest cube level; for example red 200 gives (1000 + 127) /
      // 255 = 4, level 204, and green 200 gives (1200 + 127) / 255 = 5, level 212.
      int r = (p[2] * 5 + 127) / 255, g = (p[1] * 6 + 127) / 255, b = (p[0] * 5 + 127) / 255;
      indices[i] = GifByteType((r * 7 + g) * 6 + b);
    }
  }
  // Pads the map to 256 entries to match the 8-bit indices; unused entries are black.
  palette.resize(256, GifColorType{0, 0, 0});

  ColorMapObject* cmap = GifMakeMapObject(256, palette.data());
  if (!cmap) return false;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  if (!gif) {
    GifFreeMapObject(cmap);
    return false;
  }
  // Selects GIF89, which the graphics control extension carrying transparency needs.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, cmap) != GIF_ERROR;
  if (ok && hasTransparent) {
    // Graphics control block: 0x01 sets the transparent-colour flag, the two middle bytes are a
    // zero delay, and the last byte is the transparent index.
    GifByteType gce[4] = {0x01, 0, 0, GifByteType(transparentIndex)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
  }
  // Not interlaced and no local colour map, so the global map from the screen descriptor applies.
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, &indices[size_t(y) * w], w) != GIF_ERROR;
  // Closed even after a failed step so the handle is released; a failing close also fails the
  // encode.
  if (EGifCloseFile(gif, &err) == GIF_ERROR) ok = false;
  // The map is freed on every path once EGifOpen has succeeded.
  GifFreeMapObject(cmap);
  return ok;
}

// ---- TIFF: 8-bit RGBA, unassociated alpha, deflate ------------------------------------------

struct TiffOut {
  // Vector receiving the file; owned by the caller.
  std::vector<uint8_t>* buf;
  // Current offset, moved by reads, writes and seeks; after a seek it may lie past the end.
  size_t pos;
};

// Reads back bytes already written; a read at or past the end gives 0.
tmsize_t TiffOutRead(thandle_t h, void* data, tmsize_t n) {
  TiffOut* m = static_cast<TiffOut*>(h);
  if (n <= 0 || m->pos >= m->buf->size()) return 0;
  size_t take = std::min(size_t(n), m->buf->size() - m->pos);
  memcpy(data, m->buf->data() + m->pos, take);
  m->pos += take;
  return tmsize_t(take);
}
// Grows the vector when a write reaches past its end, zero-filling any gap left by a seek;
// allocation failure becomes -1 instead of an exception thrown through libtiff.
tmsize_t TiffOutWrite(thandle_t h, void* data, tmsize_t n) {
  TiffOut* m = static_cast<TiffOut*>(h);
  if (n < 0) return -1;
  try {
    if (m->pos + size_t(n) > m->buf->size()) m->buf->resize(m->pos + size_t(n));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  memcpy(m->buf->data() + m->pos, data, size_t(n));
  m->pos += size_t(n);
  return n;
}
// SEEK_END counts from the current size; targets above twice kMaxTotalBytes are refused with -1.
toff_t TiffOutSeek(thandle_t h, toff_t off, int whence) {
  TiffOut* m = static_cast<TiffOut*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->buf->size();
  uint64_t to = base + off;
  if (to > kMaxTotalBytes * 2) return toff_t(-1);
  m->pos = size_t(to);
  return to;
}
int TiffOutClose(thandle_t) { return 0; }
toff_t TiffOutSize(thandle_t h) { return static_cast<TiffOut*>(h)->buf->size(); }
// Error and warning handler that drops every message; returning 1 marks it handled so libtiff
// prints nothing.
int TiffOutQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool EncodeTiff(const uint8_t* bgra, int w, int h, std::vector<uint8_t>& out) {
  TiffOut mem{&out, 0};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffOutQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffOutQuiet, nullptr);
  // Mode "w" creates the file and "m" turns off memory mapping, which is why the map and unmap
  // callbacks are null.
  TIFF* tif = TIFFClientOpenExt("memory", "wm", &mem, TiffOutRead, TiffOutWrite, TiffOutSeek, TiffOutClose, TiffOutSize,
                                nullptr, nullptr, opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return false;
  uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
  // Deflate when this libtiff build has the codec, otherwise uncompressed.
  uint16_t compression =
      TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w)) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  // One reused row; each source row is reordered from B, G, R, A to R, G, B, A before it is
  // written.
  std::vector<uint8_t> line(size_t(w) * 4);
  for (int y = 0; ok && y < h; ++y) {
    const uint8_t* src = bgra + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      line[x * 4 + 0] = src[x * 4 + 2];
      line[x * 4 + 1] = src[x * 4 + 1];
      line[x * 4 + 2] = src[x * 4 + 0];
      line[x * 4 + 3] = src[x * 4 + 3];
    }
    ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) >= 0;
  }
  // TIFFFlush writes the pending strip and directory; TIFFClose runs regardless to free the
  // handle.
  ok = ok && TIFFFlush(tif);
  TIFFClose(tif);
  return ok;
}

// ---- WebP: lossless, colours under transparent pixels kept ----------------------------------

bool EncodeWebp(const uint8_t* bgra, int w, int h, std::vector<uint8_t>& out) {
  // Refused before any allocation, since libwebp cannot encode larger sides.
  if (w > WEBP_MAX_DIMENSION || h > WEBP_MAX_DIMENSION) return false;
  WebPConfig config;
  WebPPicture pic;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&pic)) return false;
  config.lossless = 1;
  // `exact` keeps the colour of fully transparent pixels instead of letting the encoder alter it.
  config.exact = 1;
  config.method = 4;
  config.quality = 75;
  pic.use_argb = 1;
  pic.width = w;
  pic.height = h;
  // Output collects in the writer's own buffer, copied into `out` only on success and cleared in
  // every case.
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  pic.writer = WebPMemoryWrite;
  pic.custom_ptr = &writer;
  // Row stride is w * 4 bytes; the import allocates the picture buffers that WebPPictureFree
  // releases.
  bool ok = WebPPictureImportBGRA(&pic, bgra, w * 4) && WebPEncode(&config, &pic);
  WebPPictureFree(&pic);
  if (ok) out.assign(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  return ok;
}

// Byte-wise comparison of the whole GUID.
bool SameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace

// Maps results to HRESULTs: E_INVALIDARG for null pixels, non-positive or over-limit sizes and
// unknown formats, E_OUTOFMEMORY when an allocation throws, E_FAIL when the encoder fails; `out`
// is empty after every failure.
HRESULT EncodeImage(const uint8_t* bgra, int w, int h, const GUID& format, std::vector<uint8_t>& out) {
  out.clear();
  size_t bytes = 0;
  // FrameBytes checks w × h against the limits before products such as w * 4 below are formed.
  if (!bgra || w <= 0 || h <= 0 || !FrameBytes(uint64_t(w), uint64_t(h), 0, &bytes)) return E_INVALIDARG;
  bool ok = false;
  try {
    if (SameGuid(format, KUVO::KuvoImageFormatPNG)) {
      std::vector<uint8_t> rgba = ToRgba(bgra, size_t(w) * h);
      ok = stbi_write_png_to_func(AppendBytes, &out, w, h, 4, rgba.data(), w * 4) != 0;
    } else if (SameGuid(format, KUVO::KuvoImageFormatBMP)) {
      std::vector<uint8_t> rgba = ToRgba(bgra, size_t(w) * h);
      ok = stbi_write_bmp_to_func(AppendBytes, &out, w, h, 4, rgba.data()) != 0;
    } else if (SameGuid(format, KUVO::KuvoImageFormatJPEG)) {
      // JPEG has no alpha: the colour channels are written as they are.
      std::vector<uint8_t> rgba = ToRgba(bgra, size_t(w) * h);
      // JPEG quality 90.
      ok = stbi_write_jpg_to_func(AppendBytes, &out, w, h, 4, rgba.data(), 90) != 0;
    } else if (SameGuid(format, KUVO::KuvoImageFormatGIF)) {
      ok = EncodeGif(bgra, w, h, out);
    } else if (SameGuid(format, KUVO::KuvoImageFormatTIFF)) {
      ok = EncodeTiff(bgra, w, h, out);
    } else if (SameGuid(format, KUVO::KuvoImageFormatWEBP)) {
      ok = EncodeWebp(bgra, w, h, out);
    } else {
      return E_INVALIDARG;
    }
  } catch (const std::bad_alloc&) {
    // Drops whatever a thrown encoder had already appended.
    out.clear();
    return E_OUTOFMEMORY;
  }
  if (!ok) {
    out.clear();
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace pixdek
