// The handling of a fault caught on a component thread.
#include "Faults.h"

#include <cstdio>
#include <cstdlib>

namespace ws {

std::string CaughtFault() {
  bool injected = false;
  std::string text;
  // Rethrown by the copy of the run time that caught it.
  try {
    throw;
  } catch (const InjectedFault& e) {
    injected = true;
    text = e.what();
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "an exception of an unknown type";
  }
#ifdef WS_ABORT_ON_FAULT
  if (!injected) {
    fprintf(stderr, "ws: a handler threw: %s; a checker build stops here\n", text.c_str());
    fflush(stderr);
    std::abort();
  }
#else
  (void)injected;
#endif
  return text;
}

}  // namespace ws
