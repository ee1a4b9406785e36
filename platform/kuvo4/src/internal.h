// Helpers shared by the framework's sources.
#pragma once
#include <string>

#include "kuvo4/kuvo4.h"

namespace KUVO {
namespace internal {

// Appends UTF-32 text as UTF-8 (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, const wchar_t* text, size_t len);

// The application's log manager with a reference for the caller, or NULL; safe from any thread,
// also while the application is being destroyed.
ILogMgr* RefAppLogManager();

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& out);

// Decodes encoded image bytes through `render` (one reference for the caller), or NULL when there
// is no render factory or the bytes do not decode.
IBitmapS* DecodeBitmap(IRenderFactory* render, const std::string& data);
IImgX* DecodeImgX(IRenderFactory* render, const std::string& data);

// Makes a folder provider (one reference for the caller).
IResProvider* NewFolderProvider();

// Makes a provider over the resources appended to a module file (one reference for the caller).
IResProvider* NewModuleProvider();

}  // namespace internal
}  // namespace KUVO

namespace KUVO {
namespace internal {
// Makes a timer over `slot` (one reference for the caller; the timer keeps one on the slot).
ITimer* NewTimer(IEvtSlot* slot);
}  // namespace internal
}  // namespace KUVO
