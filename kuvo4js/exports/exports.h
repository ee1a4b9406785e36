// Registration functions of module "kuvo4". KUVO::ExportKuvo runs them in a fixed order, parents
// before children. Each family defines its own in its exp_*.cpp; the references are weak, so a
// family that is not linked in is skipped and nothing stands in for it.
#pragma once

#include "qjsbind.h"

#define KUVO_EXP_FN(name) void name(qjsbind::Module* module) __attribute__((weak))

KUVO_EXP_FN(Exp_Global);
KUVO_EXP_FN(Exp_Basic);
KUVO_EXP_FN(Exp_SEnum);
KUVO_EXP_FN(Exp_IObjRef);
KUVO_EXP_FN(Exp_IStringA);
KUVO_EXP_FN(Exp_IStringW);
KUVO_EXP_FN(Exp_IXml);
KUVO_EXP_FN(Exp_IKuvoFactory);
KUVO_EXP_FN(Exp_IApp);
KUVO_EXP_FN(Exp_IResProvider);
KUVO_EXP_FN(Exp_IResProviderMgr);
KUVO_EXP_FN(Exp_ITimer);
KUVO_EXP_FN(Exp_INativeWnd);
KUVO_EXP_FN(Exp_IObject);
KUVO_EXP_FN(Exp_IWindow);
KUVO_EXP_FN(Exp_IHostWnd);
KUVO_EXP_FN(Exp_IHostDialog);
KUVO_EXP_FN(Exp_IEvtArg);
KUVO_EXP_FN(Exp_IEvtSlot);
KUVO_EXP_FN(Exp_IAnimation);
KUVO_EXP_FN(Exp_IValueAnimator);
KUVO_EXP_FN(Exp_IPropertyAnimator);
KUVO_EXP_FN(Exp_IAnimatorSet);
KUVO_EXP_FN(Exp_IInterpolator);
KUVO_EXP_FN(Exp_IMenu);
KUVO_EXP_FN(Exp_IMenuEx);
KUVO_EXP_FN(Exp_IAdapter);
KUVO_EXP_FN(Exp_INcPainter);
KUVO_EXP_FN(Exp_IHttpClient);
KUVO_EXP_FN(Exp_ISkinObj);
KUVO_EXP_FN(Exp_IImage);
KUVO_EXP_FN(Exp_ICtrls);
KUVO_EXP_FN(Exp_ITranslator);
KUVO_EXP_FN(Exp_ILogMgr);
KUVO_EXP_FN(Exp_IAttrStorage);
KUVO_EXP_FN(Exp_SStringA);
KUVO_EXP_FN(Exp_SStringW);
KUVO_EXP_FN(Exp_JsHostWnd);
KUVO_EXP_FN(Exp_JsHostDialog);
KUVO_EXP_FN(Exp_MsgHandlerProxy);
KUVO_EXP_FN(Exp_EvtHandlerProxy);
KUVO_EXP_FN(Exp_HttpRequest);
KUVO_EXP_FN(Exp_SEventArg);
KUVO_EXP_FN(Exp_SAdapter);
KUVO_EXP_FN(Exp_SXml);
KUVO_EXP_FN(Exp_SMenu);
KUVO_EXP_FN(Exp_SMenuEx);
KUVO_EXP_FN(Exp_SZipExtractor);
KUVO_EXP_FN(Exp_SDropTarget);
KUVO_EXP_FN(Exp_SValueAnimator);
KUVO_EXP_FN(Exp_SPropertyAnimator);
KUVO_EXP_FN(Exp_SAnimatorSet);
KUVO_EXP_FN(Exp_SMatrix);

// Module functions of "kuvo4" whose natives belong to other families. Exp_Global calls each hook
// at its function's place in the module's function table; the hook exports that one function
// (qjsbind::ExportFunc(module, "<script name>", &Native)).
KUVO_EXP_FN(ExpFn_GetApp);
KUVO_EXP_FN(ExpFn_GetCaptured);
KUVO_EXP_FN(ExpFn_InitFileResProvider);
KUVO_EXP_FN(ExpFn_InitPEResProvider);
KUVO_EXP_FN(ExpFn_CreateKuvoFactory);
KUVO_EXP_FN(ExpFn_CreateZipResProvider);
KUVO_EXP_FN(ExpFn_Create7ZResProvider);
KUVO_EXP_FN(ExpFn_CreateTranslatorMgr);
KUVO_EXP_FN(ExpFn_CreateHttpClient);
KUVO_EXP_FN(ExpFn_CreateLogMgr);
KUVO_EXP_FN(ExpFn_SetXmlTranslator);
KUVO_EXP_FN(ExpFn_SConnect);
KUVO_EXP_FN(ExpFn_SGetItemIndex);

#undef KUVO_EXP_FN

namespace KUVO {
struct IApplication;
}
// Hand-written IApplication method of the translation family, registered by Exp_IApp at its place
// (method 31) when linked in.
int IApplication_UnnstallTranslator(KUVO::IApplication* app, const GUID* id) __attribute__((weak));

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
