#include "qjsregistry.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qjsbind {

namespace {

constexpr JSClassID kFastIds = 4096;
std::atomic<bool> g_bound[kFastIds];

typedef std::vector<std::pair<std::type_index, void* (*)(void*)>> CastList;

// A class by id. Most classes serve only as their own pointer type.
struct BoundClass {
  const char* name = nullptr;              // a literal: the libraries that register classes stay loaded
  const std::type_info* native = nullptr;  // null: the id is not bound
  std::unique_ptr<CastList> casts;         // the declared casts, if any
};

struct Registry {
  std::mutex lock;
  detail::ClassIdTable<BoundClass> classes;
  // Nodes of an unordered_map keep their place: a slot's address is handed out once and kept.
  std::unordered_map<std::type_index, JSClassID> idSlots;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: finalizers may run during static teardown
  return *r;
}

void* Same(void* p) { return p; }

// The cast of a class's native object to `want`; false when the class does not serve as it.
bool ServesAs(JSClassID id, std::type_index want, void* (**cast)(void*)) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass* c = r.classes.Find(id);
  if (!c) return false;
  if (c->native && std::type_index(*c->native) == want) {
    *cast = &Same;
    return true;
  }
  if (c->casts) {
    for (auto& s : *c->casts) {
      if (s.first == want) {
        *cast = s.second;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

JSClassID& ClassIdSlot(const std::type_info& native) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.idSlots[std::type_index(native)];
}

void MarkBoundClass(JSClassID id, const char* name, const std::type_info& native) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass& c = r.classes.At(id);
  if (!c.native) {
    c.name = name ? name : "";
    c.native = &native;
  }
  if (id < kFastIds) g_bound[id].store(true, std::memory_order_release);
}

bool IsBoundClass(JSClassID id) {
  if (id == 0) return false;
  if (id < kFastIds) return g_bound[id].load(std::memory_order_acquire);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass* c = r.classes.Find(id);
  return c && c->native;
}

std::string BoundClassName(JSClassID id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass* c = r.classes.Find(id);
  return c && c->native ? std::string(c->name) : std::string("object of its class");
}

void AddBoundClassCast(JSClassID id, std::type_index as, void* (*cast)(void*)) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass& c = r.classes.At(id);
  if (c.native && std::type_index(*c.native) == as) return;
  if (!c.casts) c.casts.reset(new CastList);
  for (auto& s : *c.casts)
    if (s.first == as) return;
  c.casts->emplace_back(as, cast);
}

void* CastBoundObject(JSContext* ctx, JSClassID id, void* native, std::type_index want) {
  Context* c = Context::From(ctx);
  // The class itself, then its parents: a subclass object serves as what its parents serve as.
  for (int depth = 0; id != 0 && depth < 64; depth++) {
    void* (*cast)(void*) = nullptr;
    if (ServesAs(id, want, &cast)) return native ? cast(native) : nullptr;
    id = c ? c->GetParentClassId(id) : 0;
  }
  return nullptr;
}

}  // namespace qjsbind
