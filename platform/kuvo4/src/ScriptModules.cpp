// The script modules that the application makes: each is handed out behind a forwarder that
// knows when the module goes, so that named event handlers reach only a module that lives.
#include <algorithm>
#include <mutex>
#include <vector>

#include "internal.h"

namespace KUVO {

namespace {

std::mutex& Lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
std::vector<IScriptModule*>& Live() {
  static auto* v = new std::vector<IScriptModule*>();
  return *v;
}

class STrackedScriptModule : public TObjRefImpl<IScriptModule> {
 public:
  explicit STrackedScriptModule(IScriptModule* inner) : m_inner(inner) {
    std::lock_guard<std::mutex> guard(Lock());
    Live().push_back(this);
  }
  ~STrackedScriptModule() override {
    {
      std::lock_guard<std::mutex> guard(Lock());
      auto& v = Live();
      v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    m_inner->Release();
  }
  // A reference unless the last one is being given up on another thread.
  bool TryAddRef() {
    if (InterlockedIncrement(&m_cRef) > 1) return true;
    InterlockedDecrement(&m_cRef);
    return false;
  }

  void* GetScriptEngine() override { return m_inner->GetScriptEngine(); }
  const char* getIdentifierString() const override { return m_inner->getIdentifierString(); }
  BOOL executeScriptFile(const char* path) override { return m_inner->executeScriptFile(path); }
  BOOL executeScriptBuffer(const char* buff, unsigned long sz) override {
    return m_inner->executeScriptBuffer(buff, sz);
  }
  BOOL executeScriptedEventHandler(const char* name, IEvtArgs* evt) override {
    return m_inner->executeScriptedEventHandler(name, evt);
  }
  int executeMain(void* hInst, const char* workDir, const char* args) override {
    return m_inner->executeMain(hInst, workDir, args);
  }
  void* getIdleHandler() override { return m_inner->getIdleHandler(); }

 private:
  IScriptModule* m_inner;  // one reference
};

}  // namespace

namespace internal {

IScriptModule* TrackScriptModule(IScriptModule* module) { return module ? new STrackedScriptModule(module) : nullptr; }

IScriptModule* RefScriptModule() {
  std::lock_guard<std::mutex> guard(Lock());
  auto& v = Live();
  for (auto it = v.rbegin(); it != v.rend(); ++it)
    if (static_cast<STrackedScriptModule*>(*it)->TryAddRef()) return *it;
  return nullptr;
}

}  // namespace internal

}  // namespace KUVO
