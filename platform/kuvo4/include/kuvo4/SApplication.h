// The framework's application object. Made by KuvoFactory::CreateApp; the first one made is the
// process's singleton until its last release.
#pragma once
#include "IApplication.h"
// Run needs a loop installed with AddMsgLoop; SMessageLoop is the plain one.
#include "SMessageLoop.h"

namespace KUVO {

class KUVO_EXPORT SApplication : public TObjRefImpl<IApplication> {
 public:
  SApplication(IRenderFactory* pRendFactory, HMODULE hInst, const char* pszHostClassName = "KUVOHOST",
               BOOL bImeApp = FALSE);
  virtual ~SApplication();

  // The process's application, or NULL. Adds no reference.
  static SApplication* getSingletonPtr();
  // The render factory with a reference for the caller (NULL when none).
  IRenderFactory* RefRenderFactory();

  HMODULE GetModule() const override;
  UINT LoadSystemNamedResource(IResProvider* pResProvider) override;
  ITranslatorMgr* GetTranslator() override;
  void SetTranslator(ITranslatorMgr* pTrans) override;
  IToolTipFactory* GetToolTipFactory() override;
  void SetToolTipFactory(IToolTipFactory* pToolTipFac) override;
  BOOL SetMsgLoopFactory(IMsgLoopFactory* pMsgLoopFac) override;
  IMsgLoopFactory* GetMsgLoopFactory() override;
  void SetLogManager(ILogMgr* pLogMgr) override;
  ILogMgr* GetLogManager() override;
  void SetAttrStorageFactory(IAttrStorageFactory* pAttrStorageFactory) override;
  IAttrStorageFactory* GetAttrStorageFactory() override;
  int Run(unsigned long hMainWnd) override;
  void Quit(int nCode) override;
  unsigned long GetMainWnd() override;
  BOOL AddMsgLoop(IMessageLoop* pMsgLoop, BOOL bReplace = FALSE) override;
  BOOL RemoveMsgLoop() override;
  IMessageLoop* GetMsgLoop(unsigned long tid = 0) const override;
  IResProviderMgr* GetResProviderMgr() override;
  IRealWndHandler* GetRealWndHandler() override;
  void SetRealWndHandler(IRealWndHandler* pRealHandler) override;
  IRenderFactory* GetRenderFactory() override;
  BOOL SetRenderFactory(IRenderFactory* renderFactory) override;
  void SetScriptFactory(IScriptFactory* pScriptModule) override;
  BOOL InitXmlNamedID(const wchar_t* const* pNames, const int* nIds, int nCount) override;
  IXmlDoc* LoadXmlDocment(const char* strResId) override;
  IXmlDoc* LoadXmlDocmentU8(const char* strResId) override;
  IAnimation* LoadAnimation(const char* strResId) override;
  IAnimation* LoadAnimationU8(const char* strResId) override;
  IValueAnimator* LoadValueAnimator(const char* strResId) override;
  IValueAnimator* LoadValueAnimatorU8(const char* strResId) override;
  IBitmapS* LoadImage(const char* strResId) override;
  IBitmapS* LoadImageU8(const char* strResId) override;
  ITranslator* LoadTranslator(const char* strResId) override;
  ITranslator* LoadTranslatorU8(const char* strResId) override;
  BOOL InstallTranslator(ITranslator* pTranslator) override;
  BOOL UninstallTranslator(REFGUID id) override;
  void EnableNotifyCenter(BOOL bEnable, int interval = 20) override;
  void* GetInnerSingleton(SingletonType nType) override;
  IObject* CreateObject(const wchar_t* pszName, SObjectType nType) const override;
  void SetCreateObjectCallback(FunCreateObject cbCreateObj) override;
  HRESULT CreateScriptModule(IScriptModule** ppScriptModule) override;
  void SetTaskLoopCreator(FunCreateTaskLoop cbCreateTaskLoop) override;
  BOOL CreateTaskLoop(int nCount, int nPriority, BOOL bAutoStart) override;
  ITaskLoop* GetTaskLoop(int index = 0) override;
  void SetDefaultFontInfo(const wchar_t* pszFontInfo) override;
  void GetDefaultFontInfo(IStringW* pszFontInfo) const override;

  // Native helpers of the framework itself.
  IScriptFactory* GetScriptFactory();  // borrowed
  // The log manager with a reference for the caller (safe against a concurrent SetLogManager).
  ILogMgr* RefLogManager();
  // The id registered for `pszName` by InitXmlNamedID, or `nDefault`.
  int GetXmlNamedID(const wchar_t* pszName, int nDefault = 0) const;
  // The name registered for `id`, or NULL (valid until the next InitXmlNamedID).
  const wchar_t* GetXmlNamedName(int id) const;
  const char* GetHostClassName() const;
  BOOL IsNotifyCenterEnabled() const;
  // How many worker task loops the application has created so far.
  int GetTaskLoopCount() const;

  struct Impl;

 private:
  Impl* m_impl;
};

}  // namespace KUVO
