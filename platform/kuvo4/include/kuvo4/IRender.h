// Bitmaps, image decoding and the render factory (headless: bitmaps are pixel buffers).
//
// Pixels are 32-bit, byte order B, G, R, A (straight alpha), rows top-down, stride = width * 4.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

struct IBitmapS : public IObjRef {
  virtual UINT Width() const = 0;
  virtual UINT Height() const = 0;
  // A copy with one reference for the caller; S_OK or an error.
  virtual HRESULT Clone(IBitmapS** ppClone) const = 0;
  // Encodes the pixels into `pszFileName` in the format `pFormat` (ImageFormat* ids); S_OK on success.
  virtual HRESULT Save(const wchar_t* pszFileName, const GUID* pFormat) const = 0;
  // Sets the size and the pixels (copied; NULL gives transparent black). 0 x 0 empties the bitmap.
  virtual HRESULT Init(int nWid, int nHei, const void* pBits) = 0;
  // Decodes an encoded image (the first frame) through the render factory's decoder.
  virtual HRESULT LoadFromMemory(const void* pBuf, size_t szLen) = 0;
  virtual HRESULT LoadFromFile(const wchar_t* pszFileName) = 0;
  virtual const void* GetPixelBits() const = 0;
  virtual void* LockPixelBits() = 0;
  virtual void UnlockPixelBits(void* pBuf) = 0;
};

// One decoded frame; owned by its IImgX and valid as long as it is.
struct IImgFrame {
  virtual BOOL GetSize(UINT* pWid, UINT* pHei) = 0;
  virtual const void* GetPixels() const = 0;
  virtual int GetDelay() = 0;  // ms until the next frame of an animation, 0 for stills
};

// A decoded image of one or more frames.
struct IImgX : public IObjRef {
  virtual int LoadFromMemory(const void* pBuf, size_t bufLen) = 0;  // frames decoded, 0 on failure
  virtual int LoadFromFileW(const wchar_t* pszFileName) = 0;
  virtual int LoadFromFileA(const char* pszFileName) = 0;
  virtual UINT GetFrameCount() = 0;
  virtual IImgFrame* GetFrame(UINT iFrame) = 0;
};

// Made by the image-decoder component.
struct IImgDecoderFactory : public IObjRef {
  virtual BOOL CreateImgX(IImgX** ppImgDecoder) = 0;
  // Encodes pixels (format above) into a file; S_OK on success, E_INVALIDARG for an unknown format.
  virtual HRESULT SaveImage(const void* pBits, int nWid, int nHei, const wchar_t* pszFileName, const GUID* pFormat) = 0;
  virtual const wchar_t* GetDescription() const = 0;
};

// Made by the render component.
struct IRenderFactory : public IObjRef {
  virtual IImgDecoderFactory* GetImgDecoderFactory() = 0;  // borrowed
  // Keeps its own reference to the decoder factory (releases the previous one).
  virtual void SetImgDecoderFactory(IImgDecoderFactory* pImgDecoderFac) = 0;
  virtual BOOL CreateBitmap(IBitmapS** ppBitmap) = 0;
};

// Image format ids (16-byte GUIDs) understood by IBitmapS::Save and IImgDecoderFactory::SaveImage:
// one family of ids that differ in their first word.
#define KUVO_IMAGE_FORMAT_ID(first)                                           \
  {                                                                           \
    first, 0x0728, 0x11d3, { 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e } \
  }
#define KUVO_IMAGE_FORMAT_BMP KUVO_IMAGE_FORMAT_ID(0xb96b3cab)
#define KUVO_IMAGE_FORMAT_JPEG KUVO_IMAGE_FORMAT_ID(0xb96b3cae)
#define KUVO_IMAGE_FORMAT_PNG KUVO_IMAGE_FORMAT_ID(0xb96b3caf)
#define KUVO_IMAGE_FORMAT_GIF KUVO_IMAGE_FORMAT_ID(0xb96b3cb0)
#define KUVO_IMAGE_FORMAT_TIFF KUVO_IMAGE_FORMAT_ID(0xb96b3cb1)
#define KUVO_IMAGE_FORMAT_WEBP KUVO_IMAGE_FORMAT_ID(0xb96b3cb7)
extern "C" {
extern KUVO_EXPORT const GUID KuvoImageFormatBMP;
extern KUVO_EXPORT const GUID KuvoImageFormatJPEG;
extern KUVO_EXPORT const GUID KuvoImageFormatPNG;
extern KUVO_EXPORT const GUID KuvoImageFormatGIF;
extern KUVO_EXPORT const GUID KuvoImageFormatTIFF;
extern KUVO_EXPORT const GUID KuvoImageFormatWEBP;
}

}  // namespace KUVO
