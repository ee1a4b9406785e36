// Class prototypes made when a script first needs them: registering a module records each class's
// methods and accessors, and the prototype is built from the record at its first use (the
// constructor's "prototype" read, `new`, `instanceof`, `extends`, a subclass's prototype, or an
// object of the class made by the binding). An application pays only for the classes it uses.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "qjsvalue.h"

namespace qjsbind {
namespace detail {

// One method or accessor of a prototype as its row gave it. `name` is the row's literal; a null
// name is the link to the constructor, which keeps its place among the rows.
struct ProtoRow {
  const char* name;
  JSCFunctionData* method;  // null for an accessor
  JSCFunction* getter;
  JSCFunction* setter;
  int magic;    // an accessor's
  int dataLen;  // a method's: raw words, not counted values
  JSValue data[2];
};

// What a class's prototype is made of, until it is made.
struct ProtoPlan {
  JSClassID id = 0;
  JSClassID parentId = 0;
  std::vector<ProtoRow> rows;
  Value ctor;  // the exported constructor, if any
  bool made = false;
};

// A context's plans. A plan stays at its index for the context's life (its constructor refers to
// it by index); the class's prototype is that of its latest registration, as a second one
// replaced the first's.
class ProtoPlans {
 public:
  size_t Add() {
    plans_.emplace_back(new ProtoPlan);
    return plans_.size() - 1;
  }
  ProtoPlan* At(size_t index) { return index < plans_.size() ? plans_[index].get() : nullptr; }
  void SetClass(size_t index, JSClassID id) {
    plans_[index]->id = id;
    byClass_[id] = index;
  }
  ProtoPlan* OfClass(JSClassID id) {
    auto it = byClass_.find(id);
    return it == byClass_.end() ? nullptr : plans_[it->second].get();
  }

 private:
  std::vector<std::unique_ptr<ProtoPlan>> plans_;
  std::unordered_map<JSClassID, size_t> byClass_;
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

}  // namespace detail

// A new object of the registered class `id`, its prototype made first if it was not yet.
inline JSValue NewClassObject(JSContext* ctx, JSClassID id) {
  detail::EnsureClassProto(ctx, id);
  return JS_NewObjectClass(ctx, static_cast<int>(id));
}

}  // namespace qjsbind
