// Class prototypes made on first use (qjsproto.h).
#include "qjsproto.h"

#include "qjsclass.h"

namespace qjsbind {
namespace detail {

namespace {

JSValue MakeProto(JSContext* ctx, ProtoPlans& plans, ProtoPlan& plan) {
  if (plan.made) return JS_ThrowInternalError(ctx, "class prototype made twice");
  JSValue proto = JS_NewObject(ctx);
  if (JS_IsException(proto)) return proto;
  plan.made = true;
  if (plan.id != 0 && plans.OfClass(plan.id) == &plan) JS_SetClassProto(ctx, plan.id, JS_DupValue(ctx, proto));
  if (plan.parentId != 0) LinkParent(ctx, plan.id, plan.parentId, proto);
  for (const ProtoRow& row : plan.rows) {
    if (row.name)
      DefineProtoRow(ctx, proto, row);
    else if (JS_IsObject(plan.ctor.get()))
      JS_DefinePropertyValueStr(ctx, proto, "constructor", plan.ctor.dup(), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  // The prototype now holds what the plan held.
  plan.ctor = Value();
  std::vector<ProtoRow>().swap(plan.rows);
  return proto;
}

}  // namespace

void DefineProtoRow(JSContext* ctx, JSValueConst proto, const ProtoRow& row) {
  JSAtom atom = JS_NewAtom(ctx, row.name);
  if (atom == JS_ATOM_NULL) return;
  if (row.method)
    JS_DefineLazyCFunctionData(ctx, proto, atom, row.method, 0, 0, row.dataLen, const_cast<JSValue*>(row.data), 0);
  else
    JS_DefineLazyCGetSet(ctx, proto, atom, row.getter, row.setter, row.magic, 0);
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

void EnsureClassProto(JSContext* ctx, JSClassID id) {
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return;
  JSValue have = JS_GetClassProto(ctx, id);
  bool made = !JS_IsNull(have);
  JS_FreeValue(ctx, have);
  if (made) return;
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
