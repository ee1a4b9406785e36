// Registration functions of module "kuvo4", declared once from families.def. Every family is part
// of the library: one that is not linked in fails the link.
#pragma once

#include "qjsbind.h"

// Code that runs only while the module registers: kept together in the library, apart from the
// code that scripts call, so that registering touches few of the library's pages.
#define KUVO_REGISTRATION __attribute__((section(".text.startup")))

#define KUVO_FAMILY(name) void name(qjsbind::Module* module) KUVO_REGISTRATION;
#define KUVO_MODULE_FUNCTION(name) void name(qjsbind::Module* module) KUVO_REGISTRATION;
#include "families.def"

namespace KUVO {
struct IApplication;
}
// Hand-written IApplication method of the translation family, registered by Exp_IApp at its place
// (method 31).
int IApplication_UnnstallTranslator(KUVO::IApplication* app, const GUID* id);

// Natives of module functions that native code calls too.
int MkPath(const char* path, const char* base);
void Slog(const char* text);
void Slog2(const char* text, int level);
// Framework log callback installed when the debug-address environment variable is set as `main`
// starts.
void DebugLogCallback(const char* tag, const char* msg, int level, const char* file, int line, const char* func,
                      void* retAddr);

namespace KUVO {

// Writes out and clears an engine exception left pending (registration, buffers). True when there
// was one.
bool FlushPendingException(qjsbind::Context* context);

}  // namespace KUVO
