/*
 * Holds the application-wide services: the process singleton, counted references to pluggable
 * factories and managers, one message loop per thread, the named-id tables, the resource provider
 * manager and task loops created on demand. Setters swap references under the Impl lock and
 * release the old one outside it; plain getters return the stored pointer with no added reference,
 * while the Ref variants add one the caller must release. Run and Quit look up a thread's loop in
 * msgLoops, so AddMsgLoop must be called on that thread first. The destructor tears down in a
 * fixed order, ending with the render factory.
 */
#include "kuvo4/SApplication.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SResProviderMgr.h"
#include "internal.h"
#include "kuvo4/SHostWnd.h"

namespace KUVO {

namespace {

// Guards the singleton pointer. Never destroyed: records may be logged during static teardown.
std::mutex& SingletonLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
// Only the first application constructed becomes the singleton, and only its destructor clears it.
SApplication* g_app = nullptr;

// The interfaces known only by name here all derive from IObjRef (single inheritance), so their
// counting operations are reached through that base.
IObjRef* AsObjRef(void* p) { return static_cast<IObjRef*>(p); }

template <class T>
void Swap(std::mutex& lock, T*& slot, T* value) {
  // The new reference is added before the old one is released, so setting the value already stored
  // works, and Release never runs while the lock is held.
  if (value) AsObjRef(value)->AddRef();
  T* old;
  {
    std::lock_guard<std::mutex> guard(lock);
    old = slot;
    slot = value;
  }
  if (old) AsObjRef(old)->Release();
}

template <class T>
void Drop(T*& slot) {
  // No lock is taken here; it is called only from the destructor.
  T* old = slot;
  slot = nullptr;
  if (old) AsObjRef(old)->Release();
}

// "type:name" names a resource; anything else (or a one-letter type) is a file path.
bool SplitResId(const std::string& id, std::string& type, std::string& name) {
  size_t colon = id.find(':');
  // "skin:main" splits into "skin" and "main"; "C:dir" has a one-letter type and stays a path;
  // "a/b:c" has a slash before the colon and stays a path; "skin:" has an empty name and returns
  // false.
  if (colon == std::string::npos || colon < 2 || id.find('/') < colon) return false;
  type = id.substr(0, colon);
  name = id.substr(colon + 1);
  return !name.empty();
}

}  // namespace

// lock guards the service pointers, message loops, mainWnd, runTid, the named-id tables, font info
// and notify settings; taskLock guards the task loop fields. hInst, hostClassName and uiTid are
// set once by the constructor.
struct SApplication::Impl {
  HMODULE hInst = nullptr;
  std::string hostClassName;
  DWORD uiTid = 0;

  mutable std::mutex lock;
  ITranslatorMgr* translator = nullptr;
  IToolTipFactory* toolTipFactory = nullptr;
  IMsgLoopFactory* msgLoopFactory = nullptr;
  ILogMgr* logMgr = nullptr;
  IAttrStorageFactory* attrStorageFactory = nullptr;
  IRealWndHandler* realWndHandler = nullptr;
  IRenderFactory* renderFactory = nullptr;
  IScriptFactory* scriptFactory = nullptr;
  FunCreateObject cbCreateObj = nullptr;
  std::map<DWORD, IMessageLoop*> msgLoops;
  // mainWnd and runTid describe the innermost Run in progress; each Run restores the previous
  // values when it returns.
  unsigned long mainWnd = 0;
  DWORD runTid = 0;
  std::unordered_map<std::wstring, int> namedIds;
  std::map<int, std::wstring> idNames;
  std::wstring fontInfo;
  BOOL notifyCenter = FALSE;
  int notifyInterval = 20;

  SResProviderMgr resMgr;

  std::mutex taskLock;
  FunCreateTaskLoop taskLoopCreator = nullptr;
  int taskLoopCount = 1;
  int taskLoopPriority = 0;
  BOOL taskLoopAutoStart = TRUE;
  std::vector<ITaskLoop*> taskLoops;
  // taskLoopTried marks slots where a creator call was already made, so a creator that returned
  // nothing is not called again on every GetTaskLoop.
  std::vector<bool> taskLoopTried;
  int taskLoopsCreated = 0;
};

SApplication::SApplication(IRenderFactory* pRendFactory, HMODULE hInst, const char* pszHostClassName, BOOL)
    : m_impl(new Impl()) {
  m_impl->hInst = hInst;
  m_impl->hostClassName = pszHostClassName ? pszHostClassName : "";
  // The constructing thread is where Quit sends its request when no Run is active.
  m_impl->uiTid = GetCurrentThreadId();
  if (pRendFactory) {
    // The application keeps its own reference to the render factory, dropped last in the
    // destructor.
    pRendFactory->AddRef();
    m_impl->renderFactory = pRendFactory;
  }
  std::lock_guard<std::mutex> guard(SingletonLock());
  // A second application does not replace the existing singleton.
  if (!g_app) g_app = this;
}

SApplication::~SApplication() {
  // Host windows still open end with the application, while it is whole.
  SHostWnd::DestroyThreadHosts();
  {
    std::lock_guard<std::mutex> guard(SingletonLock());
    if (g_app == this) g_app = nullptr;
  }
  Impl& d = *m_impl;
  // Workers first: they may still post to message loops or log through what follows.
  std::vector<ITaskLoop*> taskLoops;
  {
    std::lock_guard<std::mutex> guard(d.taskLock);
    // The loops are taken out under the lock and stopped outside it, so stop never runs while
    // taskLock is held.
    taskLoops.swap(d.taskLoops);
  }
  for (ITaskLoop* loop : taskLoops) {
    if (!loop) continue;
    loop->stop();
    loop->Release();
  }
  std::map<DWORD, IMessageLoop*> loops;
  {
    std::lock_guard<std::mutex> guard(d.lock);
    loops.swap(d.msgLoops);
  }
  // Loops are released outside the lock, in thread-id order.
  for (auto& entry : loops) entry.second->Release();
  d.resMgr.RemoveAll();
  d.resMgr.RemoveAllSystem();
  Drop(d.translator);
  Drop(d.attrStorageFactory);
  Drop(d.toolTipFactory);
  Drop(d.msgLoopFactory);
  Drop(d.realWndHandler);
  Drop(d.logMgr);
  // Script objects above may belong to the script runtime, which goes with its factory.
  Drop(d.scriptFactory);
  Drop(d.renderFactory);
  delete m_impl;
}

SApplication* SApplication::getSingletonPtr() {
  std::lock_guard<std::mutex> guard(SingletonLock());
  return g_app;
}

ILogMgr* internal::RefAppLogManager() {
  std::lock_guard<std::mutex> guard(SingletonLock());
  // The log manager is returned with an added reference, which the caller must release.
  return g_app ? g_app->RefLogManager() : nullptr;
}

HMODULE SApplication::GetModule() const { return m_impl->hInst; }

UINT SApplication::LoadSystemNamedResource(IResProvider* pResProvider) {
  if (!pResProvider) return 0;
  m_impl->resMgr.AddSystemProvider(pResProvider);
  return 1;
}

ITranslatorMgr* SApplication::GetTranslator() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->translator;
}

void SApplication::SetTranslator(ITranslatorMgr* pTrans) { Swap(m_impl->lock, m_impl->translator, pTrans); }

IToolTipFactory* SApplication::GetToolTipFactory() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->toolTipFactory;
}

void SApplication::SetToolTipFactory(IToolTipFactory* pToolTipFac) {
  Swap(m_impl->lock, m_impl->toolTipFactory, pToolTipFac);
}

BOOL SApplication::SetMsgLoopFactory(IMsgLoopFactory* pMsgLoopFac) {
  Swap(m_impl->lock, m_impl->msgLoopFactory, pMsgLoopFac);
  return TRUE;
}

IMsgLoopFactory* SApplication::GetMsgLoopFactory() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->msgLoopFactory;
}

void SApplication::SetLogManager(ILogMgr* pLogMgr) { Swap(m_impl->lock, m_impl->logMgr, pLogMgr); }

ILogMgr* SApplication::GetLogManager() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->logMgr;
}

ILogMgr* SApplication::RefLogManager() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  // The reference is added under the lock, so a concurrent SetLogManager cannot release the
  // manager between reading and counting it.
  if (m_impl->logMgr) m_impl->logMgr->AddRef();
  return m_impl->logMgr;
}

void SApplication::SetAttrStorageFactory(IAttrStorageFactory* pAttrStorageFactory) {
  Swap(m_impl->lock, m_impl->attrStorageFactory, pAttrStorageFactory);
}

IAttrStorageFactory* SApplication::GetAttrStorageFactory() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->attrStorageFactory;
}

int SApplication::Run(unsigned long hMainWnd) {
  DWORD tid = GetCurrentThreadId();
  IMessageLoop* loop = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    auto it = m_impl->msgLoops.find(tid);
    if (it != m_impl->msgLoops.end()) {
      loop = it->second;
      // The reference keeps the loop alive through the run even if RemoveMsgLoop is called
      // meanwhile.
      loop->AddRef();
    }
  }
  // Without a loop nothing could ever end the run: the thread's loop is installed first.
  if (!loop) {
    SLOGW("kuvo4") << "Run: the thread has no message loop";
    return -1;
  }
  DWORD prevTid;
  unsigned long prevWnd;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    prevTid = m_impl->runTid;
    prevWnd = m_impl->mainWnd;
    m_impl->runTid = tid;
    // A zero window keeps the current main window.
    if (hMainWnd) m_impl->mainWnd = hMainWnd;
  }
  // The lock is not held while the loop runs, so other threads can use the application, and Run
  // blocks until the loop quits.
  int code = loop->Run();
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // Restoring the saved values lets a nested Run hand main window and thread back to the outer
    // one.
    m_impl->runTid = prevTid;
    m_impl->mainWnd = prevWnd;
  }
  loop->Release();
  return code;
}

void SApplication::Quit(int nCode) {
  IMessageLoop* loop = nullptr;
  DWORD tid;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // Quit targets the thread now inside Run, or else the thread that constructed the application.
    tid = m_impl->runTid ? m_impl->runTid : m_impl->uiTid;
    auto it = m_impl->msgLoops.find(tid);
    if (it != m_impl->msgLoops.end()) {
      loop = it->second;
      loop->AddRef();
    }
  }
  if (loop) {
    loop->Quit(nCode);
    loop->Release();
  } else {
    // No loop yet: the loop installed for that thread later sees the quit message.
    PostThreadMessageA(tid, WM_QUIT, (WPARAM)nCode, 0);
  }
}

unsigned long SApplication::GetMainWnd() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->mainWnd;
}

BOOL SApplication::AddMsgLoop(IMessageLoop* pMsgLoop, BOOL bReplace) {
  if (!pMsgLoop) return FALSE;
  DWORD tid = GetCurrentThreadId();
  IMessageLoop* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    auto it = m_impl->msgLoops.find(tid);
    if (it != m_impl->msgLoops.end()) {
      // Adding the loop already installed succeeds without taking another reference.
      if (it->second == pMsgLoop) return TRUE;
      if (!bReplace) return FALSE;
      old = it->second;
    }
    pMsgLoop->AddRef();
    // The new loop is referenced and stored under the lock; the old one is released after it is
    // dropped.
    m_impl->msgLoops[tid] = pMsgLoop;
  }
  if (old) old->Release();
  return TRUE;
}

BOOL SApplication::RemoveMsgLoop() {
  IMessageLoop* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    auto it = m_impl->msgLoops.find(GetCurrentThreadId());
    if (it == m_impl->msgLoops.end()) return FALSE;
    old = it->second;
    m_impl->msgLoops.erase(it);
  }
  old->Release();
  return TRUE;
}

IMessageLoop* SApplication::GetMsgLoop(unsigned long tid) const {
  // Zero means the calling thread.
  if (tid == 0) tid = GetCurrentThreadId();
  std::lock_guard<std::mutex> guard(m_impl->lock);
  auto it = m_impl->msgLoops.find((DWORD)tid);
  // The loop is returned without an added reference.
  return (it == m_impl->msgLoops.end() || it->first != tid) ? nullptr : it->second;
}

IResProviderMgr* SApplication::GetResProviderMgr() { return &m_impl->resMgr; }

IRealWndHandler* SApplication::GetRealWndHandler() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->realWndHandler;
}

void SApplication::SetRealWndHandler(IRealWndHandler* pRealHandler) {
  Swap(m_impl->lock, m_impl->realWndHandler, pRealHandler);
}

IRenderFactory* SApplication::GetRenderFactory() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->renderFactory;
}

IRenderFactory* SApplication::RefRenderFactory() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  if (m_impl->renderFactory) m_impl->renderFactory->AddRef();
  return m_impl->renderFactory;
}

BOOL SApplication::SetRenderFactory(IRenderFactory* renderFactory) {
  Swap(m_impl->lock, m_impl->renderFactory, renderFactory);
  return TRUE;
}

void SApplication::SetScriptFactory(IScriptFactory* pScriptFactory) {
  Swap(m_impl->lock, m_impl->scriptFactory, pScriptFactory);
}

IScriptFactory* SApplication::GetScriptFactory() {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->scriptFactory;
}

BOOL SApplication::InitXmlNamedID(const wchar_t* const* pNames, const int* nIds, int nCount) {
  // A count of zero with null arrays is accepted and empties both tables.
  if (nCount < 0 || (nCount > 0 && (!pNames || !nIds))) return FALSE;
  std::unordered_map<std::wstring, int> names;
  std::map<int, std::wstring> ids;
  for (int i = 0; i < nCount; i++) {
    // Null names are skipped, and for a repeated name or id the last pair wins: names a and b both
    // given id 5 leave id 5 naming b.
    if (!pNames[i]) continue;
    names[pNames[i]] = nIds[i];
    ids[nIds[i]] = pNames[i];
  }
  std::lock_guard<std::mutex> guard(m_impl->lock);
  // The tables are built outside the lock and swapped in; the old ones are destroyed after the
  // guard releases the lock.
  m_impl->namedIds.swap(names);
  m_impl->idNames.swap(ids);
  return TRUE;
}

int SApplication::GetXmlNamedID(const wchar_t* pszName, int nDefault) const {
  if (!pszName) return nDefault;
  std::lock_guard<std::mutex> guard(m_impl->lock);
  auto it = m_impl->namedIds.find(pszName);
  return it == m_impl->namedIds.end() ? nDefault : it->second;
}

const wchar_t* SApplication::GetXmlNamedName(int id) const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  auto it = m_impl->idNames.find(id);
  // The pointer refers into the table and is valid until the next InitXmlNamedID replaces it.
  return it == m_impl->idNames.end() ? nullptr : it->second.c_str();
}

IXmlDoc* SApplication::LoadXmlDocment(const char* strResId) {
  if (!strResId || !*strResId) return nullptr;
  std::string id = strResId, type, name, data;
  // The resource provider is tried first; an id that is not of the form type:name, or is not found
  // there, is read as a file path.
  bool found = SplitResId(id, type, name) && m_impl->resMgr.ReadResource(type.c_str(), name.c_str(), data);
  if (!found && !internal::ReadFile(id, data)) return nullptr;
  SXmlDoc* doc = new SXmlDoc();
  // A buffer that does not parse releases the document and yields null.
  if (!doc->LoadBuffer(data.data(), (unsigned long)data.size())) {
    doc->Release();
    return nullptr;
  }
  return doc;
}

IXmlDoc* SApplication::LoadXmlDocmentU8(const char* strResId) {
  if (!strResId) return nullptr;
  // The UTF-8 id is converted to the ACP code page, the form the narrow loader takes.
  SStringA id = SStrCpCvt::CvtA2A(SStringA(strResId), CP_UTF8, CP_ACP);
  return LoadXmlDocment(id.c_str());
}

// Animations and value animators come with the animation layer; until then nothing loads.
IAnimation* SApplication::LoadAnimation(const char*) { return nullptr; }
IAnimation* SApplication::LoadAnimationU8(const char*) { return nullptr; }
IValueAnimator* SApplication::LoadValueAnimator(const char*) { return nullptr; }
IValueAnimator* SApplication::LoadValueAnimatorU8(const char*) { return nullptr; }

IBitmapS* SApplication::LoadImage(const char* strResId) {
  if (!strResId || !*strResId) return nullptr;
  std::string id = strResId, type, name;
  if (SplitResId(id, type, name)) {
    // A resource id whose image cannot be loaded still falls back to reading the id as a file.
    if (IBitmapS* bmp = m_impl->resMgr.LoadImage(type.c_str(), name.c_str())) return bmp;
  }
  std::string data;
  if (!internal::ReadFile(id, data)) return nullptr;
  SAutoRefPtr<IRenderFactory> render;
  // Attach adopts the reference from RefRenderFactory, so it is released when render goes out of
  // scope.
  render.Attach(RefRenderFactory());
  return internal::DecodeBitmap(render, data);
}

IBitmapS* SApplication::LoadImageU8(const char* strResId) {
  if (!strResId) return nullptr;
  SStringA id = SStrCpCvt::CvtA2A(SStringA(strResId), CP_UTF8, CP_ACP);
  return LoadImage(id.c_str());
}

ITranslator* SApplication::LoadTranslator(const char* strResId) {
  ITranslatorMgr* mgr = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    mgr = m_impl->translator;
    // The manager is referenced under the lock, so a concurrent SetTranslator cannot free it
    // during the call.
    if (mgr) mgr->AddRef();
  }
  if (!mgr) return nullptr;
  ITranslator* trans = nullptr;
  IXmlDoc* doc = LoadXmlDocment(strResId);
  if (doc) {
    // Only a language child of the root is loaded; a document without one yields null.
    IXmlNode* lang = doc->Root() ? doc->Root()->Child(L"language", FALSE) : nullptr;
    if (lang && !lang->IsEmpty() && mgr->CreateTranslator(&trans) && trans) {
      // A translator that fails to load is released, so the caller gets either null or a loaded
      // translator.
      if (!trans->Load(lang, LD_XML)) {
        trans->Release();
        trans = nullptr;
      }
    }
    doc->Release();
  }
  mgr->Release();
  return trans;
}

ITranslator* SApplication::LoadTranslatorU8(const char* strResId) {
  if (!strResId) return nullptr;
  SStringA id = SStrCpCvt::CvtA2A(SStringA(strResId), CP_UTF8, CP_ACP);
  return LoadTranslator(id.c_str());
}

BOOL SApplication::InstallTranslator(ITranslator* pTranslator) {
  ITranslatorMgr* mgr = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    mgr = m_impl->translator;
    if (mgr) mgr->AddRef();
  }
  // Both paths out release the manager reference taken above.
  if (!mgr || !pTranslator) {
    if (mgr) mgr->Release();
    return FALSE;
  }
  BOOL ok = mgr->InstallTranslator(pTranslator);
  mgr->Release();
  return ok;
}

BOOL SApplication::UninstallTranslator(REFGUID id) {
  ITranslatorMgr* mgr = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    mgr = m_impl->translator;
    if (mgr) mgr->AddRef();
  }
  if (!mgr) return FALSE;
  BOOL ok = mgr->UninstallTranslator(id);
  mgr->Release();
  return ok;
}

void SApplication::EnableNotifyCenter(BOOL bEnable, int interval) {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->notifyCenter = bEnable;
  // The interval is stored as given, without a range check.
  m_impl->notifyInterval = interval;
}

BOOL SApplication::IsNotifyCenterEnabled() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->notifyCenter;
}

// The inner singletons belong to the window layer; none exists headless yet.
void* SApplication::GetInnerSingleton(SingletonType) { return nullptr; }

IObject* SApplication::CreateObject(const wchar_t* pszName, SObjectType nType) const {
  FunCreateObject cb;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // The callback is read under the lock but called outside it, so it can call back into the
    // application.
    cb = m_impl->cbCreateObj;
  }
  if (!pszName || !cb) return nullptr;
  return cb(this, pszName, nType);
}

void SApplication::SetCreateObjectCallback(FunCreateObject cbCreateObj) {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->cbCreateObj = cbCreateObj;
}

HRESULT SApplication::CreateScriptModule(IScriptModule** ppScriptModule) {
  if (!ppScriptModule) return E_INVALIDARG;
  *ppScriptModule = nullptr;
  IScriptFactory* factory = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_impl->lock);
    factory = m_impl->scriptFactory;
    if (factory) factory->AddRef();
  }
  if (!factory) return E_FAIL;
  HRESULT hr = factory->CreateScriptModule(ppScriptModule);
  factory->Release();
  // A factory that reports success without producing a module is treated as a failure.
  if (SUCCEEDED(hr) && !*ppScriptModule) hr = E_FAIL;
  // Named event handlers of windows run in the module that the application made.
  if (SUCCEEDED(hr)) *ppScriptModule = internal::TrackScriptModule(*ppScriptModule);
  return hr;
}

void SApplication::SetTaskLoopCreator(FunCreateTaskLoop cbCreateTaskLoop) {
  std::lock_guard<std::mutex> guard(m_impl->taskLock);
  m_impl->taskLoopCreator = cbCreateTaskLoop;
  // A new creator gets its chance where the previous one made nothing.
  for (size_t i = 0; i < m_impl->taskLoopTried.size(); i++)
    if (i >= m_impl->taskLoops.size() || !m_impl->taskLoops[i]) m_impl->taskLoopTried[i] = false;
}

BOOL SApplication::CreateTaskLoop(int nCount, int nPriority, BOOL bAutoStart) {
  static const int kMaxTaskLoops = 16;
  // Counts from 0 to 16 are accepted; only the settings change, and they apply to loops created
  // afterwards.
  if (nCount < 0 || nCount > kMaxTaskLoops) return FALSE;
  std::lock_guard<std::mutex> guard(m_impl->taskLock);
  m_impl->taskLoopCount = nCount;
  m_impl->taskLoopPriority = nPriority;
  m_impl->taskLoopAutoStart = bAutoStart;
  return TRUE;
}

ITaskLoop* SApplication::GetTaskLoop(int index) {
  if (index < 0) return nullptr;
  Impl& d = *m_impl;
  std::lock_guard<std::mutex> guard(d.taskLock);
  // An existing loop is returned without an added reference.
  if ((size_t)index < d.taskLoops.size() && d.taskLoops[index]) return d.taskLoops[index];
  // Only indices below the configured count are created, and only when a creator is set.
  if (index >= d.taskLoopCount || !d.taskLoopCreator) return nullptr;
  if ((size_t)index >= d.taskLoopTried.size()) d.taskLoopTried.resize(index + 1, false);
  if (d.taskLoopTried[index]) return nullptr;
  // The slot is marked before the creator is called, so a failing creator is tried once per index
  // until SetTaskLoopCreator resets it.
  d.taskLoopTried[index] = true;
  // The creator runs while taskLock is held.
  ITaskLoop* loop = d.taskLoopCreator();
  if (!loop) return nullptr;
  if ((size_t)index >= d.taskLoops.size()) d.taskLoops.resize(index + 1, nullptr);
  d.taskLoops[index] = loop;
  d.taskLoopsCreated++;
  if (d.taskLoopAutoStart) {
    // Index 2 starts its loop under the name kuvo4_taskloop_2.
    std::string name = "kuvo4_taskloop_" + std::to_string(index);
    loop->start(name.c_str(), d.taskLoopPriority);
  }
  return loop;
}

int SApplication::GetTaskLoopCount() const {
  std::lock_guard<std::mutex> guard(m_impl->taskLock);
  // This counts loops actually created, not the configured count.
  return m_impl->taskLoopsCreated;
}

void SApplication::SetDefaultFontInfo(const wchar_t* pszFontInfo) {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->fontInfo = pszFontInfo ? pszFontInfo : L"";
}

void SApplication::GetDefaultFontInfo(IStringW* pszFontInfo) const {
  if (!pszFontInfo) return;
  std::lock_guard<std::mutex> guard(m_impl->lock);
  // The string is copied into the caller's object while the lock is held.
  pszFontInfo->Assign2(m_impl->fontInfo.c_str(), (int)m_impl->fontInfo.size());
}

const char* SApplication::GetHostClassName() const { return m_impl->hostClassName.c_str(); }

}  // namespace KUVO
