// qjsbind's record of the native objects that scripts reach, one per Context:
// - for each counted object (AddRef/Release) that script sees: the wrappers that show it (and the
//   wrappers of values that live inside it, such as a document's nodes), the references the script
//   holds on it, and the one reference the binding holds while any wrapper shows it, so that a
//   wrapper never outlives its object;
// - the addresses handed to script, each with the type it was handed out as.
// A script's Release gives back only references the script holds; when the script gives back the
// last one of an object that nobody else holds, the object goes and every wrapper of it answers
// "no this pointer exist". Counts that scripts see leave out the binding's own reference. The
// states of its entries and records, their transitions and invariants: README.md.
#pragma once

#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qjsvalue.h"

namespace qjsbind {

// ---- counted types -------------------------------------------------------------------------------

// The counting operations of a native type whose life is its reference count.
struct CountOps {
  long (*addRef)(void* p);
  long (*release)(void* p);
};

// A complete class whose AddRef and Release return counts.
template <class T, class = void>
struct IsCountedType : std::false_type {};
template <class T>
struct IsCountedType<
    T, std::void_t<decltype(sizeof(T)), decltype(std::declval<T&>().AddRef()), decltype(std::declval<T&>().Release())>>
    : std::bool_constant<std::is_integral<decltype(std::declval<T&>().AddRef())>::value &&
                         std::is_integral<decltype(std::declval<T&>().Release())>::value> {};

template <class T, class = void>
struct Counted {
  static const CountOps* ops() { return nullptr; }
};
template <class T>
struct Counted<T, std::enable_if_t<IsCountedType<T>::value>> {
  static long AddRef(void* p) { return static_cast<long>(static_cast<T*>(p)->AddRef()); }
  static long Release(void* p) { return static_cast<long>(static_cast<T*>(p)->Release()); }
  static const CountOps* ops() {
    static const CountOps kOps = {&AddRef, &Release};
    return &kOps;
  }
};

// ---- holders -------------------------------------------------------------------------------------

struct Tracked;
class ObjectTable;
class LendScope;

// The holder every script object of a bound class carries as its opaque pointer: the native
// object, whether the script object owns it, and its place in the object table. `ptr` is null once
// the object is gone (or was never there).
template <class T>
struct JsProxy {
  T* ptr;
  bool owned;
  uint8_t lent = 0;  // kNotLent, kLent (a script callback's argument) or kLentKept
  Tracked* track = nullptr;
  JsProxy<void>* prev = nullptr;  // the other wrappers listed with the same object
  JsProxy<void>* next = nullptr;
};
typedef JsProxy<void> Holder;

// How long a wrapper of a callback argument is valid: while the callback runs (kLent), and after
// it only while the script holds a reference that it took with AddRef (kLentKept). Such wrappers
// never make the binding hold their object: it may live on the caller's stack.
enum : uint8_t { kNotLent = 0, kLent = 1, kLentKept = 2 };

template <class T>
Holder* AsHolder(JsProxy<T>* h) {
  return reinterpret_cast<Holder*>(h);
}

// The life of an object table's entry; README.md has its transitions and invariants.
enum class EntryState : uint8_t {
  kUnheld,  // in the table; no wrapper that is not lent: the binding holds no reference
  kHeld,    // in the table; a wrapper that is not lent is listed: the binding holds one reference
  kDying,   // given up while a call runs on it: wrappers revoked; the binding's reference goes with the last call
  kGone,    // given up: wrappers revoked; the entry goes once no call runs on it
};

// One counted object that script reaches.
struct Tracked {
  ObjectTable* table;
  void* ptr;
  const CountOps* ops;
  Holder* wrappers = nullptr;  // not owned by their script objects (listed)
  Holder* owner = nullptr;     // the one wrapper that owns the object, if a script constructed it
  int scriptRefs = 0;          // references the script holds (handed over with a result, AddRef)
  int holding = 0;             // listed wrappers that are not lent
  int busy = 0;                // native calls running on the object
  EntryState state = EntryState::kUnheld;

  // Still the script's to reach: in the table, wrappers valid.
  bool Live() const { return state == EntryState::kUnheld || state == EntryState::kHeld; }
  // The binding holds a reference of its own.
  bool HoldsRef() const { return state == EntryState::kHeld || state == EntryState::kDying; }
};

class QJSBIND_API ObjectTable {
 public:
  ObjectTable() = default;
  ~ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  // The table of the context of a running entry; null for a context without a Context.
  static ObjectTable* Of(JSContext* ctx);

  // A new wrapper `obj` (whose holder is `h`) of a native object; `ops` when its type is counted.
  void Wrapped(JSContext* ctx, JSValueConst obj, Holder* h, const CountOps* ops);
  // The holder's script object is being finalized: unlist it. An owned object's script
  // references are given back here, before its finalizer gives up the object.
  static void Finalized(Holder* h);
  // `result` (a wrapper of a value inside the object that `source` shows) lives no longer than
  // that object: it is listed with it, keeps it alive and goes when it goes. Taken from an object
  // without a count that is lent to a callback (a view's item template), which nothing keeps, it
  // is lent with it instead and answers "no this pointer exist" once that lending ends.
  static void Depends(JSContext* ctx, JSValueConst source, JSValueConst result);
  // The object of `result` (a wrapper or an address) came with a reference that now belongs to
  // the script.
  static void HandedOver(JSContext* ctx, JSValueConst result);

  // The counting operations as scripts see them (`ops` for a holder not listed yet).
  long ScriptAddRef(Holder& h, const CountOps* ops);
  long ScriptRelease(Holder& h, const CountOps* ops);
  // Ends the object's life only when the script holds every reference to it; else nothing.
  void ScriptFinalRelease(Holder& h, const CountOps* ops);

  // Marks a native call on the object of `h` (or on the object it lives in) as running: giving
  // the object up while the call runs revokes its wrappers, and it goes when the call ends.
  static Tracked* BeginCall(const Holder* h);
  static void EndCall(Tracked* t);

  // A wrapper lent to a callback (kLent) outside a LendScope, listed with its object as one made
  // inside one would be; `ops` when its type is counted.
  void ListLent(Holder* h, const CountOps* ops);
  // The callback that `h` was lent to has returned: a wrapper the script took a reference for
  // stays (kLentKept), any other is unlisted and cleared.
  static void EndLent(Holder* h);
  // The lending of `source` has ended: what Depends lent with it ends too.
  void EndLentValues(const Holder* source);

  // An address handed to script as `type` (a pointer type); a counted object is held as long as
  // the table exists, so the address stays valid. Lent addresses (callback arguments) are
  // forgotten when the callback returns.
  void RememberAddress(const void* p, std::type_index type, const CountOps* ops);
  bool KnownAddress(const void* p, std::type_index type) const;

  // Revokes every wrapper and gives back the binding's references and those the script still
  // holds: the context is going.
  void Clear();

  // The innermost LendScope of the context while it converts a callback's arguments; else null.
  LendScope* Lending() const;

 private:
  friend class LendScope;
  struct Address {
    std::type_index type;
    const CountOps* held;  // the binding's reference, if it holds one
    int lent;              // lend scopes that handed it to a callback
    bool kept;             // handed out as a result: known until the object goes
  };

  Tracked* Find(void* p);
  Tracked* Enter(void* p, const CountOps* ops);
  void List(Tracked* t, Holder* h);
  static void Unlist(Holder* h);
  // Takes the binding's reference while wrappers are listed; gives it back otherwise.
  void Settle(Tracked* t);
  // The object went (or is going): revoke every wrapper and forget it.
  void Revoke(Tracked* t);
  void Erase(Tracked* t);
  // A native count without the binding's own references.
  long Visible(Tracked* t, long native) const;
  void Forget(const void* p);

  // A wrapper lent with the lent object it was taken from (Depends), with one reference to it
  // until that lending ends.
  struct LentValue {
    const Holder* source;
    JSContext* ctx;
    JSValue value;
  };
  // Clears and lets go of the lent values that `pick` selects.
  template <class Pick>
  void EndLentValuesIf(Pick pick);

  std::unordered_map<void*, Tracked*> objects_;
  std::unordered_map<const void*, Address> addresses_;
  std::vector<LentValue> lentValues_;
  LendScope* lend_ = nullptr;  // the innermost lend scope of the context
};

// Wrappers and addresses made while a LendScope converts the arguments of a script callback are
// lent: they show the object for the length of the call only (no reference is taken, which
// suits objects that live on the caller's stack), and answer "no this pointer exist" afterwards
// unless the script took a reference with AddRef.
class QJSBIND_API LendScope {
 public:
  explicit LendScope(JSContext* ctx);
  ~LendScope();
  LendScope(const LendScope&) = delete;
  LendScope& operator=(const LendScope&) = delete;

  // The arguments are made: what the callback itself makes from now on is not lent.
  void Close();

  void Lent(JSValueConst obj);
  void LentAddress(const void* p);

 private:
  friend class ObjectTable;
  JSContext* ctx_;
  ObjectTable* table_;  // null for a context without one: nothing is lent there
  LendScope* prev_ = nullptr;
  bool open_ = true;
  std::vector<JSValue> objects_;
  std::vector<const void*> addresses_;
};

}  // namespace qjsbind
