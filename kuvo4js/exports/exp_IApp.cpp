// Script class IApplication and the module function GetApp.
#include <kuvo4/kuvo4.h>

#include <cstring>
#include <string>
#include <vector>

#include "exports.h"

using namespace KUVO;

namespace {

const int kNameSlot = 50;  // wide characters per name, terminator included

IApplication* GetApp() { return SApplication::getSingletonPtr(); }

// InitXmlNamedID(names, ids): two arrays of equal length; 1 once the table reached the framework.
int IApplication_InitXmlNamedID(qjsbind::Context* context, IApplication* app, qjsbind::ArgList& args) {
  JSContext* ctx = args.context();
  if (args.size() < 2) return 0;
  const qjsbind::Value& names = args[0];
  const qjsbind::Value& ids = args[1];
  if (!JS_IsArray(ctx, names.get()) || !JS_IsArray(ctx, ids.get())) return 0;
  int n = names.length();
  if (n != ids.length() || n < 0) return 0;
  std::vector<wchar_t> slots(static_cast<size_t>(n) * kNameSlot, L'\0');
  std::vector<const wchar_t*> ptrs(static_cast<size_t>(n) + 1, nullptr);
  std::vector<int> nums(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; i++) {
    wchar_t* slot = &slots[static_cast<size_t>(i) * kNameSlot];
    qjsbind::Value name = names.GetProperty(static_cast<unsigned>(i));
    std::string text;
    if (name.IsString()) {
      text = name.ToString();
    } else if (!name.IsException()) {
      JSValue s = JS_ToString(ctx, name.get());
      if (JS_IsException(s)) {
        FlushPendingException(context);  // an unconvertible name is the empty name
      } else {
        size_t len = 0;
        const char* p = JS_ToCStringLen(ctx, &len, s);
        if (p) {
          text.assign(p, len);
          JS_FreeCString(ctx, p);
        }
        JS_FreeValue(ctx, s);
      }
    } else {
      FlushPendingException(context);
    }
    SStringW wide = SStrCpCvt::CvtA2W(SStringA(text.c_str(), static_cast<int>(text.size())), CP_UTF8);
    // A name longer than its slot is cut to fit; every slot stays terminated.
    int len = wide.GetLength() < kNameSlot - 1 ? wide.GetLength() : kNameSlot - 1;
    if (len > 0) memcpy(slot, wide.c_str(), sizeof(wchar_t) * static_cast<size_t>(len));
    slot[len] = 0;
    ptrs[static_cast<size_t>(i)] = slot;
    nums[static_cast<size_t>(i)] = ids.GetProperty(static_cast<unsigned>(i)).ToInt32();
  }
  app->InitXmlNamedID(ptrs.data(), nums.data(), n);
  return 1;
}

}  // namespace

void ExpFn_GetApp(qjsbind::Module* module) { qjsbind::ExportFunc(module, "GetApp", &GetApp); }

void Exp_IApp(qjsbind::Module* module) {
  qjsbind::JsClass<IApplication> cls(module, "IApplication");
  cls.NewClass(qjsbind::JsClass<IObjRef>::class_id_);
  cls.AddFunc("GetModule", &IApplication::GetModule)
      .AddFunc("LoadSystemNamedResource", &IApplication::LoadSystemNamedResource)
      .AddFunc("GetTranslator", &IApplication::GetTranslator)
      .AddFunc("SetTranslator", &IApplication::SetTranslator)
      .AddFunc("GetToolTipFactory", &IApplication::GetToolTipFactory)
      .AddFunc("SetToolTipFactory", &IApplication::SetToolTipFactory)
      .AddFunc("SetMsgLoopFactory", &IApplication::SetMsgLoopFactory)
      .AddFunc("GetMsgLoopFactory", &IApplication::GetMsgLoopFactory)
      .AddFunc("SetLogManager", &IApplication::SetLogManager)
      .AddFunc("GetLogManager", &IApplication::GetLogManager)
      .AddFunc("SetAttrStorageFactory", &IApplication::SetAttrStorageFactory)
      .AddFunc("GetAttrStorageFactory", &IApplication::GetAttrStorageFactory)
      .AddFunc("Run", &IApplication::Run)
      .AddFunc("Quit", &IApplication::Quit)
      .AddFunc("GetMainWnd", &IApplication::GetMainWnd)
      .AddFunc("AddMsgLoop", &IApplication::AddMsgLoop)
      .AddFunc("RemoveMsgLoop", &IApplication::RemoveMsgLoop)
      .AddFunc("GetMsgLoop", &IApplication::GetMsgLoop)
      .AddFunc("GetResProviderMgr", &IApplication::GetResProviderMgr)
      .AddFunc("SetRealWndHandler", &IApplication::SetRealWndHandler)
      .AddFunc("GetRenderFactory", &IApplication::GetRenderFactory)
      .AddFunc("SetRenderFactory", &IApplication::SetRenderFactory)
      .AddFunc("SetScriptFactory", &IApplication::SetScriptFactory)
      .AddMethod("InitXmlNamedID", &IApplication_InitXmlNamedID)
      .AddFunc("LoadXmlDocment", &IApplication::LoadXmlDocmentU8)
      .AddFunc("LoadAnimation", &IApplication::LoadAnimationU8)
      .AddFunc("LoadValueAnimator", &IApplication::LoadValueAnimatorU8)
      .AddFunc("LoadImage", &IApplication::LoadImageU8)
      .AddFunc("LoadTranslator", &IApplication::LoadTranslatorU8)
      .AddFunc("InstallTranslator", &IApplication::InstallTranslator);
  if (IApplication_UnnstallTranslator) cls.AddMethod("UninstallTranslator", IApplication_UnnstallTranslator);
  cls.AddFunc("EnableNotifyCenter", &IApplication::EnableNotifyCenter)
      .AddFunc("CreateObject", &IApplication::CreateObject)
      .AddFunc("SetCreateObjectCallback", &IApplication::SetCreateObjectCallback);
}
