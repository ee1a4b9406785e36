// The event classes: one script class per framework event structure (below IEvtArgs, no
// constructor, not exported by name), its fields as properties over the live event, and its cast
// function "to" + the class name - all from one table, events.def.
//
// A class's prototype and fields are made in a context by its first cast there: most applications
// cast to a few of the classes, if any, and no script reaches a class but through a cast.
//
// A cast asks the framework's class test (IObject::IsClass) with the structure's framework class
// name and answers a new object of the class over the same event, or 0. Like every event object,
// what it answers lasts as long as the event's delivery (qjsbind::EventDelivery).
#include <kuvo4/kuvo4.h>

#include <type_traits>

#include "exports.h"
#include "qjsevents.h"

using namespace KUVO;
using namespace qjsbind;

namespace {

// The framework class name of each structure.
template <class E>
struct FrameworkName;
#define KUVO_EVENT(cls, name, fields)                 \
  template <>                                         \
  struct FrameworkName<KUVO::cls> {                   \
    static constexpr const wchar_t* value = L"" name; \
  };
#include "events.def"

constexpr bool SameText(const wchar_t* a, const wchar_t* b) {
  while (*a && *a == *b) a++, b++;
  return *a == *b;
}
#define KUVO_EVENT(cls, name, fields)                                             \
  static_assert(SameText(FrameworkName<KUVO::cls>::value, KUVO::cls::kClassName), \
                "the table names " #cls " as the framework does");
#include "events.def"

// The framework's class test: the object itself as an E when it is one, else null.
template <class E>
E* sobj_cast(const IObject* p) {
  if (!p || !p->IsClass(FrameworkName<E>::value)) return nullptr;
  return static_cast<E*>(const_cast<IObject*>(p));
}

// One row of the table: the class below IEvtArgs, then its fields in order. A field's declared
// type must be the structure's member type, or the row does not compile.
template <class E>
class EventClass {
 public:
  EventClass(JSContext* ctx, const char* name) : k_(ctx, name) {
    JSClassDef def = EventClassDef(name);
    k_.NewClass(&def, JsClass<IEvtArgs>::class_id_);
  }
  template <class M>
  EventClass& Field(const char* name, M E::*member, bool writable) {
    static_assert(!std::is_pointer<M>::value || std::is_void<std::remove_pointer_t<M>>::value ||
                      is_iface<std::remove_pointer_t<M>>::value || std::is_same<M, IAnimation*>::value,
                  "an object field needs its interface declared, so that only objects of its class are taken");
    if (writable)
      k_.AddGetSet(name, member);
    else
      k_.AddGet(name, member);
    return *this;
  }

 private:
  JsClass<E> k_;
};

// Each structure's row: makes its class in a context.
template <class E>
struct EventRow;
#define KUVO_RW(member, type) .Field<type>(#member, &E::member, true)
#define KUVO_RO(member, type) .Field<type>(#member, &E::member, false)
#define KUVO_EVENT(cls, name, fields)       \
  template <>                               \
  struct EventRow<KUVO::cls> {              \
    static void MakeClass(JSContext* ctx) { \
      using E = KUVO::cls;                  \
      EventClass<E>(ctx, #cls) fields;      \
    }                                       \
  };
#include "events.def"
#undef KUVO_RW
#undef KUVO_RO

template <class E>
bool ClassMadeIn(JSContext* ctx) {
  // The id is the process's; the class is each runtime's and its prototype each context's.
  JSClassID id = JsClass<E>::class_id_;
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return false;
  JSValue proto = JS_GetClassProto(ctx, id);
  bool made = !JS_IsNull(proto);
  JS_FreeValue(ctx, proto);
  return made;
}

template <class E>
Value CastEvent(Context* c, const EventSource& source) {
  E* e = sobj_cast<E>(source.get());
  if (e && !ClassMadeIn<E>(c->context())) EventRow<E>::MakeClass(c->context());
  return NewEvent<E>(*c, e, source.holder());
}

}  // namespace

void Exp_SEventArg(Module* module) {
#define KUVO_EVENT(cls, name, fields) ExportFunc(module, "to" #cls, &CastEvent<KUVO::cls>);
#include "events.def"
}
