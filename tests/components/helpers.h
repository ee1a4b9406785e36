// Shared fixtures: components loaded as the launcher loads them, images.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kuvo4/kuvo4.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace comptest {

// Loads a component by its bare file name and creates its object. The libraries stay loaded for
// the whole run, as they do in the launcher until its end.
template <class T>
T* CreateComponent(const char* file) {
  HMODULE h = LoadLibraryA(file);
  if (!h) {
    ADD_FAILURE() << "cannot load " << file << ": " << dlerror();
    return nullptr;
  }
  auto create = reinterpret_cast<FunSCreateInstance>(dlsym(h, "SCreateInstance"));
  if (!create) {
    ADD_FAILURE() << file << " has no SCreateInstance";
    return nullptr;
  }
  IObjRef* obj = nullptr;
  if (!create(&obj) || !obj) {
    ADD_FAILURE() << file << ": SCreateInstance failed";
    return nullptr;
  }
  return static_cast<T*>(obj);
}

// The render factory with a decoder, wired as the launcher does it.
struct Codecs {
  KUVO::SAutoRefPtr<KUVO::IImgDecoderFactory> decoder;
  KUVO::SAutoRefPtr<KUVO::IRenderFactory> render;
  Codecs() {
    decoder.Attach(CreateComponent<KUVO::IImgDecoderFactory>("libpixdek-stb.so"));
    render.Attach(CreateComponent<KUVO::IRenderFactory>("libvexor-gdi.so"));
    if (render) render->SetImgDecoderFactory(decoder);
  }
  KUVO::SAutoRefPtr<KUVO::IBitmapS> NewBitmap() {
    KUVO::SAutoRefPtr<KUVO::IBitmapS> bmp;
    KUVO::IBitmapS* raw = nullptr;
    if (render && render->CreateBitmap(&raw)) bmp.Attach(raw);
    return bmp;
  }
};

using testsupport::TempDir;

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

inline void WriteFileBytes(const std::string& path, const void* data, size_t len) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(fwrite(data, 1, len, f), len);
  fclose(f);
}

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// B, G, R, A pixels. With `binaryAlpha` every pixel is either opaque or fully zero, and the image
// has few colours, so a GIF holds it exactly.
inline std::vector<uint8_t> TestPixels(int w, int h, bool binaryAlpha) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      if (binaryAlpha) {
        bool hole = (x + y) % 5 == 0;
        p[0] = hole ? 0 : uint8_t(x % 3 * 100);
        p[1] = hole ? 0 : uint8_t(y % 4 * 60);
        p[2] = hole ? 0 : 200;
        p[3] = hole ? 0 : 255;
      } else {
        p[0] = uint8_t(x * 37 + y);
        p[1] = uint8_t(y * 53 + 7);
        p[2] = uint8_t((x ^ y) * 11);
        p[3] = uint8_t((x * 29 + y * 13) % 256);  // every alpha level, 0 and 255 included
      }
    }
  return px;
}

}  // namespace comptest
