// The application: the framework's central object (one per process).
#pragma once
#include "IAttrStorage.h"
#include "IEvtSlot.h"
#include "IHttpClient.h"
#include "ILogMgr.h"
#include "IMessageLoop.h"
#include "IRender.h"
#include "IResProvider.h"
#include "IScript.h"
#include "ITaskLoop.h"
#include "ITranslator.h"

namespace KUVO {

struct IApplication;
typedef IObject* (*FunCreateObject)(const IApplication* pApp, const wchar_t* pszName, SObjectType nType);

// Getters marked "borrowed" add no reference; setters keep a reference of their own and release
// the one they held before.
struct IApplication : public IObjRef {
  virtual HMODULE GetModule() const = 0;
  // Takes the provider as the source of the system's named resources (looked up after every
  // user provider); keeps a reference. Returns 1 when kept, 0 for NULL.
  virtual UINT LoadSystemNamedResource(IResProvider* pResProvider) = 0;
  virtual ITranslatorMgr* GetTranslator() = 0;  // borrowed
  virtual void SetTranslator(ITranslatorMgr* pTrans) = 0;
  virtual IToolTipFactory* GetToolTipFactory() = 0;  // borrowed
  virtual void SetToolTipFactory(IToolTipFactory* pToolTipFac) = 0;
  virtual BOOL SetMsgLoopFactory(IMsgLoopFactory* pMsgLoopFac) = 0;
  virtual IMsgLoopFactory* GetMsgLoopFactory() = 0;  // borrowed
  virtual void SetLogManager(ILogMgr* pLogMgr) = 0;
  virtual ILogMgr* GetLogManager() = 0;  // borrowed
  virtual void SetAttrStorageFactory(IAttrStorageFactory* pAttrStorageFactory) = 0;
  virtual IAttrStorageFactory* GetAttrStorageFactory() = 0;  // borrowed
  // Runs the calling thread's message loop (installed with AddMsgLoop) and returns the Quit code;
  // -1 at once when the thread has no loop. `hMainWnd` becomes the main window while it runs.
  virtual int Run(unsigned long hMainWnd) = 0;
  // Quits the loop of the thread that runs the application (any thread).
  virtual void Quit(int nCode) = 0;
  virtual unsigned long GetMainWnd() = 0;
  // Makes `pMsgLoop` the calling thread's loop (keeps a reference). With `bReplace` FALSE an
  // existing loop of the thread is kept and FALSE returned.
  virtual BOOL AddMsgLoop(IMessageLoop* pMsgLoop, BOOL bReplace = FALSE) = 0;
  // Drops the calling thread's loop.
  virtual BOOL RemoveMsgLoop() = 0;
  // The loop of thread `tid` (0: the calling thread), NULL when it has none. Borrowed.
  virtual IMessageLoop* GetMsgLoop(unsigned long tid = 0) const = 0;
  virtual IResProviderMgr* GetResProviderMgr() = 0;
  virtual IRealWndHandler* GetRealWndHandler() = 0;  // borrowed
  virtual void SetRealWndHandler(IRealWndHandler* pRealHandler) = 0;
  virtual IRenderFactory* GetRenderFactory() = 0;  // borrowed
  virtual BOOL SetRenderFactory(IRenderFactory* renderFactory) = 0;
  virtual void SetScriptFactory(IScriptFactory* pScriptModule) = 0;
  // Copies the table of names and ids used to give named XML ids their numbers.
  virtual BOOL InitXmlNamedID(const wchar_t* const* pNames, const int* nIds, int nCount) = 0;
  // Loaders: a resource named "type:name" from the resource providers, or a file path. Each
  // result carries one reference for the caller; NULL on failure. The first form of each pair
  // takes the system code page, the U8 form UTF-8.
  virtual IXmlDoc* LoadXmlDocment(const char* strResId) = 0;
  virtual IXmlDoc* LoadXmlDocmentU8(const char* strResId) = 0;
  virtual IAnimation* LoadAnimation(const char* strResId) = 0;
  virtual IAnimation* LoadAnimationU8(const char* strResId) = 0;
  virtual IValueAnimator* LoadValueAnimator(const char* strResId) = 0;
  virtual IValueAnimator* LoadValueAnimatorU8(const char* strResId) = 0;
  virtual IBitmapS* LoadImage(const char* strResId) = 0;
  virtual IBitmapS* LoadImageU8(const char* strResId) = 0;
  virtual ITranslator* LoadTranslator(const char* strResId) = 0;
  virtual ITranslator* LoadTranslatorU8(const char* strResId) = 0;
  virtual BOOL InstallTranslator(ITranslator* pTranslator) = 0;
  virtual BOOL UninstallTranslator(REFGUID id) = 0;
  virtual void EnableNotifyCenter(BOOL bEnable, int interval = 20) = 0;
  virtual void* GetInnerSingleton(SingletonType nType) = 0;
  // NULL for unknown classes.
  virtual IObject* CreateObject(const wchar_t* pszName, SObjectType nType) const = 0;
  virtual void SetCreateObjectCallback(FunCreateObject cbCreateObj) = 0;
  // Creates a script module through the factory given to SetScriptFactory (one reference for
  // the caller). E_FAIL when there is no factory.
  virtual HRESULT CreateScriptModule(IScriptModule** ppScriptModule) = 0;
  // The creator is called lazily, once per task loop, on the first GetTaskLoop that needs it.
  virtual void SetTaskLoopCreator(FunCreateTaskLoop cbCreateTaskLoop) = 0;
  // How many worker task loops the application may have, their priority, and whether a new loop
  // is started right after its creation.
  virtual BOOL CreateTaskLoop(int nCount, int nPriority, BOOL bAutoStart) = 0;
  virtual ITaskLoop* GetTaskLoop(int index = 0) = 0;  // borrowed; NULL when none
  // Applies the font description that a translation asks for (wide text).
  virtual void SetDefaultFontInfo(const wchar_t* pszFontInfo) = 0;
  virtual void GetDefaultFontInfo(IStringW* pszFontInfo) const = 0;
};

}  // namespace KUVO
