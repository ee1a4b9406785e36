/*
 * Keeps one Tracked entry for each counted native object that script reaches, keyed by its
 * address, along with the wrappers listed on it, the references the script took, and a busy count
 * of native calls running on it. Wrapped, Depends and ListLent list wrappers, and Settle then
 * takes or gives back the binding's single reference depending on whether any non-lent wrapper is
 * listed. Finalized, EndLent, EndCall and ScriptRelease unlist wrappers and call Erase, which
 * deletes an entry only when nothing refers to it any more. Counts returned to script pass through
 * Visible, which leaves out the binding's own references. LendScope installs itself as the table's
 * innermost scope and ends the lending of what it recorded when it is destroyed.
 */
#include "qjsobjects.h"

#include <algorithm>

#include "qjsbind.h"

namespace qjsbind {

namespace {

// No call runs on a dying entry any more: the binding's reference goes.
void LetGoDying(Tracked* t) {
  // The state becomes kGone before the release, so code re-entered from the release sees an entry
  // that is not live. The raised busy count makes any Erase reached meanwhile return without
  // deleting.
  t->state = EntryState::kGone;
  t->busy++;
  t->ops->release(t->ptr);
  t->busy--;
}

// Only objects of bound classes yield a holder. Non-objects and foreign classes give null, so
// callers skip them.
Holder* HolderOfObject(JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  JSClassID id = JS_GetObjectClassID(v);
  if (!IsBoundClass(id)) return nullptr;
  return static_cast<Holder*>(JS_GetOpaque(v, id));
}

}  // namespace

// ---- the table -----------------------------------------------------------------------------------

ObjectTable::~ObjectTable() { Clear(); }

ObjectTable* ObjectTable::Of(JSContext* ctx) {
  Context* c = Context::From(ctx);
  return c ? &c->objects() : nullptr;
}

Tracked* ObjectTable::Find(void* p) {
  auto it = objects_.find(p);
  return it == objects_.end() ? nullptr : it->second;
}

// operator[] inserts a null slot for a new address, and that slot is filled here. An existing
// entry is returned with its ops unchanged.
Tracked* ObjectTable::Enter(void* p, const CountOps* ops) {
  Tracked*& t = objects_[p];
  if (!t) t = new Tracked{this, p, ops};
  return t;
}

// Pushes h at the head of the list. Only non-lent wrappers raise holding, so a lent wrapper never
// makes Settle take a reference.
void ObjectTable::List(Tracked* t, Holder* h) {
  h->track = t;
  h->prev = nullptr;
  h->next = t->wrappers;
  if (t->wrappers) t->wrappers->prev = h;
  t->wrappers = h;
  if (h->lent == kNotLent) t->holding++;
}

// The owner is never in the wrappers list, so only the field is cleared for it. Otherwise h is
// unlinked, and holding is lowered under the same lent test that List used.
void ObjectTable::Unlist(Holder* h) {
  Tracked* t = h->track;
  if (!t) return;
  if (t->owner == h) {
    t->owner = nullptr;
  } else {
    if (h->prev) h->prev->next = h->next;
    if (h->next) h->next->prev = h->prev;
    if (t->wrappers == h) t->wrappers = h->next;
    if (h->lent == kNotLent) t->holding--;
  }
  h->track = nullptr;
  h->prev = h->next = nullptr;
}

// Example: holding goes from 0 to 1, so the entry moves from kUnheld to kHeld with one addRef.
// When holding returns to 0, it gets one release. Entries that are kDying or kGone are left alone.
void ObjectTable::Settle(Tracked* t) {
  if (!t->Live()) return;
  EntryState want = t->holding > 0 ? EntryState::kHeld : EntryState::kUnheld;
  if (want == t->state) return;
  t->state = want;
  if (want == EntryState::kHeld) {
    t->ops->addRef(t->ptr);
    return;
  }
  // The release may destroy the object, and its destructor may finalize script objects that
  // come back here: the entry is settled first, and kept while the release runs.
  t->busy++;
  t->ops->release(t->ptr);
  t->busy--;
}

// Only a live entry is still in the map. The pointer comparison keeps a newer entry at the same
// address from being removed.
void ObjectTable::Erase(Tracked* t) {
  if (t->busy || t->wrappers || t->owner || t->scriptRefs || t->HoldsRef()) return;
  if (t->Live()) {
    auto it = objects_.find(t->ptr);
    if (it != objects_.end() && it->second == t) objects_.erase(it);
  }
  delete t;
}

// Nulling each listed wrapper's ptr leaves its script object without a native object. If the
// binding still holds a reference, the entry becomes kDying and LetGoDying releases that reference
// later. Forget also drops any reference held for the address.
void ObjectTable::Revoke(Tracked* t) {
  while (Holder* h = t->wrappers) {
    Unlist(h);
    h->ptr = nullptr;
  }
  if (t->owner) Unlist(t->owner);
  t->scriptRefs = 0;
  auto it = objects_.find(t->ptr);
  if (it != objects_.end() && it->second == t) objects_.erase(it);
  t->state = t->HoldsRef() ? EntryState::kDying : EntryState::kGone;
  Forget(t->ptr);
}

// ---- wrappers ------------------------------------------------------------------------------------

void ObjectTable::Wrapped(JSContext* ctx, JSValueConst obj, Holder* h, const CountOps* ops) {
  // An owned object gets an owner entry but is not listed, so holding is unchanged and the binding
  // takes no reference.
  if (h->owned) {
    if (!ops) return;
    Tracked* t = Enter(h->ptr, ops);
    t->owner = h;
    h->track = t;
    return;
  }
  // Inside an open lend scope the wrapper is marked lent, and the scope keeps a duplicate of the
  // script object so that it can end the lending when the scope closes.
  LendScope* lend = Lending();
  if (lend) {
    h->lent = kLent;
    lend->Lent(obj);
  }
  if (!ops) return;
  Tracked* t = Enter(h->ptr, ops);
  List(t, h);
  Settle(t);
}

void ObjectTable::Finalized(Holder* h) {
  Tracked* t = h->track;
  if (!t) return;
  ObjectTable* table = t->table;
  // Read before Unlist clears the owner field.
  bool owner = t->owner == h;
  Unlist(h);
  if (owner) {
    // The script object goes: so do the references its script took and never gave back.
    t->busy++;
    // Example: with scriptRefs at 2, the object gets two releases and scriptRefs ends at 0.
    for (; t->scriptRefs > 0; t->scriptRefs--) t->ops->release(t->ptr);
    t->busy--;
  }
  table->Settle(t);
  table->Erase(t);
}

void ObjectTable::Depends(JSContext* ctx, JSValueConst source, JSValueConst result) {
  Holder* from = HolderOfObject(source);
  Holder* h = HolderOfObject(result);
  // Owned results and results that are already listed are left as they are.
  if (!from || !h || h->owned || h->track) return;
  if (!from->track) {
    // A source without an entry has no count. Its result can only share the source's lending, and
    // the duplicated value keeps that script object alive until EndLentValues runs.
    ObjectTable* table = from->lent == kLent ? Of(ctx) : nullptr;
    if (!table || !h->ptr) return;
    h->lent = kLent;
    table->lentValues_.push_back(LentValue{from, ctx, JS_DupValue(ctx, result)});
    return;
  }
  Tracked* t = from->track;
  t->table->List(t, h);
  t->table->Settle(t);
}

void ObjectTable::HandedOver(JSContext* ctx, JSValueConst result) {
  if (JS_VALUE_GET_TAG(result) == JS_TAG_BIG_INT) {
    // An address: the reference that came with it keeps the object while script can use it, so
    // the binding need not hold it as well.
    ObjectTable* table = Of(ctx);
    int64_t addr = 0;
    if (!table || JS_ToBigInt64(ctx, &addr, result) < 0) return;
    auto it = table->addresses_.find(reinterpret_cast<const void*>(static_cast<uintptr_t>(addr)));
    // The held pointer is cleared before the release, so the address's reference is given back
    // only once.
    if (it == table->addresses_.end() || !it->second.held) return;
    const CountOps* held = it->second.held;
    it->second.held = nullptr;
    held->release(const_cast<void*>(it->first));
    return;
  }
  Holder* h = HolderOfObject(result);
  // Counts the reference that came with the result as one the script now holds.
  if (h && h->track && h->track->Live()) h->track->scriptRefs++;
}

// ---- what scripts count --------------------------------------------------------------------------

long ObjectTable::ScriptAddRef(Holder& h, const CountOps* ops) {
  Tracked* t = h.track;
  if (!t) return ops->addRef(h.ptr);  // a context without a table
  long n = t->ops->addRef(t->ptr);
  t->scriptRefs++;
  // A lent wrapper the script took a reference on outlives its callback.
  if (h.lent == kLent) h.lent = kLentKept;
  // Example: the native count after addRef is 3 and the entry is kHeld, so script sees 2.
  return Visible(t, n);
}

long ObjectTable::ScriptRelease(Holder& h, const CountOps* ops) {
  Tracked* t = h.track;
  // With nothing of the script's to give back, an addRef and release pair reads the count without
  // changing it. The result is then lowered by one, because n is the count after the addRef.
  if (!t || t->scriptRefs == 0) {
    // Not the script's to give back: the count as it is.
    void* p = t ? t->ptr : h.ptr;
    const CountOps* o = t ? t->ops : ops;
    long n = o->addRef(p);
    o->release(p);
    return t ? Visible(t, n - 1) : n - 1;
  }
  t->scriptRefs--;
  t->busy++;
  // The raised busy count keeps the entry alive if the release re-enters through finalizers.
  long n = Visible(t, t->ops->release(t->ptr));
  t->busy--;
  // A value of 0 or less means only the binding's own references remain.
  if (n <= 0) {
    // Only the binding holds it: it goes, and with it every wrapper. A native call still running
    // on it keeps it until the call ends.
    Revoke(t);
    // If a call is still running, EndCall lets the dying reference go when that call ends.
    if (t->state == EntryState::kDying && t->busy == 0) LetGoDying(t);
    Erase(t);
    return 0;
  }
  // Other holders keep the object. Wrappers that only the script's references kept (kLentKept) are
  // unlisted and cleared.
  if (t->scriptRefs == 0) {
    // Wrappers of callback arguments were kept only by the script's references.
    for (Holder* w = t->wrappers; w;) {
      Holder* next = w->next;
      if (w->lent == kLentKept) {
        Unlist(w);
        w->ptr = nullptr;
      }
      w = next;
    }
    Erase(t);
  }
  return n;
}

void ObjectTable::ScriptFinalRelease(Holder& h, const CountOps* ops) {
  Tracked* t = h.track;
  // Owned objects and objects the script holds nothing on are left untouched.
  if (!t || t->owner || t->scriptRefs == 0) return;
  long n = t->ops->addRef(t->ptr);
  t->ops->release(t->ptr);
  // Example: native count 3, one reference held by the binding, and scriptRefs 2 give a visible
  // count of 2, which equals scriptRefs, so the release goes ahead.
  if (Visible(t, n - 1) != t->scriptRefs) return;  // someone else holds it too
  // All but one script reference go here. ScriptRelease gives back the last one and revokes the
  // entry.
  while (t->scriptRefs > 1) {
    t->scriptRefs--;
    t->ops->release(t->ptr);
  }
  ScriptRelease(h, ops);
}

// ---- calls ---------------------------------------------------------------------------------------

Tracked* ObjectTable::BeginCall(const Holder* h) {
  Tracked* t = h ? h->track : nullptr;
  if (t) t->busy++;
  return t;
}

void ObjectTable::EndCall(Tracked* t) {
  // Only the end of the outermost call finishes the work.
  if (!t || --t->busy) return;
  if (t->state == EntryState::kDying) LetGoDying(t);
  t->table->Erase(t);
}

void ObjectTable::ListLent(Holder* h, const CountOps* ops) {
  if (!ops) return;
  Tracked* t = Enter(h->ptr, ops);
  List(t, h);
  Settle(t);
}

void ObjectTable::EndLent(Holder* h) {
  if (h->lent != kLent) return;
  Tracked* t = h->track;
  // The script's reference keeps the wrapper valid after the callback returns.
  if (t && t->scriptRefs > 0) {
    h->lent = kLentKept;
    return;
  }
  ObjectTable* table = t ? t->table : nullptr;
  Unlist(h);
  h->ptr = nullptr;
  if (table) table->Erase(t);
}

template <class Pick>
void ObjectTable::EndLentValuesIf(Pick pick) {
  std::vector<LentValue> ended;
  // Ended values are gathered first, because ending one calls EndLentValues, which edits
  // lentValues_ again.
  for (auto it = lentValues_.begin(); it != lentValues_.end();) {
    if (pick(*it)) {
      ended.push_back(*it);
      it = lentValues_.erase(it);
    } else {
      ++it;
    }
  }
  for (const LentValue& v : ended) {
    Holder* h = HolderOfObject(v.value);
    if (h) {
      EndLentValues(h);  // and what was taken from it in turn
      h->ptr = nullptr;
    }
    JS_FreeValue(v.ctx, v.value);
  }
}

void ObjectTable::EndLentValues(const Holder* source) {
  if (lentValues_.empty()) return;
  EndLentValuesIf([source](const LentValue& v) { return v.source == source; });
}

// ---- addresses -----------------------------------------------------------------------------------

void ObjectTable::RememberAddress(const void* p, std::type_index type, const CountOps* ops) {
  // Null addresses are not recorded.
  if (!p) return;
  LendScope* lend = Lending();
  auto it = addresses_.find(p);
  if (it == addresses_.end()) it = addresses_.emplace(p, Address{type, nullptr, 0, false}).first;
  Address& a = it->second;
  a.type = type;
  // A lent address is counted per scope and takes no reference.
  if (lend) {
    a.lent++;
    lend->LentAddress(p);
    return;
  }
  a.kept = true;
  // A kept address takes at most one reference, whatever number of times it is handed out.
  if (ops && !a.held) {
    ops->addRef(const_cast<void*>(p));
    a.held = ops;
  }
}

long ObjectTable::Visible(Tracked* t, long native) const {
  auto it = addresses_.find(t->ptr);
  bool addressHeld = it != addresses_.end() && it->second.held;
  return native - (t->HoldsRef() ? 1 : 0) - (addressHeld ? 1 : 0);
}

bool ObjectTable::KnownAddress(const void* p, std::type_index type) const {
  auto it = addresses_.find(p);
  return it != addresses_.end() && it->second.type == type;
}

void ObjectTable::Forget(const void* p) {
  auto it = addresses_.find(p);
  if (it == addresses_.end()) return;
  const CountOps* held = it->second.held;
  addresses_.erase(it);
  if (held) held->release(const_cast<void*>(p));
}

void ObjectTable::Clear() {
  // Lent values go first, while their sources still have their holders.
  EndLentValuesIf([](const LentValue&) { return true; });
  // The swaps move the current contents aside. Entries made by finalizers during the releases land
  // in the now-empty maps, and the loop runs again until both maps stay empty.
  while (!objects_.empty() || !addresses_.empty()) {
    std::unordered_map<void*, Tracked*> objects;
    std::unordered_map<const void*, Address> addresses;
    objects.swap(objects_);
    addresses.swap(addresses_);
    std::vector<std::pair<void*, const CountOps*>> releases;
    for (auto& entry : objects) {
      Tracked* t = entry.second;
      // The script can never give back what it still holds: it goes now, so nothing the script
      // left behind (an application it took a reference on) outlives the framework.
      int refs = t->scriptRefs;
      Revoke(t);
      for (; refs > 0; refs--) releases.emplace_back(t->ptr, t->ops);
      if (t->HoldsRef()) releases.emplace_back(t->ptr, t->ops);
      delete t;
    }
    for (auto& entry : addresses)
      if (entry.second.held) releases.emplace_back(const_cast<void*>(entry.first), entry.second.held);
    // Everything is unlisted before anything is released: a release may finalize script objects.
    for (auto& r : releases) r.second->release(r.first);
  }
}

// ---- lending -------------------------------------------------------------------------------------

LendScope* ObjectTable::Lending() const { return lend_ && lend_->open_ ? lend_ : nullptr; }

// Pushes this scope onto the table's stack of scopes, and the destructor pops it again.
LendScope::LendScope(JSContext* ctx) : ctx_(ctx), table_(ObjectTable::Of(ctx)) {
  if (!table_) return;
  prev_ = table_->lend_;
  table_->lend_ = this;
}

LendScope::~LendScope() {
  if (table_) table_->lend_ = prev_;
  for (JSValue obj : objects_) {
    if (auto* h = static_cast<Holder*>(JS_GetOpaque(obj, JS_GetObjectClassID(obj)))) {
      if (table_) table_->EndLentValues(h);
      ObjectTable::EndLent(h);
    }
    JS_FreeValue(ctx_, obj);
  }
  for (const void* p : addresses_) {
    auto it = table_->addresses_.find(p);
    // An address record goes only when its last lending scope has ended and it was never handed
    // out as a result.
    if (it != table_->addresses_.end() && --it->second.lent <= 0 && !it->second.kept) table_->addresses_.erase(it);
  }
}

void LendScope::Close() { open_ = false; }

void LendScope::Lent(JSValueConst obj) { objects_.push_back(JS_DupValue(ctx_, obj)); }

void LendScope::LentAddress(const void* p) { addresses_.push_back(p); }

}  // namespace qjsbind
