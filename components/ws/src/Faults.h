// What a handler of the component's threads lets out: a fault of the component or of a listener.
// It ends the work it came from only (a connection, an accept), is logged, and stops a checker
// build, so that CI sees it.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace ws {

// What a test throws from a listener to show that a fault ends only its connection: the one
// exception a checker build expects.
class InjectedFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called in a catch block: the text of the exception caught. A checker build (WS_ABORT_ON_FAULT)
// ends the process here on any but an InjectedFault.
std::string CaughtFault();

// Runs `done` when the scope ends, also when it ends by a throw: work counted as it began is
// uncounted whatever happens in between.
template <class Done>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(Done done) : done_(std::move(done)) {}
  ~AtScopeEnd() { done_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  Done done_;
};

}  // namespace ws
