// Decoders: the format is chosen by the file's signature, never by a name.
#include <gif_lib.h>
#include <stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "pixdek.h"

namespace pixdek {

// Rejects a zero or oversized side and any frame that would push the running total past
// kMaxTotalBytes. The check is written as need > max - spent so that spent + need cannot overflow.
// For example, 1000 by 1000 needs 4,000,000 bytes.
bool FrameBytes(uint64_t width, uint64_t height, size_t spent, size_t* bytes) {
  if (width == 0 || height == 0 || width > PIXDEK_MAX_SIDE || height > PIXDEK_MAX_SIDE) return false;
  uint64_t need = width * height * 4;  // at most 2^30: no overflow
  if (spent > kMaxTotalBytes || need > kMaxTotalBytes - spent) return false;
  *bytes = size_t(need);
  return true;
}

namespace {

bool StartsWith(const uint8_t* data, size_t len, const char* sig, size_t sigLen) {
  return len >= sigLen && memcmp(data, sig, sigLen) == 0;
}

// Straight alpha from premultiplied values.
void Unpremultiply(uint8_t* bgra, size_t pixels) {
  // Rounds to nearest: a = 128 and a colour of 64 gives (16320 + 64) / 128 = 128. A colour above
  // its alpha clamps to 255, and alpha 0 gives black.
  for (size_t i = 0; i < pixels; ++i, bgra += 4) {
    unsigned a = bgra[3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) bgra[c] = a == 0 ? 0 : uint8_t(std::min(255u, (bgra[c] * 255u + a / 2) / a));
  }
}

// ---- stb: PNG, JPEG, BMP, TGA ----------------------------------------------------------------

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// stb reads past the end of a BMP as zeros, so a cut file would decode: the pixel rows that the
// header promises must all be there.
bool BmpComplete(const uint8_t* data, size_t len) {
  // At least 26 bytes are needed to reach the core header's bits-per-pixel field. A header size of
  // 12 means 16-bit dimensions, while any other size uses 32-bit ones with the field at 28.
  if (len < 26) return false;
  uint64_t offset = Le32(data + 10), hsize = Le32(data + 14);
  int64_t w, h;
  unsigned bpp;
  if (hsize == 12) {
    w = Le16(data + 18);
    h = int16_t(Le16(data + 20));
    bpp = Le16(data + 24);
  } else {
    if (len < 30) return false;
    w = int32_t(Le32(data + 18));
    h = int32_t(Le32(data + 22));
    bpp = Le16(data + 28);
  }
  if (w <= 0 || h == 0 || bpp == 0 || bpp > 32) return false;
  // A negative height marks rows stored top-down; only its size matters here.
  uint64_t rows = uint64_t(h < 0 ? -h : h);
  if (w > PIXDEK_MAX_SIDE || rows > PIXDEK_MAX_SIDE) return false;
  // Rows are padded to 4 bytes: a width of 3 at 24 bits is 72 bits, so (72 + 31) / 32 * 4 = 12
  // bytes. The sides are already bounded and bpp is at most 32, so the product fits in 64 bits.
  uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
  return offset + stride * rows <= len;
}

bool DecodeStb(const uint8_t* data, size_t len, std::vector<Frame>& frames) {
  // stb takes an int length.
  if (len > size_t(INT_MAX)) return false;
  if (StartsWith(data, len, "BM", 2) && !BmpComplete(data, len)) return false;
  int w = 0, h = 0, comp = 0;
  // The header is checked first so an oversized image is refused before stb allocates its pixels.
  if (!stbi_info_from_memory(data, int(len), &w, &h, &comp)) return false;
  size_t bytes = 0;
  if (w <= 0 || h <= 0 || !FrameBytes(uint64_t(w), uint64_t(h), 0, &bytes)) return false;
  stbi_uc* px = stbi_load_from_memory(data, int(len), &w, &h, &comp, 4);
  if (!px) return false;
  // Checked again because the load rewrites w and h.
  if (!FrameBytes(uint64_t(w), uint64_t(h), 0, &bytes)) {
    stbi_image_free(px);
    return false;
  }
  Frame f;
  f.width = uint32_t(w);
  f.height = uint32_t(h);
  f.bgra.assign(px, px + bytes);
  stbi_image_free(px);
  // stb returns RGBA when four channels are requested; swapping bytes 0 and 2 gives BGRA.
  for (size_t i = 0; i < bytes; i += 4) std::swap(f.bgra[i], f.bgra[i + 2]);
  frames.push_back(std::move(f));
  return true;
}

// ---- GIF (giflib): every frame composed on the logical screen ---------------------------------

struct MemReader {
  const uint8_t* data;
  size_t len;
  size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* buf, int n) {
  MemReader* r = static_cast<MemReader*>(gif->UserData);
  if (n <= 0) return 0;
  // Returns a short count at the end of the data; pos never passes len.
  size_t take = std::min(size_t(n), r->len - r->pos);
  memcpy(buf, r->data + r->pos, take);
  r->pos += take;
  return int(take);
}

bool DecodeGif(const uint8_t* data, size_t len, std::vector<Frame>& frames) {
  MemReader reader{data, len, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&reader, GifRead, &err);
  if (!gif) return false;
  // Closes the handle on every return path below.
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int e;
      DGifCloseFile(g, &e);
    }
  } closer{gif};

  size_t canvasBytes = 0;
  if (!FrameBytes(uint64_t(std::max(gif->SWidth, 0)), uint64_t(std::max(gif->SHeight, 0)), 0, &canvasBytes))
    return false;
  const int cw = gif->SWidth, ch = gif->SHeight;
  // The logical screen starts fully transparent. Every emitted frame is a full copy of it, so
  // spent grows by a whole screen per frame.
  std::vector<uint8_t> canvas(canvasBytes, 0);
  std::vector<GifPixelType> raster;
  size_t spent = 0;
  int delay = 0, transparent = -1, disposal = 0;
  bool failed = false;

  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      failed = true;
      break;
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
        failed = true;
        break;
      }
      // ext[0] is the block length. Disposal is bits 2 to 4 of the flags, and the delay is in
      // hundredths of a second: bytes 10 and 0 give 100 ms. Bit 0 enables the transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        disposal = (ext[1] >> 2) & 7;
        delay = (ext[2] | (ext[3] << 8)) * 10;
        transparent = (ext[1] & 1) ? ext[4] : -1;
      }
      // The remaining sub-blocks must be drained before the next record can be read.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
          failed = true;
          break;
        }
      }
      if (failed) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      failed = true;
      break;
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* cmap = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    size_t frameBytes = 0;
    if (!cmap || desc.Width <= 0 || desc.Height <= 0 || desc.Width > PIXDEK_MAX_SIDE || desc.Height > PIXDEK_MAX_SIDE ||
        !FrameBytes(uint64_t(cw), uint64_t(ch), spent, &frameBytes)) {
      failed = true;
      break;
    }
    const int fw = desc.Width, fh = desc.Height;
    try {
      raster.assign(size_t(fw) * size_t(fh), 0);
    } catch (const std::bad_alloc&) {
      failed = true;
      break;
    }
    if (desc.Interlace) {
      // The four interlace passes store rows 0, 8, 16...; then 4, 12...; then 2, 6...; then 1, 3,
      // 5....
      static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && !failed; ++pass)
        for (int y = kStart[pass]; y < fh; y += kStep[pass])
          if (DGifGetLine(gif, &raster[size_t(y) * fw], fw) == GIF_ERROR) {
            failed = true;
            break;
          }
    } else {
      for (int y = 0; y < fh; ++y)
        if (DGifGetLine(gif, &raster[size_t(y) * fw], fw) == GIF_ERROR) {
          failed = true;
          break;
        }
    }
    if (failed) break;

    std::vector<uint8_t> saved;
    // Disposal 3 restores the screen as it was before this frame, so it is saved before drawing.
    if (disposal == 3) saved = canvas;
    // Only the part of the frame that lies on the screen is drawn.
    const int x0 = std::max(desc.Left, 0), y0 = std::max(desc.Top, 0);
    const int x1 = std::min(desc.Left + fw, cw), y1 = std::min(desc.Top + fh, ch);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        int idx = raster[size_t(y - desc.Top) * fw + size_t(x - desc.Left)];
        // Transparent pixels and indices past the colour map leave the canvas as it was.
        if (idx == transparent || idx >= cmap->ColorCount) continue;
        const GifColorType& c = cmap->Colors[idx];
        uint8_t* p = &canvas[(size_t(y) * cw + x) * 4];
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
        p[3] = 255;
      }
    }
    Frame f;
    f.width = uint32_t(cw);
    f.height = uint32_t(ch);
    f.delay = delay;
    f.bgra = canvas;
    frames.push_back(std::move(f));
    spent += frameBytes;

    if (disposal == 2) {
      // Disposal 2 clears only the drawn rectangle back to transparent, after the frame has been
      // emitted.
      for (int y = y0; y < y1; ++y) memset(&canvas[(size_t(y) * cw + x0) * 4], 0, size_t(x1 - x0) * 4);
    } else if (disposal == 3) {
      canvas.swap(saved);
    }
    // Control-extension values apply to one image only.
    delay = 0;
    transparent = -1;
    disposal = 0;
  }
  // A stream cut after complete frames keeps those frames, as viewers do.
  if (failed && frames.empty()) return false;
  // A single frame is reported as a still.
  if (frames.size() == 1) frames[0].delay = 0;
  return !frames.empty();
}

// ---- WebP (stills and animations) ------------------------------------------------------------

bool DecodeWebp(const uint8_t* data, size_t len, std::vector<Frame>& frames) {
  int w = 0, h = 0;
  size_t bytes = 0;
  // The still header is checked before a decoder is built, so an oversized canvas is refused
  // early.
  if (!WebPGetInfo(data, len, &w, &h) || !FrameBytes(uint64_t(w), uint64_t(h), 0, &bytes)) return false;
  WebPAnimDecoderOptions opts;
  if (!WebPAnimDecoderOptionsInit(&opts)) return false;
  opts.color_mode = MODE_BGRA;
  opts.use_threads = 0;
  WebPData wd{data, len};
  WebPAnimDecoder* dec = WebPAnimDecoderNew(&wd, &opts);
  if (!dec) return false;
  WebPAnimInfo info;
  bool ok = WebPAnimDecoderGetInfo(dec, &info) != 0;
  size_t spent = 0;
  int prevTs = 0;
  // The animation decoder also handles stills, yielding one frame.
  while (ok && WebPAnimDecoderHasMoreFrames(dec)) {
    uint8_t* buf = nullptr;
    int ts = 0;
    if (!WebPAnimDecoderGetNext(dec, &buf, &ts) || !FrameBytes(info.canvas_width, info.canvas_height, spent, &bytes)) {
      ok = false;
      break;
    }
    Frame f;
    f.width = info.canvas_width;
    f.height = info.canvas_height;
    // Timestamps are cumulative: values 100 and 250 give delays of 100 and 150.
    f.delay = std::max(ts - prevTs, 0);
    prevTs = ts;
    // The decoder owns buf only until the next call, so the pixels are copied.
    f.bgra.assign(buf, buf + bytes);
    frames.push_back(std::move(f));
    spent += bytes;
  }
  WebPAnimDecoderDelete(dec);
  // Unlike GIF, any failure discards every frame already decoded.
  if (!ok || frames.empty()) {
    frames.clear();
    return false;
  }
  if (frames.size() == 1) frames[0].delay = 0;
  return true;
}

// ---- TIFF (first page) -----------------------------------------------------------------------

struct TiffMem {
  const uint8_t* data;
  size_t len;
  size_t pos;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
  TiffMem* m = static_cast<TiffMem*>(h);
  if (n <= 0 || m->pos >= m->len) return 0;
  size_t take = std::min(size_t(n), m->len - m->pos);
  memcpy(buf, m->data + m->pos, take);
  m->pos += take;
  return tmsize_t(take);
}
tmsize_t TiffNoWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  TiffMem* m = static_cast<TiffMem*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->len;
  uint64_t to = base + off;
  // Seeking past the end fails and leaves pos unchanged.
  if (to > m->len) return toff_t(-1);
  m->pos = size_t(to);
  return to;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffMem*>(h)->len; }
// Returning nonzero with no output silences libtiff's error and warning messages.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool DecodeTiff(const uint8_t* data, size_t len, std::vector<Frame>& frames) {
  TiffMem mem{data, len, 0};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffQuiet, nullptr);
  // Caps any single allocation that libtiff makes while decoding.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(kMaxTotalBytes));
  // Mode "rm" opens read-only without memory mapping, so all reads go through TiffRead.
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &mem, TiffRead, TiffNoWrite, TiffSeek, TiffClose, TiffSize, nullptr,
                                nullptr, opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return false;
  struct Closer {
    TIFF* t;
    ~Closer() { TIFFClose(t); }
  } closer{tif};

  uint32_t w = 0, h = 0;
  size_t bytes = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) ||
      !FrameBytes(w, h, 0, &bytes))
    return false;
  Frame f;
  f.width = w;
  f.height = h;
  try {
    f.bgra.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }

  uint16_t bps = 0, spp = 0, planar = 0, photometric = 0, extraCount = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  bool havePhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;

  // Plain 8-bit RGB(A) strips are read as they are, so unassociated alpha stays exact; every
  // other layout goes through libtiff's RGBA conversion.
  if (havePhotometric && photometric == PHOTOMETRIC_RGB && bps == 8 && (spp == 3 || spp == 4) &&
      planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif) && TIFFScanlineSize64(tif) == uint64_t(w) * spp) {
    std::vector<uint8_t> line(size_t(w) * spp);
    bool assoc = spp == 4 && extraCount >= 1 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
      uint8_t* dst = &f.bgra[size_t(y) * w * 4];
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* s = &line[size_t(x) * spp];
        dst[x * 4 + 0] = s[2];
        dst[x * 4 + 1] = s[1];
        dst[x * 4 + 2] = s[0];
        dst[x * 4 + 3] = spp == 4 ? s[3] : 255;
      }
    }
    // Associated alpha means the colours were stored premultiplied.
    if (assoc) Unpremultiply(f.bgra.data(), size_t(w) * h);
  } else {
    char emsg[1024];
    if (!TIFFRGBAImageOK(tif, emsg)) return false;
    // libtiff writes into the frame buffer itself, which is exactly w * h 32-bit words. The loop
    // below repacks each pixel in place, reading its four bytes before it overwrites them.
    uint32_t* raster = reinterpret_cast<uint32_t*>(f.bgra.data());
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster, ORIENTATION_TOPLEFT, 0)) return false;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      uint32_t v = raster[i];  // R in the low byte, then G, B, A
      uint8_t* p = &f.bgra[i * 4];
      p[0] = uint8_t(v >> 16);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v);
      p[3] = uint8_t(v >> 24);
    }
    // The RGBA conversion hands out premultiplied colours.
    Unpremultiply(f.bgra.data(), size_t(w) * h);
  }
  frames.push_back(std::move(f));
  return true;
}

}  // namespace

// Always empties frames first. On any failure, including an allocation failure, frames comes back
// empty.
bool DecodeImage(const uint8_t* data, size_t len, std::vector<Frame>& frames) {
  frames.clear();
  if (!data || len == 0 || len > kMaxInputBytes) return false;
  bool ok = false;
  try {
    // The TIFF test takes both byte orders and the BigTIFF marks. Anything unmatched goes to stb,
    // which rejects formats it does not know.
    if (StartsWith(data, len, "GIF87a", 6) || StartsWith(data, len, "GIF89a", 6))
      ok = DecodeGif(data, len, frames);
    else if (len >= 12 && StartsWith(data, len, "RIFF", 4) && memcmp(data + 8, "WEBP", 4) == 0)
      ok = DecodeWebp(data, len, frames);
    else if (StartsWith(data, len, "II*\0", 4) || StartsWith(data, len, "MM\0*", 4) ||
             StartsWith(data, len, "II+\0", 4) || StartsWith(data, len, "MM\0+", 4))
      ok = DecodeTiff(data, len, frames);
    else
      ok = DecodeStb(data, len, frames);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) frames.clear();
  return ok;
}

}  // namespace pixdek
