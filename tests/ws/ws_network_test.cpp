// The shared network thread, built from the component's own source: its last user goes on a thread
// of its own. No client or server can go on the network thread (a listener's call keeps its user),
// so a network ended there stops the process with a line that says so, rather than freeing itself
// under the handler that runs and letting the handlers after it write to the freed network.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "Network.h"

namespace {

// The last user let go by work running on the network thread.
void EndOnTheNetworkThread() {
  std::shared_ptr<ws::Network> user = ws::Network::Acquire(ws::Logger());
  std::promise<void> ran;
  user->Post([&] {
    user.reset();
    ran.set_value();
  });
  ran.get_future().wait();
}

TEST(NetworkDeathTest, EndedOnItsOwnThreadStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(EndOnTheNetworkThread(), "ws network: ended on its own thread, which cannot happen");
}

}  // namespace
