/*
 * Checks how a resource manager resolves typed names across folder-backed providers: user
 * providers are searched front to back and the system provider comes last. It also covers how a
 * folder provider lists its files and rejects bad folders, and how XML documents load either by
 * "type:name" or by file path. The fixture fills three temporary folders in which xml/a.xml
 * differs in each, so whichever content comes back shows which provider answered.
 */
#include <map>
#include <vector>

#include "helpers.h"

using namespace KUVO;
using k4test::TempDir;

namespace {

// Init takes the folder path cast to WPARAM. A failed Init is reported but the provider is still
// returned, and the caller owns this reference.
IResProvider* FolderProvider(const std::string& path) {
  IResProvider* p = CreateKuvoFactory()->CreateResProvider(RES_FILE);
  EXPECT_TRUE(p->Init((WPARAM)path.c_str(), 0)) << path;
  return p;
}

// The size comes first, then the bytes. A zero size skips the copy and yields an empty string, and
// a failed copy yields a marker that no expected content matches.
std::string Raw(IResProviderMgr* mgr, const char* type, const char* name) {
  unsigned long size = mgr->GetRawBufferSize(type, name);
  std::string buf(size, '\0');
  // &buf[0] is writable because size is non-zero here.
  if (size && !mgr->GetRawBuffer(type, name, &buf[0], size)) return "<failed>";
  return buf;
}

class ResTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = CreateKuvoFactory()->CreateApp(nullptr, nullptr, "KUVOHOST", FALSE);
    ASSERT_NE(app, nullptr);
    first.Write("xml/a.xml", "<first/>");
    first.Write("img/only_first.png", "1");
    second.Write("xml/a.xml", "<second/>");
    second.Write("xml/b.xml", "<b2/>");
    second.Write("layout/sub/deep.xml", "<deep/>");
    system.Write("xml/a.xml", "<system/>");
    system.Write("xml/c.xml", "<root><language name=\"x\"/></root>");
  }
  void TearDown() override { app->Release(); }

  IApplication* app = nullptr;
  TempDir first, second, system;
};

}  // namespace

TEST_F(ResTest, ManagerLooksUpFrontToBackThenSystem) {
  IResProviderMgr* mgr = app->GetResProviderMgr();
  IResProvider* p1 = FolderProvider(first.path());
  IResProvider* p2 = FolderProvider(second.path());
  IResProvider* ps = FolderProvider(system.path());
  // ps becomes the system provider, which the manager searches after every user provider.
  EXPECT_EQ(app->LoadSystemNamedResource(ps), 1u);
  mgr->AddResProvider(p1, nullptr);
  mgr->AddResProvider(p2, nullptr);
  // Providers added with a null second argument go to the back, so p1 stays the head and p2 the
  // tail.
  EXPECT_EQ(mgr->GetHeadResProvider(), p1);
  EXPECT_EQ(mgr->GetTailResProvider(), p2);

  struct Case {
    const char* type;
    const char* name;
    const char* expect;  // nullptr: not found
  } cases[] = {
      {"xml", "a.xml", "<first/>"},                             // both user providers have it: the first wins
      {"xml", "b.xml", "<b2/>"},                                // only the second
      {"xml", "c.xml", "<root><language name=\"x\"/></root>"},  // only the system provider
      {"layout", "sub/deep.xml", "<deep/>"},
      {nullptr, "xml/b.xml", "<b2/>"},  // no type: a path inside the provider
      {"xml", "missing.xml", nullptr},
      {"xml", "../xml/a.xml", nullptr},  // names never leave the folder
      {"xml", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type ? c.type : "(null)") + "/" + (c.name ? c.name : "(null)"));
    EXPECT_EQ(mgr->HasResource(c.type, c.name), c.expect != nullptr);
    if (c.expect)
      EXPECT_EQ(Raw(mgr, c.type, c.name), c.expect);
    else
      EXPECT_EQ(mgr->GetRawBufferSize(c.type, c.name), 0ul);
  }
  // A buffer too small is refused and left alone.
  char small[3] = {'x', 'x', 'x'};
  // 3 bytes cannot hold "<first/>" (8 bytes).
  EXPECT_FALSE(mgr->GetRawBuffer("xml", "a.xml", small, sizeof(small)));
  EXPECT_EQ(small[0], 'x');

  // Removing the first provider uncovers the second's resource.
  mgr->RemoveResProvider(p1);
  EXPECT_EQ(Raw(mgr, "xml", "a.xml"), "<second/>");
  mgr->RemoveAll();
  // RemoveAll drops only the user providers, so the system provider still answers.
  EXPECT_EQ(Raw(mgr, "xml", "a.xml"), "<system/>");
  EXPECT_EQ(mgr->GetHeadResProvider(), nullptr);
  // Each provider gets an AddRef and then a Release, so the returned count is the number of
  // references besides the test's own. p1 and p2 are down to the test's alone (1), and ps is still
  // held by the application as its system provider (2). The second Release drops the test's
  // reference.
  for (IResProvider* p : {p1, p2, ps}) {
    p->AddRef();
    EXPECT_EQ(p->Release(), p == ps ? 2 : 1);  // the manager gave back its references
    p->Release();
  }
}

TEST_F(ResTest, FolderProviderEnumeratesAndRefusesBadInit) {
  IResProvider* p = FolderProvider(second.path());
  std::vector<std::string> files;
  p->EnumFile(
      [](const char* name, void* ctx) -> BOOL {
        static_cast<std::vector<std::string>*>(ctx)->push_back(name);
        return TRUE;
      },
      &files);
  // Paths come relative to the folder, with forward slashes, in sorted order.
  EXPECT_EQ(files, (std::vector<std::string>{"layout/sub/deep.xml", "xml/a.xml", "xml/b.xml"}));
  std::vector<std::pair<std::string, std::string>> res;
  p->EnumResource(
      [](const char* type, const char* name, LPARAM lp) -> BOOL {
        auto* out = reinterpret_cast<std::vector<std::pair<std::string, std::string>>*>(lp);
        out->emplace_back(type, name);
        // Returning FALSE after the second entry ends the enumeration, so "xml/b.xml" never shows
        // up.
        return out->size() < 2;  // stops when asked
      },
      (LPARAM)&res);
  EXPECT_EQ(res, (std::vector<std::pair<std::string, std::string>>{{"layout", "sub/deep.xml"}, {"xml", "a.xml"}}));
  p->Release();

  IResProvider* bad = CreateKuvoFactory()->CreateResProvider(RES_FILE);
  // A null path, a missing folder and a regular file are all refused.
  EXPECT_FALSE(bad->Init(0, 0));
  EXPECT_FALSE(bad->Init((WPARAM) "/nonexistent/kuvo4/folder", 0));
  std::string file = first.path() + "/xml/a.xml";
  EXPECT_FALSE(bad->Init((WPARAM)file.c_str(), 0));  // a file is no folder
  // A provider whose Init failed answers nothing.
  EXPECT_FALSE(bad->HasResource("xml", "a.xml"));
  bad->Release();
}

TEST_F(ResTest, LoadXmlDocmentFromResourcesAndFiles) {
  IResProvider* p = FolderProvider(second.path());
  app->GetResProviderMgr()->AddResProvider(p, nullptr);
  IResProvider* ps = FolderProvider(system.path());
  app->LoadSystemNamedResource(ps);
  // The manager and the application keep their own references, so the loads below still find these
  // providers.
  p->Release();
  ps->Release();

  // "xml:b.xml" names type and name, resolved through the manager; only the second folder has
  // b.xml.
  IXmlDoc* doc = app->LoadXmlDocmentU8("xml:b.xml");
  ASSERT_NE(doc, nullptr);
  SXmlNode root(doc->Root());
  EXPECT_STREQ(root.first_child().Name(), L"b2");
  doc->Release();

  std::string path = first.path() + "/xml/a.xml";
  // A plain path is read from the file system, outside any provider.
  doc = app->LoadXmlDocment(path.c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(SXmlNode(doc->Root()).first_child().Name(), L"first");
  doc->Release();

  first.Write("broken.xml", "<a><b></a>");
  std::string broken = first.path() + "/broken.xml";
  // An unknown resource, an empty id, a missing file and malformed XML each yield null.
  for (const char* id : {"xml:missing.xml", "", "/nonexistent.xml", broken.c_str()})
    EXPECT_EQ(app->LoadXmlDocment(id), nullptr) << id;
  EXPECT_EQ(app->LoadXmlDocmentU8(nullptr), nullptr);
  EXPECT_EQ(app->LoadImageU8("img:none.png"), nullptr);  // no render factory, no image
}
