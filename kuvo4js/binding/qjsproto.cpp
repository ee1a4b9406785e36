// Class prototypes made on first use (qjsproto.h).
#include "qjsproto.h"

#include <algorithm>
#include <new>

#include "qjsclass.h"

namespace qjsbind {
namespace detail {

namespace {

// Room made at once: the module registers about a hundred classes, and its largest class has
// about a hundred rows. Untouched room costs no memory pages.
constexpr size_t kPlansAtStart = 256;
constexpr size_t kOpenRowsAtStart = 128;
constexpr size_t kNotOpen = SIZE_MAX;

JSValue MakeProto(JSContext* ctx, ProtoPlans& plans, ProtoPlan& plan) {
  if (plan.made) return JS_ThrowInternalError(ctx, "class prototype made twice");
  if (!plans.Close()) return JS_ThrowOutOfMemory(ctx);
  // Made with room for all its rows: a large class's prototype is not grown row by row.
  JSValue proto = JS_NewObjectSized(ctx, static_cast<int>(plan.count));
  if (JS_IsException(proto)) return proto;
  plan.made = true;
  if (plan.id != 0 && plans.OfClass(plan.id) == &plan) JS_SetClassProto(ctx, plan.id, JS_DupValue(ctx, proto));
  if (plan.parentId != 0) LinkParent(ctx, plan.id, plan.parentId, proto);
  for (uint32_t i = 0; i < plan.count; i++) {
    const ProtoRow& row = plan.rows[i];
    if (row.kind != ProtoRow::kConstructor)
      DefineProtoRow(ctx, proto, row);
    else if (JS_IsObject(plan.ctor.get()))
      JS_DefinePropertyValueStr(ctx, proto, "constructor", plan.ctor.dup(), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  // The prototype now holds what the plan held.
  plan.ctor = Value();
  plan.rows.reset();
  plan.count = 0;
  return proto;
}

}  // namespace

ProtoPlans::ProtoPlans() : openIndex_(kNotOpen) {
  plans_.reserve(kPlansAtStart);
  open_.reserve(kOpenRowsAtStart);
}

size_t ProtoPlans::Add() {
  plans_.emplace_back();
  return plans_.size() - 1;
}

void ProtoPlans::SetClass(size_t index, JSClassID id) {
  plans_[index].id = id;
  byClass_.At(id) = static_cast<uint32_t>(index + 1);
}

void ProtoPlans::AddRow(size_t index, const ProtoRow& row) {
  if (openIndex_ != index) {
    if (!Close()) throw std::bad_alloc();
    // A plan whose chain goes on after another class's rows gathers its earlier rows again.
    ProtoPlan& plan = plans_[index];
    open_.assign(plan.rows.get(), plan.rows.get() + plan.count);
    openIndex_ = index;
  }
  open_.push_back(row);
}

bool ProtoPlans::Close() noexcept {
  if (openIndex_ == kNotOpen) return true;
  ProtoRow* block = new (std::nothrow) ProtoRow[open_.size()];
  if (!block) return false;  // the rows stay gathered
  std::copy(open_.begin(), open_.end(), block);
  ProtoPlan& plan = plans_[openIndex_];
  plan.rows.reset(block);
  plan.count = static_cast<uint32_t>(open_.size());
  open_.clear();
  openIndex_ = kNotOpen;
  return true;
}

void DefineProtoRow(JSContext* ctx, JSValueConst proto, const ProtoRow& row) {
  JSAtom atom = JS_NewAtom(ctx, row.name);
  if (atom == JS_ATOM_NULL) return;
  if (row.kind == ProtoRow::kMethod) {
    JSValue data[2] = {BitsValue(row.DataWord(0)), BitsValue(row.DataWord(1))};
    JS_DefineLazyCFunctionData(ctx, proto, atom, row.method, 0, 0, row.dataLen, data, 0);
  } else {
    JS_DefineLazyCGetSet(ctx, proto, atom, row.getter, row.setter, row.extra, 0);
  }
  JS_FreeAtom(ctx, atom);
}

JSValue MakePlannedProto(JSContext* ctx, JSValueConst, JSAtom, void* opaque) {
  Context* c = Context::From(ctx);
  ProtoPlan* plan = c ? c->protoPlans().At(reinterpret_cast<uintptr_t>(opaque)) : nullptr;
  if (!plan) return JS_ThrowInternalError(ctx, "class prototype no longer available");
  return MakeProto(ctx, c->protoPlans(), *plan);
}

void PlanClass(JSContext* ctx, size_t index, JSClassID id, JSClassID parentId) {
  Context* c = Context::From(ctx);
  ProtoPlan* plan = c ? c->protoPlans().At(index) : nullptr;
  if (!plan) return;
  c->protoPlans().SetClass(index, id);
  JSValue before = JS_GetClassProto(ctx, id);
  if (!JS_IsNull(before)) JS_SetClassProto(ctx, id, JS_NULL);
  JS_FreeValue(ctx, before);
  if (parentId != 0 && !JS_IsRegisteredClass(JS_GetRuntime(ctx), parentId)) {
    LinkParent(ctx, id, parentId, JS_UNDEFINED);  // writes the error out
    parentId = 0;
  }
  c->AddClassId(id, parentId);
  plan->parentId = parentId;
}

JSValue PlannedProto(JSContext* ctx, size_t index) {
  Context* c = Context::From(ctx);
  ProtoPlan* plan = c ? c->protoPlans().At(index) : nullptr;
  if (!plan) return JS_ThrowInternalError(ctx, "class prototype no longer available");
  if (JS_IsObject(plan->ctor.get())) return JS_GetPropertyStr(ctx, plan->ctor.get(), "prototype");
  if (!plan->made) return MakeProto(ctx, c->protoPlans(), *plan);
  return plan->id != 0 ? JS_GetClassProto(ctx, plan->id) : JS_UNDEFINED;
}

void LinkParent(JSContext* ctx, JSClassID id, JSClassID parentId, JSValueConst proto) {
  Context* c = Context::From(ctx);
  if (c) c->AddClassId(id, parentId);
  JSValue pp = JS_UNDEFINED;
  EnsureClassProto(ctx, parentId);
  if (JS_IsRegisteredClass(JS_GetRuntime(ctx), parentId)) pp = JS_GetClassProto(ctx, parentId);
  if (JS_IsObject(pp)) {
    JS_SetPrototype(ctx, proto, pp);
  } else {
    JS_ThrowInternalError(ctx, "invalied parent class id %u", parentId);
    // Registration reports nothing to its caller: write the error out rather than leave it pending.
    if (c)
      c->DumpError();
    else
      JS_FreeValue(ctx, JS_GetException(ctx));
  }
  JS_FreeValue(ctx, pp);
}

bool ClassProtoMade(JSContext* ctx, JSClassID id) {
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return false;
  JSValue have = JS_GetClassProto(ctx, id);
  bool made = !JS_IsNull(have);
  JS_FreeValue(ctx, have);
  return made;
}

void EnsureClassProto(JSContext* ctx, JSClassID id) {
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id) || ClassProtoMade(ctx, id)) return;
  Context* c = Context::From(ctx);
  ProtoPlan* plan = c ? c->protoPlans().OfClass(id) : nullptr;
  if (!plan || plan->made) return;
  // Through the constructor when there is one, so that its "prototype" is the same object.
  JSValue proto = JS_IsObject(plan->ctor.get()) ? JS_GetPropertyStr(ctx, plan->ctor.get(), "prototype")
                                                : MakeProto(ctx, c->protoPlans(), *plan);
  JS_FreeValue(ctx, proto);
}

}  // namespace detail
}  // namespace qjsbind
