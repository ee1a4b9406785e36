// An application whose resources come from a temporary folder, for host windows made from
// layouts, and a recorder of the events that reach a slot.
#pragma once
#include <string>
#include <vector>

#include "helpers.h"

namespace k4test {

// The layout most window tests use: a host of 400 x 300 whose root holds a button (100, "btn")
// and a panel (101) with a check box, two radio buttons and a window of an unknown class.
extern const char kFormLayout[];

class LayoutAppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes the resource "layout:<name>".
  void Layout(const std::string& name, const std::string& xml) { dir.Write("layout/" + name, xml); }
  // A host made from the layout and created at the origin in its own size (one reference).
  KUVO::IHostWnd* MakeHost(const char* layout);

  TempDir dir;
  KUVO::IApplication* app = nullptr;
};

// Records each event that reaches a slot made over it: "<id>:<class>:<sender id>". Answers
// `handle` for every event.
struct EventLog {
  std::vector<std::string> seen;
  BOOL handle = FALSE;
  // A slot over this log (one reference for the caller).
  KUVO::IEvtSlot* Slot();
  static BOOL OnEvent(KUVO::IEvtArgs* evt, void* ctx);
  std::string Joined() const;
};

// Sends a mouse message at (x, y) of the host's client area.
LRESULT Mouse(KUVO::INativeWnd* host, UINT msg, int x, int y);
// A left click (down, then up) at (x, y).
void Click(KUVO::INativeWnd* host, int x, int y);

}  // namespace k4test
