/*
 * Keeps process-wide registries that let a script hand back a raw address and have it checked.
 * Function addresses are kept with their type, and text buffers with their type, owning string and
 * capacity callback, all in maps behind one mutex. Object addresses go to the per-context
 * ObjectTable instead. A string owns at most one registered buffer, and a buffer belongs to at
 * most one string; the maps texts and textOf keep this together.
 */
#include "qjsaddresses.h"

#include <mutex>
#include <unordered_map>

namespace qjsbind {

namespace {

struct TextBuffer {
  std::type_index type;
  void* owner;
  size_t (*capacity)(void* owner, const void* p);
};

// Function addresses and text buffers, process-wide: any context's script may hand them back.
struct Addresses {
  std::mutex lock;
  std::unordered_map<const void*, std::type_index> funcs;
  std::unordered_map<const void*, TextBuffer> texts;
  std::unordered_map<void*, const void*> textOf;  // a string's registered buffer
};
Addresses& addresses() {
  static Addresses* a = new Addresses;  // never destroyed: finalizers may run during static teardown
  return *a;
}

}  // namespace

// Registering an address again replaces its type. A null address is ignored.
void RegisterFuncAddress(const void* fn, std::type_index type) {
  if (!fn) return;
  Addresses& a = addresses();
  std::lock_guard<std::mutex> g(a.lock);
  a.funcs.insert_or_assign(fn, type);
}

bool IsKnownFuncAddress(const void* fn, std::type_index type) {
  Addresses& a = addresses();
  std::lock_guard<std::mutex> g(a.lock);
  auto it = a.funcs.find(fn);
  return it != a.funcs.end() && it->second == type;
}

// Without an ObjectTable for ctx the address is not remembered, and IsKnownObjectAddress then
// answers false.
void RegisterObjectAddress(JSContext* ctx, const void* p, std::type_index type, const CountOps* ops) {
  if (ObjectTable* t = ObjectTable::Of(ctx)) t->RememberAddress(p, type, ops);
}

bool IsKnownObjectAddress(JSContext* ctx, const void* p, std::type_index type) {
  ObjectTable* t = ObjectTable::Of(ctx);
  return t && t->KnownAddress(p, type);
}

void RegisterTextBuffer(const void* p, std::type_index type, void* owner,
                        size_t (*capacity)(void* owner, const void* p)) {
  if (!p || !owner) return;
  Addresses& a = addresses();
  std::lock_guard<std::mutex> g(a.lock);
  // Keeps both maps one-to-one: the owner's previous buffer is dropped, and a string that held
  // this address before loses it.
  auto old = a.textOf.find(owner);
  if (old != a.textOf.end()) a.texts.erase(old->second);
  auto same = a.texts.find(p);  // a buffer that another string had before
  if (same != a.texts.end()) a.textOf.erase(same->second.owner);
  a.texts.insert_or_assign(p, TextBuffer{type, owner, capacity});
  a.textOf[owner] = p;
}

void ForgetTextBufferOf(void* owner) {
  Addresses& a = addresses();
  std::lock_guard<std::mutex> g(a.lock);
  auto it = a.textOf.find(owner);
  if (it == a.textOf.end()) return;
  a.texts.erase(it->second);
  a.textOf.erase(it);
}

// Answers 0 for an unknown buffer or a type mismatch. The callback runs under the non-recursive
// lock, so it must not call back into these registries.
size_t TextBufferChars(const void* p, std::type_index type) {
  Addresses& a = addresses();
  std::lock_guard<std::mutex> g(a.lock);
  auto it = a.texts.find(p);
  if (it == a.texts.end() || it->second.type != type) return 0;
  return it->second.capacity(it->second.owner, p);
}

}  // namespace qjsbind
