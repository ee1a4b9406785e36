// A list view of ten 20-pixel rows over a script list adapter of 1,000,000 items, scrolled from
// the top to the end one screen at a time (EnsureVisible of the next screen's last row): the items
// the view asks per screen and the time per screen, against calling the same onGetView callback
// directly from C for the same ten positions (arguments wrapped per call from the same kinds of
// native pointers, as a caller from C has them). Both run in this process, alternating round by
// round (a round is one pass over the whole list); each pass is timed in thread CPU time.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_app.h"
#include "bench_stats.h"
#include "kuvo4js.h"

using namespace KUVO;

namespace {

const int kRows = 10;  // rows per screen: the view is 200 pixels high, rows are 20

const char kLayout[] = R"XML(<host title="bench" width="300" height="300">
  <root>
    <listview name="lv" pos="0,0,200,200" itemHeight="20">
      <template name="rowtmpl" kind="row"><text name="label" pos="0,0,-0,-0"/></template>
    </listview>
  </root>
</host>)XML";

const char kTemplate[] = R"XML(<template name="rowtmpl" kind="row"><text name="label" pos="0,0,-0,-0"/></template>)XML";

// onGetView's fixed piece of work: the row's text through one bound call.
const char kScript[] = R"JS(
globalThis.asked = 0;
globalThis.posSum = 0;
const host = new k.JsHostWnd("layout:bench");
host.Create(0, 0, 0, 0, 0);
const w = host.FindIChildByName("lv");
globalThis.lvSwnd = w.GetSwnd();
const lv = k.QiIListView(w);
const a = new k.SLvAdapter();
a.onGetCount = () => count;
globalThis.getView = function (pos, item, tmpl) {
  asked++;
  posSum += pos;
  item.SetWindowText("row " + pos);
};
a.onGetView = getView;
lv.SetAdapter(a);
globalThis.keep = { host, lv, a };
)JS";

double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Global(JSContext* ctx, const char* name) {
  JSValue g = JS_GetGlobalObject(ctx);
  JSValue v = JS_GetPropertyStr(ctx, g, name);
  double d = 0;
  JS_ToFloat64(ctx, &d, v);
  JS_FreeValue(ctx, v);
  JS_FreeValue(ctx, g);
  return d;
}

void SetGlobal(JSContext* ctx, const char* name, double d) {
  JSValue g = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, g, name, JS_NewFloat64(ctx, d));
  JS_FreeValue(ctx, g);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (count < 2 * kRows || count % kRows || rounds < 1) {
    std::fprintf(stderr, "usage: bench_adapter [items, a multiple of %d] [rounds]\n", kRows);
    return 2;
  }
  std::string dir = bench::WriteResourceFolder("layout", "bench", kLayout);
  if (dir.empty()) return 1;

  bench::ScriptApp scriptApp;
  IScriptModule* module = scriptApp.module;
  auto* context = static_cast<qjsbind::Context*>(module->GetScriptEngine());
  JSContext* ctx = context->context();
  std::string script = bench::ResourcePrelude(dir) + "globalThis.count = " + std::to_string(count) + ";\n" + kScript;
  if (!module->executeScriptBuffer(script.c_str(), 0)) {
    context->DumpError();
    return 1;
  }
  IListView* lv = nullptr;
  IWindow* lvWnd = SWindowMgr::GetWindow((UINT)Global(ctx, "lvSwnd"));
  if (!lvWnd || (lvWnd->QueryInterface(IID_IListView, reinterpret_cast<IObjRef**>(&lv)), !lv)) return 1;
  std::printf("first screen on attaching: %.0f items asked\n", Global(ctx, "asked"));

  // The anchor's arguments: a window standing for the row panel and a template node.
  SWindow* item = SWindow::CreateByClass(L"window");
  SXmlDoc tmplDoc;
  tmplDoc.LoadBuffer(kTemplate, sizeof kTemplate - 1);
  SXmlNode tmpl = tmplDoc.first_child();
  qjsbind::Value global(ctx, JS_GetGlobalObject(ctx));
  qjsbind::Value getView = global.GetProperty("getView");

  int screens = count / kRows - 1;  // the first screen shows on attaching
  // Positions kRows .. count-1, each asked once per pass.
  double wantSum = (double)(count - 1) * count / 2 - (double)(kRows - 1) * kRows / 2;
  bench::Samples ours, anchor;
  for (int r = 0; r < rounds; r++) {
    lv->EnsureVisible(0);
    SetGlobal(ctx, "asked", 0);
    SetGlobal(ctx, "posSum", 0);
    double t = CpuMs();
    for (int s = 1; s <= screens; s++) lv->EnsureVisible(s * kRows + kRows - 1);
    ours.Add((CpuMs() - t) / screens);
    double asked = Global(ctx, "asked"), sum = Global(ctx, "posSum");
    if (r == 0)
      std::printf("scrolled through: %.0f items asked in %d screens, %.2f per screen (%d rows show)\n", asked, screens,
                  asked / screens, kRows);
    if (asked != (double)screens * kRows || sum != wantSum) {
      std::fprintf(stderr, "bench_adapter: %.0f items asked (want %d), positions sum %.0f (want %.0f)\n", asked,
                   screens * kRows, sum, wantSum);
      return 1;
    }

    SetGlobal(ctx, "asked", 0);
    SetGlobal(ctx, "posSum", 0);
    t = CpuMs();
    for (int s = 1; s <= screens; s++) {
      for (int i = s * kRows; i < s * kRows + kRows; i++) {
        JSValue args[3] = {JS_NewInt32(ctx, i), qjsbind::NewValue(*context, static_cast<IWindow*>(item)).release(),
                           qjsbind::NewValue(*context, static_cast<IXmlNode*>(&tmpl)).release()};
        JSValue ret = JS_Call(ctx, getView.get(), JS_UNDEFINED, 3, args);
        if (JS_IsException(ret)) {
          context->DumpError();
          return 1;
        }
        JS_FreeValue(ctx, ret);
        JS_FreeValue(ctx, args[1]);
        JS_FreeValue(ctx, args[2]);
      }
    }
    anchor.Add((CpuMs() - t) / screens);
    if (Global(ctx, "asked") != (double)screens * kRows || Global(ctx, "posSum") != wantSum) return 1;
  }
  char what[160];
  std::snprintf(what, sizeof what, "a screen of %d rows scrolled in a list view over a %d-item script adapter", kRows,
                count);
  bench::PrintPair(what, "us per screen, thread CPU time", 1000.0, "list view scrolled (EnsureVisible)", ours,
                   "onGetView called from C, same items", anchor);

  getView = qjsbind::Value();
  global = qjsbind::Value();
  lv->Release();
  item->Destroy();
  item->Release();
  return 0;
}
