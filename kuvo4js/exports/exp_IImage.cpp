// Script class IBitmapS and the image-format ids the library exports.
#include <kuvo4/kuvo4.h>

#include <cstring>
#include <string>

#include "appnatives.h"
#include "exports.h"

using namespace KUVO;

extern "C" {
const GUID ImageFormatBMP = KUVO_IMAGE_FORMAT_BMP;
const GUID ImageFormatJPEG = KUVO_IMAGE_FORMAT_JPEG;
const GUID ImageFormatPNG = KUVO_IMAGE_FORMAT_PNG;
const GUID ImageFormatGIF = KUVO_IMAGE_FORMAT_GIF;
const GUID ImageFormatTIFF = KUVO_IMAGE_FORMAT_TIFF;
const GUID ImageFormatWEBP = KUVO_IMAGE_FORMAT_WEBP;
}

SStringW getExtension(const SStringW& path) {
  int dot = path.ReverseFind(L'.');
  if (dot < 0) return SStringW();
  return path.Mid(dot + 1);
}

namespace {

struct FormatByExtension {
  const wchar_t* ext;
  const GUID* format;
};

// png and tif are saved too: their encoders exist and the ids are exported.
const FormatByExtension kFormats[] = {
    {L"bmp", &ImageFormatBMP},   {L"jpg", &ImageFormatJPEG},  {L"jpeg", &ImageFormatJPEG}, {L"gif", &ImageFormatGIF},
    {L"tiff", &ImageFormatTIFF}, {L"webp", &ImageFormatWEBP}, {L"png", &ImageFormatPNG},   {L"tif", &ImageFormatTIFF},
};

// Save(path): 1 when the bitmap was written in the format its extension names, else 0.
int IBitmapS_Save(IBitmapS* bitmap, const std::string& utf8) {
  SStringW path = SStrCpCvt::CvtA2W(SStringA(utf8.c_str()), CP_UTF8);
  SStringW ext = getExtension(path);
  ext.MakeLower();
  const GUID* format = nullptr;
  for (const FormatByExtension& f : kFormats) {
    if (wcscmp(ext.c_str(), f.ext) == 0) {
      format = f.format;
      break;
    }
  }
  if (!format) return 0;
  return bitmap->Save(path.c_str(), format) == S_OK ? 1 : 0;
}

// Clone(out): the copy goes to out[0] as an IBitmapS whose one reference belongs to the script.
// Returns the HRESULT.
int IBitmapS_Clone(IBitmapS* bitmap, const qjsbind::OutSlot& out) {
  IBitmapS* copy = nullptr;
  HRESULT hr = bitmap->Clone(&copy);
  if (hr != S_OK || !copy) {
    if (copy) copy->Release();
    return hr == S_OK ? E_FAIL : hr;
  }
  if (!out.SetHandedOver(copy)) {
    copy->Release();  // the script never held it
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace

void Exp_IImage(qjsbind::Module* module) {
  qjsbind::JsClass<IBitmapS> cls(module, "IBitmapS");
  cls.NewClass(qjsbind::JsClass<IObjRef>::Id());
  cls.AddFunc("Width", &IBitmapS::Width)
      .AddFunc("Height", &IBitmapS::Height)
      .AddFunc("Clone", &IBitmapS_Clone)
      .AddFunc("Save", &IBitmapS_Save);
}
