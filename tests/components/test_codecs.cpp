// The image-decoder and render components: decoding, bitmaps and saving in every format.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <gif_lib.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <cstring>

#include "helpers.h"

using namespace comptest;

namespace {

struct FormatCase {
  const char* ext;
  const GUID* format;
  bool binaryAlpha;  // the format keeps only opaque/transparent
  int tolerance;     // per channel; 0 = exact
};

// Only JPEG has a nonzero tolerance, and the tests use that to pick SmoothPixels for it. Only GIF
// sets binaryAlpha, which is passed to TestPixels so the input never has partial alpha the format
// cannot store.
const FormatCase kFormats[] = {
    {"bmp", &KUVO::KuvoImageFormatBMP, false, 0},   {"png", &KUVO::KuvoImageFormatPNG, false, 0},
    {"tiff", &KUVO::KuvoImageFormatTIFF, false, 0}, {"webp", &KUVO::KuvoImageFormatWEBP, false, 0},
    {"gif", &KUVO::KuvoImageFormatGIF, true, 0},    {"jpg", &KUVO::KuvoImageFormatJPEG, false, 40},
};

// A smooth opaque image, which JPEG keeps closely.
std::vector<uint8_t> SmoothPixels(int w, int h) {
  // Builds w*h pixels of four bytes each, with red rising left to right and green rising top to
  // bottom. The divisions by w - 1 and h - 1 need both sizes above 1.
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      // For w = 37, x = 0 gives 0 and x = 36 gives 36*255/36 = 255, so each row spans the full
      // range.
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = 128;
      p[3] = 255;
    }
  return px;
}

// Compares want.size() bytes, so got must hold at least that many. Only the single largest
// difference is reported, which gives one failure message per image rather than one per channel.
void ExpectPixelsNear(const uint8_t* got, const std::vector<uint8_t>& want, int tolerance) {
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    int d = std::abs(int(got[i]) - int(want[i]));
    // The strict greater-than keeps the first position of the worst difference. worstAt / 4 and
    // worstAt % 4 turn that byte index into a pixel and a channel for the message.
    if (d > worst) worst = d, worstAt = i;
  }
  EXPECT_LE(worst, tolerance) << "pixel " << worstAt / 4 << " channel " << worstAt % 4;
}

// Encodes through the decoder component's SaveImage and reads the file back.
std::vector<uint8_t> Encode(KUVO::IImgDecoderFactory* dec, const std::vector<uint8_t>& px, int w, int h,
                            const FormatCase& fc) {
  // SaveImage takes a path, so the image goes through a file, which is read back while dir is
  // still in scope.
  TempDir dir;
  std::string path = dir.File(std::string("img.") + fc.ext);
  // EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a function that
  // returns a value.
  EXPECT_EQ(dec->SaveImage(px.data(), w, h, Wide(path).c_str(), fc.format), S_OK);
  return ReadFileBytes(path);
}

// Returns -1 when no image object can be made. Otherwise it returns the frame count from
// LoadFromMemory, which must agree with GetFrameCount; a failed decode counts as 0. When out is
// given, the caller owns the object and must Release it.
int DecodeFrames(KUVO::IImgDecoderFactory* dec, const std::vector<uint8_t>& bytes, KUVO::IImgX** out = nullptr) {
  KUVO::IImgX* img = nullptr;
  if (!dec->CreateImgX(&img) || !img) return -1;
  int n = img->LoadFromMemory(bytes.data(), bytes.size());
  EXPECT_EQ(img->GetFrameCount(), UINT(n));
  if (out)
    *out = img;
  else
    img->Release();
  return n;
}

// Appends one PNG chunk: the four-byte big-endian length of the data, the four-letter type, the
// data, and then a big-endian CRC-32.
void AppendPngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  uint8_t len[4] = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                    uint8_t(data.size())};
  png.insert(png.end(), len, len + 4);
  // start marks the type field, so the CRC covers the type and the data but not the length, as PNG
  // requires.
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  uLong crc = crc32(0, png.data() + start, uInt(png.size() - start));
  uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  png.insert(png.end(), c, c + 4);
}

// Output callback for EGifOpen. UserData holds the vector given to EGifOpen, and returning n tells
// giflib that every byte was written.
int GifWriteVec(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

}  // namespace

// Each component must export SCreateInstance. It returns false for a null out pointer; otherwise
// it hands out an object whose count starts at 1, so AddRef gives 2 and two Releases bring it to
// 0.
TEST(ComponentEntry, EveryComponentCreatesOneObjectAndRefusesANullOut) {
  for (const char* file : {"libpixdek-stb.so", "libvexor-gdi.so", "libarkfeed-zip.so", "libarkfeed-7zip.so"}) {
    SCOPED_TRACE(file);
    HMODULE h = LoadLibraryA(file);
    ASSERT_NE(h, nullptr) << dlerror();
    auto create = reinterpret_cast<FunSCreateInstance>(dlsym(h, "SCreateInstance"));
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create(nullptr));
    IObjRef* obj = nullptr;
    ASSERT_TRUE(create(&obj));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->AddRef(), 2);
    EXPECT_EQ(obj->Release(), 1);
    EXPECT_EQ(obj->Release(), 0);
  }
}

// Round trip for each format: Init a bitmap from known pixels, Save it, then load the file into a
// fresh bitmap and require the same size and the same pixels within the format's tolerance.
TEST(BitmapSave, EveryFormatWritesAFileThatDecodesToTheSamePixels) {
  Codecs c;
  ASSERT_TRUE(c.render && c.decoder);
  TempDir dir;
  const int w = 37, h = 23;  // odd sizes exercise row padding
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(fc.ext);
    std::vector<uint8_t> px = fc.tolerance ? SmoothPixels(w, h) : TestPixels(w, h, fc.binaryAlpha);
    auto bmp = c.NewBitmap();
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->Init(w, h, px.data()), S_OK);
    std::string path = dir.File(std::string("out.") + fc.ext);
    ASSERT_EQ(bmp->Save(Wide(path).c_str(), fc.format), S_OK);

    // A second bitmap is used so the check cannot pass on pixels left over in bmp.
    auto back = c.NewBitmap();
    ASSERT_EQ(back->LoadFromFile(Wide(path).c_str()), S_OK);
    EXPECT_EQ(back->Width(), UINT(w));
    EXPECT_EQ(back->Height(), UINT(h));
    ExpectPixelsNear(static_cast<const uint8_t*>(back->GetPixelBits()), px, fc.tolerance);
  }
}

// A 64x64 image with far more colours than one GIF palette holds, so Save must reduce them. Alpha
// must come back exactly, while colours may move.
TEST(BitmapSave, GifWithManyColoursIsQuantisedCloselyAndKeepsTransparency) {
  Codecs c;
  const int w = 64, h = 64;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = &px[size_t(i) * 4];
    // Pixel i sits at x = i % 64 and y = i / 64. For example, i = 10 gives red 40, green 0 and
    // blue 70, while i = 9 is transparent.
    p[0] = uint8_t(i % 64 * 4);
    p[1] = uint8_t(i / 64 * 4);
    p[2] = uint8_t(i * 7);
    p[3] = i % 9 == 0 ? 0 : 255;
    // ExpectPixelsNear compares the colour of transparent pixels too, so they are set to black.
    if (p[3] == 0) p[0] = p[1] = p[2] = 0;
  }
  TempDir dir;
  auto bmp = c.NewBitmap();
  ASSERT_EQ(bmp->Init(w, h, px.data()), S_OK);
  std::string path = dir.File("many.gif");
  ASSERT_EQ(bmp->Save(Wide(path).c_str(), &KUVO::KuvoImageFormatGIF), S_OK);
  auto back = c.NewBitmap();
  ASSERT_EQ(back->LoadFromFile(Wide(path).c_str()), S_OK);
  const uint8_t* got = static_cast<const uint8_t*>(back->GetPixelBits());
  // ASSERT stops at the first wrong alpha, so broken transparency gives one message instead of
  // thousands.
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(got[i * 4 + 3], px[size_t(i) * 4 + 3]) << "alpha of pixel " << i;
  ExpectPixelsNear(got, px, 27);  // half a step of the colour cube
}

// Every rejected Save must leave no file at path. An empty bitmap is tried before Init; the bad
// arguments are then tried on a valid 4x4 bitmap.
TEST(BitmapSave, FailuresLeaveNoFile) {
  Codecs c;
  TempDir dir;
  auto bmp = c.NewBitmap();
  std::string path = dir.File("x.png");
  // An empty bitmap has nothing to encode.
  EXPECT_NE(bmp->Save(Wide(path).c_str(), &KUVO::KuvoImageFormatPNG), S_OK);
  std::vector<uint8_t> px = TestPixels(4, 4, false);
  ASSERT_EQ(bmp->Init(4, 4, px.data()), S_OK);
  // A copy of the PNG GUID with only Data1 changed, so a single field tells it apart from PNG.
  GUID unknown = KUVO::KuvoImageFormatPNG;
  unknown.Data1 = 0x12345678;
  EXPECT_EQ(bmp->Save(Wide(path).c_str(), &unknown), E_INVALIDARG);
  EXPECT_EQ(bmp->Save(Wide(path).c_str(), nullptr), E_INVALIDARG);
  EXPECT_EQ(bmp->Save(nullptr, &KUVO::KuvoImageFormatPNG), E_INVALIDARG);
  // Empty bytes here show that none of the rejected calls created the file.
  EXPECT_TRUE(ReadFileBytes(path).empty());
  EXPECT_NE(bmp->Save(Wide(dir.File("no/such/folder/x.png")).c_str(), &KUVO::KuvoImageFormatPNG), S_OK);

  // A render factory without a decoder cannot encode.
  c.render->SetImgDecoderFactory(nullptr);
  // Once the decoder factory is cleared, Save returns E_FAIL and still writes nothing.
  EXPECT_EQ(bmp->Save(Wide(path).c_str(), &KUVO::KuvoImageFormatPNG), E_FAIL);
  EXPECT_TRUE(ReadFileBytes(path).empty());
}

TEST(Bitmap, InitCloneAndFailedLoadsKeepTheirPixels) {
  Codecs c;
  auto bmp = c.NewBitmap();
  EXPECT_EQ(bmp->Width(), 0u);
  EXPECT_EQ(bmp->GetPixelBits(), nullptr);
  // Negative and oversized sizes are refused: 16385 wide must fail, while 3000 wide is accepted
  // below.
  EXPECT_EQ(bmp->Init(-1, 4, nullptr), E_INVALIDARG);
  EXPECT_EQ(bmp->Init(16385, 1, nullptr), E_INVALIDARG);
  ASSERT_EQ(bmp->Init(3000, 2000, nullptr), S_OK);  // transparent black
  EXPECT_EQ(bmp->Width(), 3000u);
  EXPECT_EQ(bmp->Height(), 2000u);
  // The last byte checked is at 3000*2000*4 - 1 = 23999999, the alpha of the final pixel.
  EXPECT_EQ(static_cast<const uint8_t*>(bmp->GetPixelBits())[3000 * 2000 * 4 - 1], 0);

  std::vector<uint8_t> px = TestPixels(5, 3, false);
  ASSERT_EQ(bmp->Init(5, 3, px.data()), S_OK);
  KUVO::IBitmapS* clone = nullptr;
  EXPECT_EQ(bmp->Clone(nullptr), E_INVALIDARG);
  ASSERT_EQ(bmp->Clone(&clone), S_OK);
  // Flipping bmp's first byte after cloning shows that Clone copied the pixels, because the clone
  // must still equal px.
  static_cast<uint8_t*>(bmp->LockPixelBits())[0] ^= 0xFF;  // the clone has pixels of its own
  EXPECT_EQ(clone->Width(), 5u);
  EXPECT_EQ(clone->Height(), 3u);
  EXPECT_EQ(memcmp(clone->GetPixelBits(), px.data(), px.size()), 0);
  clone->Release();

  // A failed decode leaves the bitmap as it was.
  const char junk[] = "not an image at all";
  // sizeof junk counts the terminating zero, so 20 bytes are passed. Each failed load must leave
  // the 5x3 image in place.
  EXPECT_NE(bmp->LoadFromMemory(junk, sizeof junk), S_OK);
  EXPECT_NE(bmp->LoadFromMemory(nullptr, 10), S_OK);
  EXPECT_NE(bmp->LoadFromFile(L"/no/such/file.png"), S_OK);
  EXPECT_EQ(bmp->Width(), 5u);

  // Init with 0x0 succeeds and returns the bitmap to its starting state, with no pixel buffer.
  ASSERT_EQ(bmp->Init(0, 0, nullptr), S_OK);
  EXPECT_EQ(bmp->Width(), 0u);
  EXPECT_EQ(bmp->GetPixelBits(), nullptr);
}

TEST(Decoder, TgaDecodesToItsPixels) {
  Codecs c;
  const int w = 9, h = 6;
  // The decoder hands out B G R A while stb writes R G B A. So rgba is bgra with bytes 0 and 2
  // swapped, and the decoded frame is compared to bgra.
  std::vector<uint8_t> bgra = TestPixels(w, h, false), rgba = bgra;
  for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  std::vector<uint8_t> tga;
  ASSERT_TRUE(stbi_write_tga_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &tga, w, h, 4, rgba.data()));
  KUVO::IImgX* img = nullptr;
  ASSERT_EQ(DecodeFrames(c.decoder, tga, &img), 1);
  UINT fw = 0, fh = 0;
  KUVO::IImgFrame* f = img->GetFrame(0);
  ASSERT_TRUE(f->GetSize(&fw, &fh));
  EXPECT_EQ(fw, UINT(w));
  EXPECT_EQ(fh, UINT(h));
  // A still image reports a delay of 0, and asking for frame 1 of a one-frame image gives nullptr.
  EXPECT_EQ(f->GetDelay(), 0);
  EXPECT_EQ(memcmp(f->GetPixels(), bgra.data(), bgra.size()), 0);
  EXPECT_EQ(img->GetFrame(1), nullptr);
  img->Release();
}

TEST(Decoder, AnimatedGifGivesComposedFramesWithTheirDelays) {
  Codecs c;
  // 4x4 screen: frame 1 fills it red for 100 ms; frame 2 paints blue at (1,1)-(2,2) for 200 ms.
  GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {0, 0, 0}};
  ColorMapObject* cmap = GifMakeMapObject(4, colors);
  std::vector<uint8_t> gifBytes;
  int err = 0;
  GifFileType* gif = EGifOpen(&gifBytes, GifWriteVec, &err);
  ASSERT_NE(gif, nullptr);
  // GIF89 is needed for the graphics control extensions that carry the delays.
  EGifSetGifVersion(gif, true);
  // The frame descriptors below pass nullptr for a local map, so both frames use this global map:
  // index 0 is red and index 1 is blue.
  ASSERT_NE(EGifPutScreenDesc(gif, 4, 4, 2, 0, cmap), GIF_ERROR);
  // The second byte is the delay in hundredths of a second, so 10 and 20 become the 100 and 200 ms
  // checked below.
  GifByteType gce1[4] = {0x04, 10, 0, 0}, gce2[4] = {0x04, 20, 0, 0};  // disposal: keep
  // red is 16 zero indices, all palette entry 0. blue is four index-1 pixels for the 2x2 frame.
  GifByteType red[16] = {}, blue[4] = {1, 1, 1, 1};
  ASSERT_NE(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce1), GIF_ERROR);
  ASSERT_NE(EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr), GIF_ERROR);
  ASSERT_NE(EGifPutLine(gif, red, 16), GIF_ERROR);
  ASSERT_NE(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce2), GIF_ERROR);
  ASSERT_NE(EGifPutImageDesc(gif, 1, 1, 2, 2, false, nullptr), GIF_ERROR);
  ASSERT_NE(EGifPutLine(gif, blue, 4), GIF_ERROR);
  ASSERT_NE(EGifCloseFile(gif, &err), GIF_ERROR);
  GifFreeMapObject(cmap);

  KUVO::IImgX* img = nullptr;
  ASSERT_EQ(DecodeFrames(c.decoder, gifBytes, &img), 2);
  // Packs one pixel's bytes in memory order into an integer, with a row stride of 4 pixels, the
  // screen width. For example, opaque red is B 0, G 0, R 255, A 255, which gives 0x0000FFFF.
  auto pixel = [&](UINT frame, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(img->GetFrame(frame)->GetPixels()) + (y * 4 + x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];  // B G R A
  };
  EXPECT_EQ(img->GetFrame(0)->GetDelay(), 100);
  EXPECT_EQ(img->GetFrame(1)->GetDelay(), 200);
  EXPECT_EQ(pixel(0, 1, 1), 0x0000FFFFu);  // red
  EXPECT_EQ(pixel(1, 1, 1), 0xFF0000FFu);  // blue
  // (0,0) lies outside frame 2's 2x2 rectangle, so its red can only come from frame 1 being
  // composed underneath.
  EXPECT_EQ(pixel(1, 0, 0), 0x0000FFFFu);  // red kept from frame 1
  img->Release();
}

TEST(Decoder, TruncatedInputOfEveryFormatFails) {
  Codecs c;
  const int w = 40, h = 30;
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(fc.ext);
    std::vector<uint8_t> px = fc.tolerance ? SmoothPixels(w, h) : TestPixels(w, h, fc.binaryAlpha);
    std::vector<uint8_t> bytes = Encode(c.decoder, px, w, h, fc);
    ASSERT_GT(bytes.size(), 64u);
    // The whole file must first decode to one frame, so any later 0 comes from the cut alone.
    ASSERT_EQ(DecodeFrames(c.decoder, bytes), 1);
    // For example, a 1000-byte file is cut to 500, 992 and 16 bytes. The earlier check of more
    // than 64 bytes keeps every cut shorter than the file.
    for (size_t keep : {bytes.size() / 2, bytes.size() - 8, size_t(16)}) {
      std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + keep);
      EXPECT_EQ(DecodeFrames(c.decoder, cut), 0) << "kept " << keep << " of " << bytes.size();
    }
    if (fc.format == &KUVO::KuvoImageFormatJPEG) {  // cut right before the end-of-image marker
      std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
      EXPECT_EQ(DecodeFrames(c.decoder, cut), 0);
    }
  }
}

TEST(Decoder, CorruptAndOversizedInputFails) {
  Codecs c;
  // Several strings here contain zero bytes, so each length is given explicitly instead of
  // stopping at the first zero.
  auto bytesOf = [](const char* s, size_t n) { return std::vector<uint8_t>(s, s + n); };

  // A well-formed PNG header that claims 20000 x 20000 pixels.
  std::vector<uint8_t> bigPng = bytesOf("\x89PNG\r\n\x1a\n", 8);
  // Chunks go through AppendPngChunk so their CRCs are right, and a refusal must come from the
  // content rather than a checksum.
  AppendPngChunk(bigPng, "IHDR", {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0});
  AppendPngChunk(bigPng, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  AppendPngChunk(bigPng, "IEND", {});
  // A GIF whose screen is 20000 pixels wide.
  std::vector<uint8_t> bigGif =
      bytesOf("GIF89a\x20\x4E\x01\x00\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 30);
  // A PNG whose pixel data is not a zlib stream.
  std::vector<uint8_t> badZlib = bytesOf("\x89PNG\r\n\x1a\n", 8);
  AppendPngChunk(badZlib, "IHDR", {0, 0, 0, 4, 0, 0, 0, 4, 8, 6, 0, 0, 0});
  AppendPngChunk(badZlib, "IDAT", {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03});
  AppendPngChunk(badZlib, "IEND", {});
  // A BMP header that claims 100000 pixels per row.
  std::vector<uint8_t> bigBmp(54, 0);
  memcpy(bigBmp.data(), "BM", 2);
  bigBmp[10] = 54;
  bigBmp[14] = 40;
  bigBmp[18] = 0xA0, bigBmp[19] = 0x86, bigBmp[20] = 0x01;  // 100000
  bigBmp[22] = 1;
  bigBmp[26] = 1;
  bigBmp[28] = 32;

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", bytesOf("hello, this is no image", 23)},
      {"png signature only", bytesOf("\x89PNG\r\n\x1a\n", 8)},
      {"jpeg markers only", bytesOf("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\xFF\xD9", 14)},
      {"gif header only", bytesOf("GIF89a\x04\x00\x04\x00\x00\x00\x00", 13)},
      {"webp riff only", bytesOf("RIFF\x04\x00\x00\x00WEBP", 12)},
      {"tiff header only", bytesOf("II*\x00\x08\x00\x00\x00", 8)},
      {"tiff offset out of the file", bytesOf("MM\x00*\x7F\xFF\xFF\xFF", 8)},
      {"png 20000x20000", bigPng},
      {"gif screen 20000 wide", bigGif},
      {"png with broken pixel data", badZlib},
      {"bmp 100000 wide", bigBmp},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(DecodeFrames(c.decoder, tc.bytes), 0);
  }
  // The image object itself must return 0 for null or missing input and then hold no frame 0.
  KUVO::IImgX* img = nullptr;
  ASSERT_TRUE(c.decoder->CreateImgX(&img));
  EXPECT_EQ(img->LoadFromMemory(nullptr, 100), 0);
  EXPECT_EQ(img->LoadFromFileA("/no/such/file.png"), 0);
  EXPECT_EQ(img->LoadFromFileA(nullptr), 0);
  EXPECT_EQ(img->GetFrame(0), nullptr);
  img->Release();
}
