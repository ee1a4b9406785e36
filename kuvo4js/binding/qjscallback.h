// qjsbind natives that call back into script: one base for the native objects that a script
// constructs, that hold script callbacks, and that the framework or another thread may still hold
// when the script lets go (HTTP requests, extractors, builders, host windows, proxies, adapters,
// animators, WebSocket clients and servers).
//
// What the base gives a class, so that the class itself holds only its own work:
// - `cbHandler` and the `this` rule of its callbacks (CallbackThis);
// - Invoke: a callback call on the script thread only, with native arguments converted as results
//   are, an exception written out once, and a Reply that says what happened;
// - the mark hook (every callback member is reported to the collector; JsClass installs it);
// - the posting gate: reports for the script thread are queued only while the script object
//   exists, and DropQueuedReports removes those still queued when it goes;
// - TaskArg: the argument of a worker task that holds a counted reference on the object;
// - keeping the own script object alive while an outcome is on its way (KeepScriptObject);
// - the finalizer's share (DetachScript): the script's side only - gate closed, callbacks freed,
//   own script object forgotten, the script's reference given back. The object itself goes with
//   its last reference, so a native object whose script object is gone makes no script calls.
//
// The class derives from its counted framework interface first and from ScriptCallbacks<Self>
// second, and has AddRef/Release (one reference belongs to the script object).
#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "qjsclass.h"

namespace qjsbind {

// The `this` of a class's callbacks.
enum class CallbackThis {
  kHandlerOrSelf,  // cbHandler when it holds an object, else the own script object (JsThisOwner)
  kHandler,        // cbHandler as it is, even when it holds no object
};

// What a script callback did.
class QJSBIND_API Reply {
 public:
  enum Outcome {
    kNotCalled,  // not a function, not the script thread, or the script object is gone
    kThrew,      // the exception is written out
    kReturned,
  };
  Reply() = default;
  Reply(Outcome outcome, Value value) : outcome_(outcome), value_(std::move(value)) {}

  Outcome outcome() const { return outcome_; }
  bool called() const { return outcome_ != kNotCalled; }
  bool returned() const { return outcome_ == kReturned; }
  // What the callback returned; undefined when it did not return.
  const Value& value() const { return value_; }
  // The engine's truth of the result; false when the callback did not return.
  bool Truthy() const { return returned() && value_.ToBool(); }
  // The result as a 32-bit integer: a BigInt's low 32 bits, else the engine's ToInt32. 0 when the
  // callback did not return, and when the conversion throws (written out, never left pending).
  int32_t Int32() const;

 private:
  Outcome outcome_ = kNotCalled;
  Value value_;
};

// ScriptCallbacks without the class: what needs no AddRef/Release of the native object.
class QJSBIND_API ScriptSide : public JsThisOwner {
 public:
  Value cbHandler;

  const Value* GetJsThis() const override;
  // Reports the held script values to the collector (the class's mark hook).
  void MarkScript(JS_MarkFunc* mark) const;
  // True while the script object exists.
  bool attached() const { return attached_.load(); }
  // True on the script thread while the script object exists and no script object is being
  // finalized (FinalizingScope): only then are script values touched.
  bool ScriptReachable() const {
    return attached_.load() && pthread_equal(pthread_self(), thread_) && !FinalizingScope::Active();
  }

 protected:
  // `ctx` is the constructing call's context; `callbacks` are the class's script-value members
  // besides cbHandler.
  ScriptSide(JSContext* ctx, CallbackThis rule, std::initializer_list<Value*> callbacks);
  ~ScriptSide();

  // Runs `post`, which queues a report for the script thread, under the posting gate and only
  // while the script object exists. False when it is gone. The report is queued under the gate so
  // that none follows DropQueuedReports; a post whose wake-up of the script thread is a call of its
  // own makes it in `wake`, below.
  template <class F>
  bool PostWhileAttached(F&& post) {
    std::lock_guard<std::mutex> guard(gate_);
    if (!attached_.load()) return false;
    post();
    return true;
  }
  // The same, then `wake` (which tells the script thread about the report) once the gate is open
  // again, so the woken thread never waits for it. Meanwhile the script object may go and its
  // reports with it: `wake` only signals what the caller's reference to this object keeps alive.
  template <class F, class W>
  bool PostWhileAttached(F&& post, W&& wake) {
    if (!PostWhileAttached(std::forward<F>(post))) return false;
    wake();
    return true;
  }
  // Called under the posting gate when the script object goes: drop the reports still queued.
  virtual void DropQueuedReports() {}

  // Keeps the own script object (constructor magic 1) alive as a root of its context, for an
  // outcome that must reach a script that dropped every reference to it.
  void KeepScriptObject();
  // Stops that; the returned handle keeps the object until the caller drops it (after the
  // outcome's callback, which may start the next run).
  Value LetGoScriptObject();

  Reply CallScript(const Value& fn, int argc, Value* argv) const;
  // The finalizer's share, before the script's reference goes.
  void GiveUpScript();

 private:
  static constexpr int kMaxCallbacks = 12;
  JSRuntime* rt_;
  pthread_t thread_;  // the script thread
  CallbackThis rule_;
  Value* callbacks_[kMaxCallbacks];
  int count_ = 0;
  std::mutex gate_;  // posting vs. giving up the script side
  std::atomic<bool> attached_{true};
  bool kept_ = false;  // script thread only
};

template <class Self>
class ScriptCallbacks : public ScriptSide {
 public:
  // The finalizer's share (qjsbind::Deleter): the script's side only, then its reference.
  void DetachScript() {
    GiveUpScript();
    self()->Release();
  }

  // Calls a callback member with the class's `this`; the arguments are native values, converted
  // as results are (wrappers and addresses among them are valid during the call only, see
  // LendScope). The object stays alive while the callback runs (it may drop the script
  // object); the callback and `this` are copies (it may replace them).
  template <class... A>
  Reply Invoke(const Value& fn, A&&... args) const {
    if (!ScriptReachable() || !fn.IsFunction()) return Reply();
    JSContext* ctx = fn.context();
    // Objects among the arguments are lent to the callback for the length of the call.
    LendScope lend(ctx);
    Value argv[sizeof...(A) + 1] = {Value(ctx, MakeJs(ctx, std::forward<A>(args)))...};
    lend.Close();
    Self* me = const_cast<Self*>(self());
    me->AddRef();
    Reply r = CallScript(fn, static_cast<int>(sizeof...(A)), argv);
    me->Release();
    return r;
  }

  // The argument of a posted worker task: a payload, and a counted reference on the object held
  // by each copy of the task, so that a task its loop drops unrun gives the reference back.
  template <class P>
  class TaskArg {
   public:
    TaskArg(Self* owner, P payload) : owner_(owner), payload_(std::move(payload)) { owner_->AddRef(); }
    TaskArg(const TaskArg& o) : owner_(o.owner_), payload_(o.payload_) { owner_->AddRef(); }
    TaskArg& operator=(const TaskArg&) = delete;
    ~TaskArg() { owner_->Release(); }
    operator const P&() const { return payload_; }

   private:
    Self* owner_;
    P payload_;
  };

 protected:
  using ScriptSide::ScriptSide;

 private:
  Self* self() { return static_cast<Self*>(this); }
  const Self* self() const { return static_cast<const Self*>(this); }
};

// The finalizer of a callback native gives up the script's side only.
template <class T>
struct Deleter<T,
               typename std::enable_if<std::conjunction<is_complete<T>, std::is_base_of<ScriptSide, T>>::value>::type> {
  static void destroy(T* p) { p->DetachScript(); }
};

}  // namespace qjsbind
