// The image-decoder component: IImgDecoderFactory, IImgX over the decoders, and SaveImage over
// the encoders. Pixels are B, G, R, A with straight (not premultiplied) alpha.
#include "pixdek.h"

#include <cstdio>
#include <new>
#include <string>

namespace pixdek {
namespace {

std::string NarrowPath(const wchar_t* path) {
  if (!path) return std::string();
  // Converted through the ANSI code page for fopen; a null path gives an empty string, which the
  // callers treat as failure.
  KUVO::SStringA a = KUVO::SStrCpCvt::CvtW2A(KUVO::SStringW(path), CP_ACP);
  return std::string(a.c_str(), size_t(a.GetLength()));
}

// Reads the file in one block; empty files, unknown sizes and files above kMaxInputBytes fail
// before anything is allocated.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  if (path.empty()) return false;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  long size = ok ? ftell(f) : -1;
  // `size > 0` rejects both empty files and the -1 that ftell returns on error.
  ok = ok && size > 0 && size_t(size) <= kMaxInputBytes && fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      out.resize(size_t(size));
      ok = fread(out.data(), 1, out.size(), f) == out.size();
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  fclose(f);
  return ok;
}

// Wraps one decoded Frame; GetSize always succeeds and skips null out-pointers.
class SImgFrame final : public KUVO::IImgFrame {
 public:
  explicit SImgFrame(Frame&& f) : m_frame(std::move(f)) {}
  BOOL GetSize(UINT* pWid, UINT* pHei) override {
    if (pWid) *pWid = m_frame.width;
    if (pHei) *pHei = m_frame.height;
    return TRUE;
  }
  const void* GetPixels() const override { return m_frame.bgra.data(); }
  int GetDelay() override { return m_frame.delay; }

 private:
  Frame m_frame;
};

class SImgX : public KUVO::TObjRefImpl<KUVO::IImgX> {
 public:
  // Old frames are dropped first, so any failed load leaves the object empty; the result is the
  // frame count, 0 on failure.
  int LoadFromMemory(const void* pBuf, size_t bufLen) override {
    std::vector<Frame> frames;
    m_frames.clear();
    if (!DecodeImage(static_cast<const uint8_t*>(pBuf), bufLen, frames)) return 0;
    try {
      m_frames.reserve(frames.size());
      for (Frame& f : frames) m_frames.emplace_back(std::move(f));
    } catch (const std::bad_alloc&) {
      m_frames.clear();
      return 0;
    }
    return int(m_frames.size());
  }
  int LoadFromFileW(const wchar_t* pszFileName) override { return LoadFromFileA(NarrowPath(pszFileName).c_str()); }
  int LoadFromFileA(const char* pszFileName) override {
    std::vector<uint8_t> data;
    if (!pszFileName || !ReadWholeFile(pszFileName, data)) {
      m_frames.clear();
      return 0;
    }
    return LoadFromMemory(data.data(), data.size());
  }
  UINT GetFrameCount() override { return UINT(m_frames.size()); }
  // Pointer into `m_frames`, valid until the next load clears it; an out-of-range index gives
  // null.
  KUVO::IImgFrame* GetFrame(UINT iFrame) override { return iFrame < m_frames.size() ? &m_frames[iFrame] : nullptr; }

 private:
  std::vector<SImgFrame> m_frames;
};

class SImgDecoderFactory : public KUVO::TObjRefImpl<KUVO::IImgDecoderFactory> {
 public:
  BOOL CreateImgX(KUVO::IImgX** ppImgDecoder) override {
    if (!ppImgDecoder) return FALSE;
    *ppImgDecoder = new (std::nothrow) SImgX();
    return *ppImgDecoder != nullptr;
  }

  // Encodes fully in memory before the file is opened, so a failed encode leaves any existing file
  // untouched; a failed write or close removes the partial file.
  HRESULT SaveImage(const void* pBits, int nWid, int nHei, const wchar_t* pszFileName, const GUID* pFormat) override {
    if (!pBits || !pszFileName || !*pszFileName || !pFormat) return E_INVALIDARG;
    std::vector<uint8_t> encoded;
    HRESULT hr = EncodeImage(static_cast<const uint8_t*>(pBits), nWid, nHei, *pFormat, encoded);
    if (hr != S_OK) return hr;
    std::string path = NarrowPath(pszFileName);
    FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "wb");
    if (!f) return E_FAIL;
    bool ok = fwrite(encoded.data(), 1, encoded.size(), f) == encoded.size();
    // fclose always runs, and its result counts since buffered bytes are written there.
    ok = (fclose(f) == 0) && ok;
    if (!ok) {
      remove(path.c_str());
      return E_FAIL;
    }
    return S_OK;
  }

  const wchar_t* GetDescription() const override {
    return L"pixdek-stb: PNG, JPEG, BMP, TGA (stb), GIF (giflib), WebP (libwebp), TIFF (libtiff)";
  }
};

}  // namespace
}  // namespace pixdek

// Exported factory entry: FALSE for a null out-pointer or a failed allocation.
extern "C" KUVO_EXPORT BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new (std::nothrow) pixdek::SImgDecoderFactory();
  return *ppObj != nullptr;
}
