// The render component, headless: a bitmap is a buffer of B, G, R, A pixels (straight alpha).
// Decoding and encoding go through the image-decoder factory the render factory was given.
#include <kuvo4/kuvo4.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace vexor {
namespace {

// Longest side of a bitmap, as for decoded images.
constexpr int kMaxSide = 16384;
constexpr size_t kMaxFileBytes = size_t(512) << 20;

class SRenderFactory;

class SBitmap : public KUVO::TObjRefImpl<KUVO::IBitmapS> {
 public:
  explicit SBitmap(KUVO::IRenderFactory* render) : m_render(render) {}

  UINT Width() const override { return UINT(m_width); }
  UINT Height() const override { return UINT(m_height); }

  // The copy keeps the same render factory and gets its pixels through Init. If Init fails, the
  // copy's only reference is released, so nothing leaks and *ppClone stays null.
  HRESULT Clone(KUVO::IBitmapS** ppClone) const override {
    if (!ppClone) return E_INVALIDARG;
    *ppClone = nullptr;
    SBitmap* copy = new (std::nothrow) SBitmap(m_render);
    if (!copy) return E_OUTOFMEMORY;
    HRESULT hr = copy->Init(m_width, m_height, m_pixels.empty() ? nullptr : m_pixels.data());
    if (hr != S_OK) {
      copy->Release();
      return hr;
    }
    *ppClone = copy;
    return S_OK;
  }

  // An empty bitmap, or a factory with no decoder factory set, gives E_FAIL. Otherwise the codec
  // gets the raw B, G, R, A buffer with the bitmap's own width and height.
  HRESULT Save(const wchar_t* pszFileName, const GUID* pFormat) const override {
    if (!pszFileName || !pFormat) return E_INVALIDARG;
    if (m_pixels.empty()) return E_FAIL;  // nothing to encode
    KUVO::IImgDecoderFactory* codec = m_render ? m_render->GetImgDecoderFactory() : nullptr;
    if (!codec) return E_FAIL;
    return codec->SaveImage(m_pixels.data(), m_width, m_height, pszFileName, pFormat);
  }

  HRESULT Init(int nWid, int nHei, const void* pBits) override {
    // Capping each side keeps the byte count small: 16384 × 16384 × 4 is 1 GiB, so the size_t
    // product below cannot overflow.
    if (nWid < 0 || nHei < 0 || nWid > kMaxSide || nHei > kMaxSide) return E_INVALIDARG;
    // Zero on either side makes a fully empty bitmap, with its storage freed. For example, 5 × 0
    // ends up as 0 × 0 with no pixels.
    if (nWid == 0 || nHei == 0) {
      m_pixels.clear();
      m_pixels.shrink_to_fit();
      m_width = m_height = 0;
      return S_OK;
    }
    // pBits must hold at least this many bytes, in rows packed with no padding; a 3 × 2 bitmap
    // reads 24 bytes.
    const size_t bytes = size_t(nWid) * size_t(nHei) * 4;
    std::vector<uint8_t> px;
    // The pixels are built in a local vector and then swapped in. If allocation fails, the bitmap
    // keeps its previous pixels and size.
    try {
      if (pBits)
        px.assign(static_cast<const uint8_t*>(pBits), static_cast<const uint8_t*>(pBits) + bytes);
      else
        px.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    m_pixels.swap(px);
    m_width = nWid;
    m_height = nHei;
    return S_OK;
  }

  HRESULT LoadFromMemory(const void* pBuf, size_t szLen) override {
    if (!pBuf || szLen == 0) return E_INVALIDARG;
    KUVO::IImgDecoderFactory* codec = m_render ? m_render->GetImgDecoderFactory() : nullptr;
    KUVO::IImgX* img = nullptr;
    if (!codec || !codec->CreateImgX(&img) || !img) return E_FAIL;
    HRESULT hr = E_FAIL;
    // Only frame 0 is taken. A frame with no pixels, or a side over kMaxSide, leaves hr at E_FAIL.
    if (img->LoadFromMemory(pBuf, szLen) > 0) {
      KUVO::IImgFrame* frame = img->GetFrame(0);
      UINT w = 0, h = 0;
      if (frame && frame->GetSize(&w, &h) && w <= UINT(kMaxSide) && h <= UINT(kMaxSide) && frame->GetPixels())
        hr = Init(int(w), int(h), frame->GetPixels());
    }
    // The decoder object is released on every path once CreateImgX has succeeded.
    img->Release();
    return hr;
  }

  HRESULT LoadFromFile(const wchar_t* pszFileName) override {
    if (!pszFileName) return E_INVALIDARG;
    KUVO::SStringA path = KUVO::SStrCpCvt::CvtW2A(KUVO::SStringW(pszFileName), CP_ACP);
    FILE* f = path.IsEmpty() ? nullptr : fopen(path.c_str(), "rb");
    if (!f) return E_FAIL;
    std::vector<uint8_t> data;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    long size = ok ? ftell(f) : -1;
    // The file must be non-empty and at most kMaxFileBytes. A failed ftell returns -1, which fails
    // the size > 0 test.
    ok = ok && size > 0 && size_t(size) <= kMaxFileBytes && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
      try {
        data.resize(size_t(size));
        ok = fread(data.data(), 1, data.size(), f) == data.size();
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
    fclose(f);
    // The file is closed before decoding, and decoding then follows the same path as an in-memory
    // buffer.
    return ok ? LoadFromMemory(data.data(), data.size()) : E_FAIL;
  }

  const void* GetPixelBits() const override { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  // Locking hands out the storage itself, and unlocking does nothing. The pointer stays valid only
  // until the next Init or load replaces the buffer.
  void* LockPixelBits() override { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  void UnlockPixelBits(void*) override {}

 private:
  KUVO::SAutoRefPtr<KUVO::IRenderFactory> m_render;
  int m_width = 0;
  int m_height = 0;
  std::vector<uint8_t> m_pixels;
};

class SRenderFactory : public KUVO::TObjRefImpl<KUVO::IRenderFactory> {
 public:
  KUVO::IImgDecoderFactory* GetImgDecoderFactory() override {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_decoder;
  }

  // The new factory gets its AddRef before the swap, so passing the factory already held is
  // harmless. The old one is released outside the lock.
  void SetImgDecoderFactory(KUVO::IImgDecoderFactory* pImgDecoderFac) override {
    if (pImgDecoderFac) pImgDecoderFac->AddRef();
    KUVO::IImgDecoderFactory* old;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      old = m_decoder;
      m_decoder = pImgDecoderFac;
    }
    if (old) old->Release();
  }

  BOOL CreateBitmap(KUVO::IBitmapS** ppBitmap) override {
    if (!ppBitmap) return FALSE;
    *ppBitmap = new (std::nothrow) SBitmap(this);
    return *ppBitmap != nullptr;
  }

  ~SRenderFactory() override {
    if (m_decoder) m_decoder->Release();
  }

 private:
  std::mutex m_lock;
  KUVO::IImgDecoderFactory* m_decoder = nullptr;
};

}  // namespace
}  // namespace vexor

// Returns FALSE when ppObj is null or the factory cannot be allocated.
extern "C" KUVO_EXPORT BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new (std::nothrow) vexor::SRenderFactory();
  return *ppObj != nullptr;
}
