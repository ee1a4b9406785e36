// The life of the events raised on each thread. Every event is made on its raiser's stack and
// ends when the raiser's scope closes, after its handlers and after the raiser has read what they
// set. An event enters its thread's chain when it is made and leaves it when it ends, so the chain
// is the stack of raises under way: an event made inside another's delivery ends first.
//
// What a handler sets into an event's field must stay alive as long as the event is read (by the
// next handler, the host, the raiser): whoever keeps such an object asks to be told when the
// event ends (Watch), and is told once, on the event's own thread.
//
// Ownership: an event keeps its watchers without a reference. A watcher that goes before the
// event takes itself off (Unwatch); the event forgets every watcher as it tells it.
#pragma once
#include <vector>

#include "IEvtArgs.h"
#include "kuvo4_def.h"

namespace KUVO {

struct IEvtEndWatcher {
  // `e` has ended: its fields are no longer read. Called once, after the event left its chain.
  virtual void OnEvtEnd(const IEvtArgs* e) = 0;

 protected:
  ~IEvtEndWatcher() = default;
};

class KUVO_EXPORT SEvtLife {
 public:
  // Enters `e` into the calling thread's chain, as its innermost event.
  explicit SEvtLife(const IEvtArgs* e);
  // Leaves the chain, then tells the watchers.
  ~SEvtLife();
  SEvtLife(const SEvtLife&) = delete;
  SEvtLife& operator=(const SEvtLife&) = delete;

  // Whether `e` is an event alive on the calling thread.
  static BOOL IsAlive(const IEvtArgs* e);
  // Whether `e` lives at least as long as `than`: both alive on the calling thread, and `e` is
  // `than` or was raised further out (made before it). An event made inside `than`'s delivery,
  // one of another thread or one that has ended does not.
  static BOOL Outlives(const IEvtArgs* e, const IEvtArgs* than);
  // Tells `w` when `e` ends. FALSE, and nothing kept, when `e` is not alive on the calling thread.
  static BOOL Watch(const IEvtArgs* e, IEvtEndWatcher* w);
  // `w` is told nothing more of `e`.
  static void Unwatch(const IEvtArgs* e, IEvtEndWatcher* w);

 private:
  static SEvtLife* Find(const IEvtArgs* e);

  const IEvtArgs* m_evt;
  SEvtLife* m_outer;                                   // made before this one, still alive
  SEvtLife* m_inner;                                   // made after this one, still alive
  std::vector<IEvtEndWatcher*>* m_watchers = nullptr;  // made on the first Watch: most events have none
};

}  // namespace KUVO
