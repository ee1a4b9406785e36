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

namespace KUVO {
namespace internal {
// Wraps a script module that the application made, so that the framework knows it while it
// lives (one reference for the caller, who sees the module's operations unchanged).
IScriptModule* TrackScriptModule(IScriptModule* module);
// The most recent live script module made by the application, with a reference; NULL if none.
IScriptModule* RefScriptModule();
// The layout resource `resId` ("layout:<name>", or a bare name of type layout) through the
// application's resource providers, parsed; NULL when there is none. Never read from a file path.
IXmlDoc* LoadLayoutDoc(const char* resId);
}  // namespace internal
}  // namespace KUVO
