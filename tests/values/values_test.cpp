// Runs the fixture scripts of scripts/ through the real script component: SCreateInstance, the
// script factory, CreateScriptModule and executeScriptFile, with the framework log collected.
// Each script imports "kuvo4", checks its cases and throws (failing the run) on any mismatch.
//
// Matrices and framework-made documents cannot be created from script, so the tests add a small
// native module "valtest" that hands such objects to the script as the framework would.
#include <gtest/gtest.h>
#include <nollia4/smatrix.h>
#include <nollia4/sxml.h>

#include <mutex>
#include <string>
#include <vector>

#include "kuvo4js.h"
#include "qjsbind.h"
#include "temp_dir.h"

namespace {

std::mutex g_logLock;
std::vector<std::string> g_log;

void CaptureLog(const char* tag, const char* msg, int, const char*, int, const char*, void*) {
  std::lock_guard<std::mutex> g(g_logLock);
  g_log.push_back(std::string(tag ? tag : "") + ": " + (msg ? msg : ""));
}

std::string LogText() {
  std::lock_guard<std::mutex> g(g_logLock);
  std::string out;
  for (const std::string& line : g_log) out += line + "\n";
  return out;
}

// A document made by "the framework": the script only ever gets non-owning wrappers of it.
int g_docsDestroyed = 0;
class CountedDoc : public KUVO::SXmlDoc {
 public:
  ~CountedDoc() override { g_docsDestroyed++; }
};
CountedDoc* g_keptDoc = nullptr;  // kept alive by the test; its count is checked from C++

KUVO::SMatrix g_matrix[2];

KUVO::SMatrix* Matrix(int which) { return &g_matrix[which & 1]; }
KUVO::IMatrix* MatrixAsInterface() { return &g_matrix[0]; }
// A new document with one reference, as a factory hands it out.
KUVO::IXmlDoc* NewForeignDoc() { return new CountedDoc(); }
KUVO::IXmlDoc* KeptDoc() { return g_keptDoc; }
int DocsDestroyed() { return g_docsDestroyed; }
// Plain structures as native calls and event fields hand them out.
POINT MakePoint(int x, int y) { return POINT{x, y}; }
SIZE MakeSize(int cx, int cy) { return SIZE{cx, cy}; }
RECT MakeRect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
SYSTEMTIME MakeSystemTime() { return SYSTEMTIME{2024, 2, 4, 29, 13, 14, 15, 16}; }

void RegisterTestModule(qjsbind::Context* c) {
  qjsbind::Module* m = c->NewModule("valtest");
  qjsbind::ExportFunc(m, "matrix", &Matrix);
  qjsbind::ExportFunc(m, "matrixAsInterface", &MatrixAsInterface);
  qjsbind::ExportFunc(m, "foreignDoc", &NewForeignDoc, qjsbind::GivesRef());  // the script's reference
  qjsbind::ExportFunc(m, "keptDoc", &KeptDoc);
  qjsbind::ExportFunc(m, "docsDestroyed", &DocsDestroyed);
  qjsbind::ExportFunc(m, "point", &MakePoint);
  qjsbind::ExportFunc(m, "size", &MakeSize);
  qjsbind::ExportFunc(m, "rect", &MakeRect);
  qjsbind::ExportFunc(m, "systemTime", &MakeSystemTime);
}

class Values : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> g(g_logLock);
      g_log.clear();
    }
    KUVO::SLog::setLogCallback(&CaptureLog);
    g_docsDestroyed = 0;
    g_keptDoc = new CountedDoc();
    for (KUVO::SMatrix& m : g_matrix) m.reset();

    IObjRef* obj = nullptr;
    ASSERT_TRUE(SCreateInstance(&obj));
    factory_ = static_cast<KUVO::IScriptFactory*>(obj);
    ASSERT_EQ(factory_->CreateScriptModule(&module_), S_OK);
    ASSERT_NE(module_, nullptr);
    RegisterTestModule(static_cast<qjsbind::Context*>(module_->GetScriptEngine()));
  }

  void TearDown() override {
    if (module_) module_->Release();
    if (factory_) factory_->Release();
    module_ = nullptr;
    factory_ = nullptr;
    KUVO::SLog::setLogCallback(nullptr);
    if (g_keptDoc) g_keptDoc->Release();
    g_keptDoc = nullptr;
  }

  // Runs scripts/<name> and expects it to finish without throwing.
  void RunFixture(const char* name) {
    std::string path = std::string(KUVO_VALUES_SCRIPTS) + "/" + name;
    BOOL ok = module_->executeScriptFile(path.c_str());
    EXPECT_TRUE(ok) << name << " failed; framework log:\n" << LogText();
  }

  void Collect() {
    auto* c = static_cast<qjsbind::Context*>(module_->GetScriptEngine());
    JS_RunGC(JS_GetRuntime(c->context()));
  }

  KUVO::IScriptFactory* factory_ = nullptr;
  KUVO::IScriptModule* module_ = nullptr;
};

TEST_F(Values, RectangleArithmeticTables) { RunFixture("geometry_rect.js"); }

TEST_F(Values, GeometryConstructorsAndFields) { RunFixture("geometry_values.js"); }

TEST_F(Values, StringEditingInBothWidths) { RunFixture("strings.js"); }

TEST_F(Values, XmlBuildWalkSaveAndLoad) {
  testsupport::TempDir dir("kuvo-values");
  setenv("KUVO_VALUES_TMP", dir.path().c_str(), 1);
  RunFixture("xml.js");
  unsetenv("KUVO_VALUES_TMP");
}

TEST_F(Values, XmlValuesKeepTheirDocumentAlive) { RunFixture("xml_lifetime.js"); }

TEST_F(Values, XmlValuesOfRemovedItemsAreEmpty) { RunFixture("xml_stale.js"); }

TEST_F(Values, MatrixTransforms) { RunFixture("matrix.js"); }

TEST_F(Values, NamedConstants) { RunFixture("constants.js"); }

TEST_F(Values, ReferenceCounts) {
  RunFixture("objref.js");
  Collect();
  // Dropped wrappers never touched the count of the document the test keeps.
  EXPECT_EQ(g_keptDoc->AddRef(), 2);
  EXPECT_EQ(g_keptDoc->Release(), 1);
}

TEST_F(Values, WrongThisAndWrongArguments) { RunFixture("wrong_args.js"); }

TEST_F(Values, MethodsLookTheSameBeforeAndAfterFirstUse) { RunFixture("methods_first_use.js"); }

TEST_F(Values, ClassesLookTheSameWhicheverIsReachedFirst) { RunFixture("prototypes_first_use.js"); }

}  // namespace
