/*
 * Implements the layout test fixture. SetUp creates the application, registers a file resource
 * provider rooted at the temporary folder, and writes the form layout into that folder, so hosts
 * made later by MakeHost can load layouts by name. EventLog turns each event a slot receives into
 * one text record. Mouse and Click drive a host with sent window messages.
 */
#include "layout_fixture.h"

using namespace KUVO;

namespace k4test {

const char kFormLayout[] = R"(<host title="Form" width="400" height="300" custom="v">
  <root name="root">
    <button id="100" name="btn" pos="10,10,110,40" on_command="onOk">OK</button>
    <window id="101" pos="10,50,-10,-10">
      <check id="102" name="chk" pos="5,5,50,25" checked="1"/>
      <radio id="103" name="r1" pos="5,30,50,50"/>
      <radio id="104" name="r2" pos="55,30,100,50" checked="1"/>
      <fancybox id="105" name="fancy" pos="0,0,-0,-0" visible="0" colour="red"/>
    </window>
  </root>
</host>)";

void LayoutAppTest::SetUp() {
  app = CreateKuvoFactory()->CreateApp(nullptr, nullptr, "KUVOHOST", FALSE);
  ASSERT_NE(app, nullptr);
  IResProvider* provider = CreateKuvoFactory()->CreateResProvider(RES_FILE);
  // The provider reads resources from the temporary folder that Layout writes into.
  ASSERT_TRUE(provider->Init((WPARAM)dir.path().c_str(), 0));
  app->GetResProviderMgr()->AddResProvider(provider, nullptr);
  provider->Release();
  Layout("form", kFormLayout);
}

void LayoutAppTest::TearDown() {
  // Hosts still open end with the application.
  if (app) app->Release();
}

IHostWnd* LayoutAppTest::MakeHost(const char* layout) {
  IHostWnd* host = CreateKuvoFactory()->CreateHostWnd(layout);
  // A zero size makes the host take its size from the layout.
  EXPECT_NE(host->Create(NULL, 0, 0, 0, 0), nullptr);
  return host;
}

IEvtSlot* EventLog::Slot() { return CreateKuvoFactory()->CreateFuncSlot(&EventLog::OnEvent, this); }

BOOL EventLog::OnEvent(IEvtArgs* evt, void* ctx) {
  auto* self = static_cast<EventLog*>(ctx);
  IObject* sender = evt->Sender();
  self->seen.push_back(std::to_string(evt->GetID()) + ":" + detail::ToUtf8(evt->GetObjectClass()) + ":" +
                       std::to_string(sender ? sender->GetID() : -1));
  return self->handle;
}

std::string EventLog::Joined() const {
  std::string out;
  // Puts a space only between records, so one record has no separator and none gives "".
  for (size_t i = 0; i < seen.size(); i++) out += (i ? " " : "") + seen[i];
  return out;
}

LRESULT Mouse(INativeWnd* host, UINT msg, int x, int y) {
  // MK_LBUTTON is sent only with the button-down message; the other messages carry no key state.
  return host->SendMessageA(msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
}

void Click(INativeWnd* host, int x, int y) {
  Mouse(host, WM_LBUTTONDOWN, x, y);
  Mouse(host, WM_LBUTTONUP, x, y);
}

}  // namespace k4test
