// Natives of the framework-object families of module "kuvo4" that native code calls too: the
// resource-provider functions, the image-format ids and (natives/JsAttrStorage.h) the
// script-provided attribute storage.
#pragma once

#include <kuvo4/kuvo4.h>
#include <nollia4/scoll.h>

#include "../natives/JsAttrStorage.h"
#include "qjsbind.h"

#define APPNATIVES_API __attribute__((visibility("default")))

// Initialises a folder provider (Init(path, 0)) or a module provider (Init(path, 1)) with a UTF-8
// path; the provider's Init result, 0 for a null provider.
APPNATIVES_API int InitFileResProvider(KUVO::IResProvider* provider, const char* path);
APPNATIVES_API int InitPEResProvider(KUVO::IResProvider* provider, const char* path);
// An archive provider from the zip (loader 4) or 7z (loader 6) component, opened on `path`
// (UTF-8) with `password` (UTF-8, NULL for none). One reference for the caller; NULL when the
// component is missing or the archive does not open. `app` gives the render factory, may be NULL.
APPNATIVES_API KUVO::IResProvider* CreateZipResProvider(KUVO::IApplication* app, const char* path,
                                                        const char* password);
APPNATIVES_API KUVO::IResProvider* Create7ZResProvider(KUVO::IApplication* app, const char* path, const char* password);

// The text after the last "." of a path, empty when there is none.
APPNATIVES_API KUVO::SStringW getExtension(const KUVO::SStringW& path);

extern "C" {
APPNATIVES_API extern const GUID ImageFormatBMP;
APPNATIVES_API extern const GUID ImageFormatJPEG;
APPNATIVES_API extern const GUID ImageFormatPNG;
APPNATIVES_API extern const GUID ImageFormatGIF;
APPNATIVES_API extern const GUID ImageFormatTIFF;
APPNATIVES_API extern const GUID ImageFormatWEBP;
}
