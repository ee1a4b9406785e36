// Script class IApplication and the module function GetApp.
#include <kuvo4/kuvo4.h>

#include <cstring>
#include <string>
#include <vector>

#include "exports.h"

using namespace KUVO;

namespace {

// Each name takes a fixed block of 50 wide characters in one buffer, so at most 49 characters are
// kept and the terminator always fits.
const int kNameSlot = 50;  // wide characters per name, terminator included

// GetApp is exported without GivesRef, so the script receives the framework's singleton but no
// reference of its own.
IApplication* GetApp() { return SApplication::getSingletonPtr(); }

// InitXmlNamedID(names, ids): two arrays of equal length; 1 once the table reached the framework.
int IApplication_InitXmlNamedID(IApplication* app, const qjsbind::TextList& names, const qjsbind::IntList& ids) {
  // If either argument is missing, or the lengths differ (say 3 names and 2 ids), 0 is returned
  // before anything reaches the framework.
  if (!names.present() || !ids.present() || names.items().size() != ids.items().size()) return 0;
  size_t n = names.items().size();
  // One zeroed buffer holds all n slots, and slot i starts at i*50: the third name starts at wide
  // character 100.
  std::vector<wchar_t> slots(n * kNameSlot, L'\0');
  // Both arrays get one extra entry after the n given: a null pointer here and a 0 in nums. The
  // count n is passed as well.
  std::vector<const wchar_t*> ptrs(n + 1, nullptr);
  std::vector<int> nums(ids.items().begin(), ids.items().end());
  nums.push_back(0);
  for (size_t i = 0; i < n; i++) {
    const std::string& text = names.items()[i];
    wchar_t* slot = &slots[i * kNameSlot];
    // Each name arrives as UTF-8 text and is converted to wide characters before it is copied into
    // its slot.
    SStringW wide = SStrCpCvt::CvtA2W(SStringA(text.c_str(), static_cast<int>(text.size())), CP_UTF8);
    // A name longer than its slot is cut to fit; every slot stays terminated.
    int len = wide.GetLength() < kNameSlot - 1 ? wide.GetLength() : kNameSlot - 1;
    // A 60-character name copies 49 characters and sets slot[49] to 0. An empty name skips the
    // copy, and its slot still gets a terminator.
    if (len > 0) memcpy(slot, wide.c_str(), sizeof(wchar_t) * static_cast<size_t>(len));
    slot[len] = 0;
    ptrs[i] = slot;
  }
  // The name pointers point into `slots`, a local buffer that is freed when this function returns.
  app->InitXmlNamedID(ptrs.data(), nums.data(), static_cast<int>(n));
  // The result is 1 once the call is made, whatever the framework does with the table.
  return 1;
}

}  // namespace

// GetApp is a module function, not a row of IApplication.
void ExpFn_GetApp(qjsbind::Module* module) { qjsbind::ExportFunc(module, "GetApp", &GetApp); }

// The parent is IObjRef, so IApplication objects also carry the IObjRef rows.
void Exp_IApp(qjsbind::Module* module) {
  qjsbind::JsClass<IApplication> cls(module, "IApplication");
  cls.NewClass(qjsbind::JsClass<IObjRef>::Id());
  using qjsbind::GivesRef;
  // The U8 loaders appear under names without the suffix: a script calls LoadImage and reaches
  // LoadImageU8. Most rows bind the members directly; InitXmlNamedID goes through the table
  // builder above.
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
      .AddFunc("InitXmlNamedID", &IApplication_InitXmlNamedID)
      // The loaders' results come with a reference for the caller.
      .AddFunc("LoadXmlDocment", &IApplication::LoadXmlDocmentU8, GivesRef())
      .AddFunc("LoadAnimation", &IApplication::LoadAnimationU8, GivesRef())
      .AddFunc("LoadValueAnimator", &IApplication::LoadValueAnimatorU8, GivesRef())
      .AddFunc("LoadImage", &IApplication::LoadImageU8, GivesRef())
      .AddFunc("LoadTranslator", &IApplication::LoadTranslatorU8, GivesRef())
      .AddFunc("InstallTranslator", &IApplication::InstallTranslator)
      .AddFunc("UninstallTranslator", &IApplication_UnnstallTranslator)  // of the translation family
      .AddFunc("EnableNotifyCenter", &IApplication::EnableNotifyCenter)
      .AddFunc("CreateObject", &IApplication::CreateObject, GivesRef())
      .AddFunc("SetCreateObjectCallback", &IApplication::SetCreateObjectCallback);
}
