// The event classes: one script class per framework event structure with fields of its own (below
// IEvtArgs, no constructor, not exported by name), its fields as properties over the live event,
// and its cast function "to" + the class name - all from the framework's one list of them,
// <kuvo4/SEvents.def>, which also declares the structures.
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

// The framework's class test: the object itself as an E when it is one, else null.
template <class E>
E* sobj_cast(const IObject* p) {
  if (!p || !p->IsClass(E::kClassName)) return nullptr;
  return static_cast<E*>(const_cast<IObject*>(p));
}

// A structure whose script class shows its fields in another order shows the same fields.
#define KUVO_RW(member, type) +1
#define KUVO_RO(member, type) +1
#define KUVO_EVENT_SHOWN(cls, id, name, declared, shown) \
  static_assert(0 declared == 0 shown, #cls " shows the fields it declares, each once");
#include <kuvo4/SEvents.def>
#undef KUVO_RW
#undef KUVO_RO

// A field that shows an object without a count of its own (a text that the event's raiser keeps
// on its stack): what it shows lasts only as long as the event's delivery.
template <class M, class O = std::remove_pointer_t<M>>
struct ShowsUncountedObject : std::bool_constant<std::is_pointer<M>::value && std::is_class<O>::value &&
                                                 !IsCountedType<O>::value && !std::is_base_of<IEvtArgs, O>::value> {};

// One row of the table: the class below IEvtArgs, then its fields in order. A field's declared
// type must be the structure's member type, or the row does not compile.
template <class E>
class EventClass {
 public:
  EventClass(JSContext* ctx, const char* name) : k_(ctx, name) {
    JSClassDef def = EventClassDef(name);
    k_.NewClass(&def, JsClass<IEvtArgs>::Id());
  }
  template <class M>
  EventClass& Field(const char* name, M E::*member, bool writable) {
    static_assert(!std::is_pointer<M>::value || std::is_void<std::remove_pointer_t<M>>::value ||
                      is_iface<std::remove_pointer_t<M>>::value || std::is_same<M, IAnimation*>::value,
                  "an object field needs its interface declared, so that only objects of its class are taken");
    if constexpr (ShowsUncountedObject<M>::value) {
      if (writable)
        k_.AddGetSetWith(name, member, &MemSetKeptByEvent<E, M>, &MemGet<E, M, LivesWithEvent>);
      else
        k_.AddGet(name, member, LivesWithEvent());
    } else if constexpr (std::is_pointer<M>::value && std::is_class<std::remove_pointer_t<M>>::value) {
      // An object a script sets is kept until the event ends: the field never shows one gone.
      if (writable)
        k_.AddGetSetWith(name, member, &MemSetKeptByEvent<E, M>, &MemGet<E, M>);
      else
        k_.AddGet(name, member);
    } else if (writable) {
      k_.AddGetSet(name, member);
    } else {
      k_.AddGet(name, member);
    }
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
#define KUVO_EVENT(cls, id, name, fields)   \
  template <>                               \
  struct EventRow<KUVO::cls> {              \
    static void MakeClass(JSContext* ctx) { \
      using E = KUVO::cls;                  \
      EventClass<E>(ctx, #cls) fields;      \
    }                                       \
  };
#define KUVO_EVENT_SHOWN(cls, id, name, declared, shown) KUVO_EVENT(cls, id, name, shown)
#include <kuvo4/SEvents.def>
#undef KUVO_RW
#undef KUVO_RO

template <class E>
Value CastEvent(Context* c, const EventSource& source) {
  E* e = sobj_cast<E>(source.get());
  if (e && !JsClass<E>::MadeIn(c->context())) EventRow<E>::MakeClass(c->context());
  return NewEvent<E>(*c, e, source.holder());
}

}  // namespace

void Exp_SEventArg(Module* module) {
#define KUVO_EVENT(cls, id, name, fields) ExportFunc(module, "to" #cls, &CastEvent<KUVO::cls>);
#include <kuvo4/SEvents.def>
}
