// Class prototypes made when a script first needs them: registering a module records each class's
// methods and accessors, and the prototype is built from the record at its first use (the
// constructor's "prototype" read, `new`, `instanceof`, `extends`, a subclass's prototype, or an
// object of the class made by the binding). An application pays only for the classes it uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qjsvalue.h"

namespace qjsbind {
namespace detail {

// One method or accessor of a prototype as its row gave it, or the link to the constructor (which
// keeps its place among the rows). Registration records about a thousand of them, so a row is 32
// bytes: a method keeps its data words (a member's second word, its this-adjustment, is small), an
// accessor its setter and magic.
struct ProtoRow {
  enum Kind : uint8_t { kConstructor, kMethod, kAccessor };

  // False when a second data word does not fit the row.
  static bool Fits(int dataLen, const uint64_t* words) {
    return dataLen < 2 || static_cast<int64_t>(words[1]) == static_cast<int32_t>(words[1]);
  }
  static ProtoRow Method(const char* name, JSCFunctionData* fn, int dataLen, const uint64_t* words) {
    ProtoRow r{};
    r.kind = kMethod;
    r.name = name;
    r.method = fn;
    r.dataLen = static_cast<uint8_t>(dataLen < 2 ? dataLen : 2);
    if (r.dataLen > 0) r.word = words[0];
    if (r.dataLen > 1) r.extra = static_cast<int32_t>(words[1]);
    return r;
  }
  static ProtoRow Accessor(const char* name, JSCFunction* getter, JSCFunction* setter, int magic) {
    ProtoRow r{};
    r.kind = kAccessor;
    r.name = name;
    r.getter = getter;
    r.setter = setter;
    r.extra = magic;
    return r;
  }
  static ProtoRow Constructor() { return ProtoRow{}; }

  // A method's data words as the engine keeps them.
  uint64_t DataWord(int i) const { return i == 0 ? word : static_cast<uint64_t>(static_cast<int64_t>(extra)); }

  const char* name;  // the row's literal; null for the constructor link
  union {
    JSCFunctionData* method;
    JSCFunction* getter;  // null for a set-only accessor
  };
  union {
    uint64_t word;        // a method's first data word
    JSCFunction* setter;  // null for a get-only accessor
  };
  int32_t extra;  // a method's second data word, or an accessor's magic
  Kind kind;
  uint8_t dataLen;
};
static_assert(sizeof(ProtoRow) == 32, "a row is four words");

// What a class's prototype is made of, until it is made.
struct ProtoPlan {
  JSClassID id = 0;
  JSClassID parentId = 0;
  std::unique_ptr<ProtoRow[]> rows;  // `count` of them, in the chain's order
  uint32_t count = 0;
  bool made = false;
  Value ctor;  // the exported constructor, if any
};

// A context's plans. A plan stays at its index for the context's life (its constructor refers to
// it by index); the class's prototype is that of its latest registration, as a second one
// replaced the first's. A class's rows are gathered in one list that keeps its size from class to
// class and are then copied into a block of their exact count, so no plan's rows grow by copies.
class QJSBIND_API ProtoPlans {
 public:
  ProtoPlans();
  ProtoPlans(const ProtoPlans&) = delete;
  ProtoPlans& operator=(const ProtoPlans&) = delete;

  size_t Add();
  ProtoPlan* At(size_t index) { return index < plans_.size() ? &plans_[index] : nullptr; }
  void SetClass(size_t index, JSClassID id);
  ProtoPlan* OfClass(JSClassID id) {
    const uint32_t* slot = byClass_.Find(id);
    return slot && *slot != 0 ? &plans_[*slot - 1] : nullptr;
  }
  // Appends a row to the plan at `index`.
  void AddRow(size_t index, const ProtoRow& row);
  // Moves the rows being gathered into their plan's block; a plan's rows are read only after this.
  // False when there was no memory for the block (the rows stay gathered).
  bool Close() noexcept;

 private:
  std::vector<ProtoPlan> plans_;    // a pointer to a plan is good until the next Add
  ClassIdTable<uint32_t> byClass_;  // by class id: its plan's index + 1, or 0
  std::vector<ProtoRow> open_;      // the rows being gathered, for the plan at openIndex_
  size_t openIndex_;
};

// Defines a row on a prototype; its function objects are made when first used.
QJSBIND_API void DefineProtoRow(JSContext* ctx, JSValueConst proto, const ProtoRow& row);
// The constructor's "prototype", made when first read: `opaque` is the plan's index.
QJSBIND_API JSValue MakePlannedProto(JSContext* ctx, JSValueConst ctor, JSAtom prop, void* opaque);
// Gives the plan at `index` its class: the class's prototype in the context is now this plan's, as
// a second registration of a class replaces the first's. A parent that is not registered is
// reported at once and gives no link.
QJSBIND_API void PlanClass(JSContext* ctx, size_t index, JSClassID id, JSClassID parentId);
// The prototype of the plan at `index`, made now if it was not yet.
QJSBIND_API JSValue PlannedProto(JSContext* ctx, size_t index);
// Makes the prototype of class `id` in the context if it is planned and not made yet.
QJSBIND_API void EnsureClassProto(JSContext* ctx, JSClassID id);
// True when class `id` is registered in the context's runtime and has its prototype in the context.
QJSBIND_API bool ClassProtoMade(JSContext* ctx, JSClassID id);
// Records class `id` below `parentId` in the context and links its prototype `proto` to the
// parent's; a parent that is not registered is written out as an error.
QJSBIND_API void LinkParent(JSContext* ctx, JSClassID id, JSClassID parentId, JSValueConst proto);

}  // namespace detail

// A new object of the registered class `id`, its prototype made first if it was not yet.
inline JSValue NewClassObject(JSContext* ctx, JSClassID id) {
  detail::EnsureClassProto(ctx, id);
  return JS_NewObjectClass(ctx, static_cast<int>(id));
}

}  // namespace qjsbind
