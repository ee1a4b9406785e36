// Host windows made from layout resources: the window tree, positions, attributes, texts.
#include <kuvo4/SWindow.h>
#include <kuvo4/SWindowTree.h>

#include <cstring>
#include <functional>

#include "layout_fixture.h"

using namespace KUVO;
using k4test::LayoutAppTest;

namespace {

RECT Rect(IWindow* w) {
  RECT rc{-1, -1, -1, -1};
  w->GetWindowRect(&rc);
  return rc;
}

std::string Str(const RECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

std::string Text(IWindow* w) {
  SStringA s;
  w->GetWindowTextA(&s, FALSE);
  return s.c_str();
}

std::string Attr(IObject* o, const wchar_t* name) {
  SStringW v;
  if (!o->GetAttribute(name, &v)) return "<none>";
  return detail::ToUtf8(v.c_str());
}

}  // namespace

TEST_F(LayoutAppTest, LayoutBuildsTheWindowTreeWithItsAttributes) {
  IHostWnd* host = MakeHost("layout:form");
  RECT rc;
  host->GetWindowRect(&rc);
  EXPECT_EQ(Str(rc), "0,0,400,300");  // the layout's size
  char title[16] = {0};
  host->GetWindowTextA(title, sizeof title);
  EXPECT_STREQ(title, "Form");
  EXPECT_STREQ(static_cast<SHostWnd*>(host)->GetHostAttribute(L"custom"), L"v");

  IWindow* root = host->GetIRoot();
  EXPECT_EQ(Str(Rect(root)), "0,0,400,300");
  EXPECT_EQ(root->GetChildrenCount(), 2u);
  EXPECT_STREQ(root->GetNameA(), "root");

  struct Case {
    int id;
    const char* name;  // nullptr: unnamed
    const wchar_t* cls;
    const char* rect;
    bool visible;
  } cases[] = {
      {100, "btn", L"button", "10,10,110,40", true}, {101, nullptr, L"window", "10,50,390,290", true},
      {102, "chk", L"check", "15,55,60,75", true},   {103, "r1", L"radio", "15,80,60,100", true},
      {104, "r2", L"radio", "65,80,110,100", true},  {105, "fancy", L"fancybox", "10,50,390,290", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    IWindow* w = host->FindIChildByID(c.id);
    ASSERT_NE(w, nullptr);
    if (c.name) {
      EXPECT_EQ(host->FindIChildByNameA(c.name), w);
      EXPECT_STREQ(w->GetNameA(), c.name);
    } else {
      EXPECT_EQ(w->GetName(), nullptr);  // no name is a null name, not ""
      EXPECT_EQ(w->GetNameA(), nullptr);
    }
    EXPECT_STREQ(w->GetObjectClass(), c.cls);
    EXPECT_EQ(Str(Rect(w)), c.rect);
    EXPECT_EQ(w->IsVisible(FALSE) != FALSE, c.visible);
    EXPECT_EQ(w->GetHostHwnd(), host->GetHwnd());
  }
  IWindow* btn = host->FindIChildByNameA("btn");
  EXPECT_EQ(Text(btn), "OK");  // the element's own text
  EXPECT_EQ(Attr(btn, L"on_command"), "onOk");
  EXPECT_EQ(Attr(host->FindIChildByID(105), L"colour"), "red");
  EXPECT_EQ(Attr(btn, L"colour"), "<none>");
  EXPECT_TRUE(host->FindIChildByID(102)->IsChecked());
  EXPECT_FALSE(host->FindIChildByID(103)->IsChecked());
  EXPECT_EQ(host->FindIChildByID(999), nullptr);
  EXPECT_EQ(host->FindIChildByNameA("nobody"), nullptr);
  EXPECT_EQ(host->FindIChildByNameA(nullptr), nullptr);
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, ALayoutThatIsNotThereGivesAnEmptyRoot) {
  for (const char* layout : {"layout:none", "none", "", "layout:"}) {
    SCOPED_TRACE(layout);
    IHostWnd* host = CreateKuvoFactory()->CreateHostWnd(layout);
    ASSERT_NE(host->Create(NULL, 0, 0, 50, 60), nullptr);
    EXPECT_EQ(host->GetIRoot()->GetChildrenCount(), 0u);
    EXPECT_EQ(Str(Rect(host->GetIRoot())), "0,0,50,60");
    host->DestroyWindow();
    host->Release();
  }
  // A bare name is a layout of that name.
  IHostWnd* host = MakeHost("form");
  EXPECT_EQ(host->GetIRoot()->GetChildrenCount(), 2u);
  host->DestroyWindow();
  host->Release();
}

// A layout comes from the first provider that has a file of its name; a folder of that name is
// no layout, an empty file is one with nothing in it.
TEST_F(LayoutAppTest, LayoutsComeFromTheFirstProviderThatHasThem) {
  k4test::TempDir second;
  IResProvider* provider = CreateKuvoFactory()->CreateResProvider(RES_FILE);
  ASSERT_TRUE(provider->Init((WPARAM)second.path().c_str(), 0));
  app->GetResProviderMgr()->AddResProvider(provider, nullptr);
  provider->Release();
  const char kOne[] = "<host><root><button id=\"1\" name=\"from_%s\"/></root></host>";
  auto layoutFrom = [&](const char* where) {
    char xml[128];
    snprintf(xml, sizeof xml, kOne, where);
    return std::string(xml);
  };
  Layout("both", layoutFrom("first"));
  second.Write("layout/both", layoutFrom("second"));
  second.Write("layout/second_only", layoutFrom("second"));
  dir.Write("layout/shadow/inside", "not a layout");  // a folder named as the layout
  second.Write("layout/shadow", layoutFrom("second"));
  Layout("empty", "");
  second.Write("layout/empty", layoutFrom("second"));

  struct Case {
    const char* layout;
    const char* child;  // the name of the root's only child; nullptr: none
  } cases[] = {
      {"layout:both", "from_first"}, {"layout:second_only", "from_second"}, {"layout:shadow", "from_second"},
      {"layout:empty", nullptr},     {"layout:shadow/inside", nullptr},  // found, but not XML
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    IHostWnd* host = MakeHost(c.layout);
    IWindow* root = host->GetIRoot();
    ASSERT_EQ(root->GetChildrenCount(), c.child ? 1u : 0u);
    if (c.child) EXPECT_STREQ(root->GetIChild(0)->GetNameA(), c.child);
    host->DestroyWindow();
    host->Release();
  }
}

TEST_F(LayoutAppTest, EdgeAnchoredWindowsFollowTheirParent) {
  IHostWnd* host = MakeHost("layout:form");
  ASSERT_TRUE(host->MoveWindow(0, 0, 500, 400));
  EXPECT_EQ(Str(Rect(host->GetIRoot())), "0,0,500,400");
  EXPECT_EQ(Str(Rect(host->FindIChildByID(101))), "10,50,490,390");
  EXPECT_EQ(Str(Rect(host->FindIChildByID(105))), "10,50,490,390");
  EXPECT_EQ(Str(Rect(host->FindIChildByID(102))), "15,55,60,75");
  // A window moved by hand keeps its place.
  RECT fixed{1, 2, 3, 4};
  host->FindIChildByID(102)->Move(&fixed);
  host->MoveWindow(0, 0, 300, 200);
  EXPECT_EQ(Str(Rect(host->FindIChildByID(102))), "1,2,3,4");
  EXPECT_EQ(Str(Rect(host->FindIChildByID(101))), "10,50,290,190");
  host->DestroyWindow();
  host->Release();
}

// Windows placed while their layout loads stay where their positions put them as the host is sized,
// and follow whatever changed them since: a rectangle set in the tree directly, a position from the
// edges given later, the root moved by hand, children added after the layout.
TEST_F(LayoutAppTest, WindowsPlacedWhileLoadingFollowWhatChangedThemAsTheHostIsSized) {
  Layout("placed",
         "<host width=\"400\" height=\"300\"><root><button id=\"1\" pos=\"10,10,50,30\"/>"
         "<button id=\"2\" pos=\"60,10,100,30\"/><window id=\"3\"/><button id=\"4\" pos=\"5,40,45,60\"/>"
         "</root></host>");
  IHostWnd* host = MakeHost("layout:placed");
  IWindow* root = host->GetIRoot();
  auto rects = [&] {
    std::string all;
    for (int id : {1, 2, 3, 4, 5})
      if (IWindow* w = host->FindIChildByID(id)) all += std::to_string(id) + ":" + Str(Rect(w)) + " ";
    return all;
  };
  EXPECT_EQ(rects(), "1:10,10,50,30 2:60,10,100,30 3:0,0,0,0 4:5,40,45,60 ");
  ASSERT_TRUE(host->MoveWindow(0, 0, 500, 400));
  EXPECT_EQ(rects(), "1:10,10,50,30 2:60,10,100,30 3:0,0,0,0 4:5,40,45,60 ");
  // A rectangle set in the tree, not by the window: the window's position puts it back.
  ASSERT_TRUE(SWindowTree::ForThread().SetRect(host->FindIChildByID(1)->GetSwnd(), RECT{1, 1, 2, 2}));
  ASSERT_TRUE(host->MoveWindow(0, 0, 450, 350));
  EXPECT_EQ(rects(), "1:10,10,50,30 2:60,10,100,30 3:0,0,0,0 4:5,40,45,60 ");
  // A position from the right and bottom edges, given after the layout.
  host->FindIChildByID(2)->SetAttributeW(L"pos", L"60,10,-10,-20", FALSE);
  EXPECT_EQ(rects(), "1:10,10,50,30 2:60,10,440,330 3:0,0,0,0 4:5,40,45,60 ");
  ASSERT_TRUE(host->MoveWindow(0, 0, 300, 200));
  EXPECT_EQ(rects(), "1:10,10,50,30 2:60,10,290,180 3:0,0,0,0 4:5,40,45,60 ");
  // The root moved by hand, its left and top edges too.
  RECT moved{5, 5, 305, 205};
  root->Move(&moved);
  EXPECT_EQ(rects(), "1:15,15,55,35 2:65,15,295,185 3:0,0,0,0 4:10,45,50,65 ");
  // A child added after the layout, then the host sized (the root back at the host's corner).
  ASSERT_TRUE(root->CreateChildrenFromXml(L"<button id=\"5\" pos=\"1,2,3,4\"/>"));
  EXPECT_EQ(rects(), "1:15,15,55,35 2:65,15,295,185 3:0,0,0,0 4:10,45,50,65 5:6,7,8,9 ");
  ASSERT_TRUE(host->MoveWindow(0, 0, 200, 100));
  EXPECT_EQ(rects(), "1:10,10,50,30 2:60,10,190,80 3:0,0,0,0 4:5,40,45,60 5:1,2,3,4 ");
  ASSERT_TRUE(host->MoveWindow(0, 0, 250, 150));
  EXPECT_EQ(rects(), "1:10,10,50,30 2:60,10,240,130 3:0,0,0,0 4:5,40,45,60 5:1,2,3,4 ");
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, PositionsParseOrAreRefused) {
  IHostWnd* host = MakeHost("layout:form");
  IWindow* panel = host->FindIChildByID(101);  // 10,50,390,290
  struct Case {
    const char* pos;
    const char* rect;  // nullptr: refused, the window keeps its place
  } cases[] = {
      {"0,0,10,20", "10,50,20,70"},
      {"1, 2 , 3,4", "11,52,13,54"},
      {"5,5,-5,-5", "15,55,385,285"},
      {"-5,-5,-0,-0", "5,45,390,290"},
      {"1,2,3", nullptr},
      {"a,b,c,d", nullptr},
      {"", nullptr},
      {"1,2,3,4,5", nullptr},
      {"1,2,3,4,", nullptr},
      {",1,2,3", nullptr},
      {"-,1,2,3", nullptr},
      {" 1,2,3,4 ", "11,52,13,54"},
      {"0001,2,3,0000000004", "11,52,13,54"},
      {"9999,-9999,-0,-9999", "10009,-9949,390,-9709"},
      {"12345,2,3,4", "12355,52,13,54"},
      {"1000,2000,-3000,-4000", "1010,2050,-2610,-3710"},
      {"1,2,3,-", nullptr},
      {"1,2,3,4-", nullptr},
      {"1,-2-,3,4", nullptr},
      {"1,,2,3", nullptr},
      {"--1,2,3,4", nullptr},
      {"1,2,3,4\xc4\xac", nullptr},
      {"1,2\xc4\xac,3,4", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    IWindow* w = host->FindIChildByID(102);
    RECT before = Rect(w);
    w->SetAttributeA("pos", c.pos, FALSE);
    EXPECT_EQ(Str(Rect(w)), c.rect ? c.rect : Str(before));
  }
  (void)panel;
  host->DestroyWindow();
  host->Release();
}

// A layout hands short positions to its windows as they are in the document: they read as the
// same text set afterwards does, the long fields and odd forms among them.
TEST_F(LayoutAppTest, PositionsFromALayoutReadAsSetAfterwards) {
  IHostWnd* host = MakeHost("layout:form");
  IWindow* panel = host->FindIChildByID(101);
  const char* const positions[] = {
      "0,0,10,20",       "5,5,-5,-5",        "-5,-5,-0,-0",     "1,2,3",           "a,b,c,d",
      "",                "1,2,3,4,5",        "1,2,3,4,",        ",1,2,3",          "-,1,2,3",
      " 1,2,3,4",        "1,2,3,4 ",         "1, 2,3,4",        "0001,2,3,0000004", "12345,2,3,4",
      "1,2,3,-",         "1,2,3,4-",         "1,-2-,3,4",       "1,,2,3",          "--1,2,3,4",
      "1-,2,3,4",        "1,2,3,4\xc4\xac",  "123456789,1,1,1", "1,1,1,123456789", "1,2,3,-12345678",
      "12345678,1,-1,1", "-1234567,-12,1,1", "99999999,0,-0,9", "1234567,1234,1,1", "1,2,3,4\t",
  };
  int id = 1000;
  for (const char* pos : positions) {
    SCOPED_TRACE(pos);
    const std::string name = "pos" + std::to_string(id);
    Layout(name, "<host><root><window id=\"" + std::to_string(id) + "\" pos=\"" + pos + "\"/><window id=\"" +
                     std::to_string(id + 1) + "\"/></root></host>");
    ASSERT_TRUE(panel->CreateChildrenFromResId(("layout:" + name).c_str()));
    IWindow* fromLayout = host->FindIChildByID(id);
    IWindow* setAfter = host->FindIChildByID(id + 1);
    ASSERT_NE(fromLayout, nullptr);
    ASSERT_NE(setAfter, nullptr);
    setAfter->SetAttributeA("pos", pos, FALSE);
    EXPECT_EQ(Str(Rect(fromLayout)), Str(Rect(setAfter)));
    id += 2;
  }
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, ChildrenFromXmlTextAndFromAnotherLayout) {
  Layout("extra", "<host><root><text id=\"7\" pos=\"0,0,5,5\">hi</text></root></host>");
  IHostWnd* host = MakeHost("layout:none");
  IWindow* root = host->GetIRoot();
  EXPECT_TRUE(root->CreateChildrenFromXml(L"<button id=\"1\" name=\"a\"/><check id=\"2\"><img id=\"3\"/></check>"));
  EXPECT_EQ(root->GetChildrenCount(), 2u);
  EXPECT_STREQ(host->FindIChildByID(3)->GetObjectClass(), L"img");
  EXPECT_EQ(host->FindIChildByID(3)->GetIParent(), host->FindIChildByID(2));
  EXPECT_TRUE(root->CreateChildrenFromXml(L"<root><window id=\"4\"/></root>"));
  EXPECT_NE(host->FindIChildByID(4), nullptr);
  EXPECT_FALSE(root->CreateChildrenFromXml(L"<unclosed"));
  EXPECT_FALSE(root->CreateChildrenFromXml(nullptr));
  EXPECT_TRUE(host->FindIChildByID(1)->CreateChildrenFromResId("layout:extra"));
  EXPECT_EQ(Text(host->FindIChildByID(7)), "hi");
  EXPECT_EQ(host->FindIChildByID(7)->GetIParent(), host->FindIChildByID(1));
  EXPECT_FALSE(root->CreateChildrenFromResId("layout:missing"));
  EXPECT_EQ(root->GetChildrenCount(), 3u);
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, DestroyingTheWindowEndsItsTreeAndANewWindowLoadsItAgain) {
  IHostWnd* host = MakeHost("layout:form");
  IWindow* btn = host->FindIChildByID(100);
  btn->AddRef();  // outlives the tree, as a zombie
  UINT swnd = btn->GetSwnd();
  EXPECT_EQ(SWindowMgr::GetWindow(swnd), btn);
  ASSERT_TRUE(host->DestroyWindow());
  EXPECT_EQ(host->GetIRoot()->GetChildrenCount(), 0u);
  EXPECT_EQ(SWindowMgr::GetWindow(swnd), nullptr);
  EXPECT_EQ(btn->GetIParent(), nullptr);
  EXPECT_EQ(btn->Release(), 0);
  // The same host makes its window again, with a fresh tree.
  ASSERT_NE(host->Create(NULL, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(host->GetIRoot()->GetChildrenCount(), 2u);
  EXPECT_NE(host->FindIChildByID(100), nullptr);
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, RemovedWindowsStayHeldUntilInsertedAgainOrTheirHostEnds) {
  IHostWnd* host = MakeHost("layout:form");
  IWindow* panel = host->FindIChildByID(101);
  IWindow* chk = host->FindIChildByID(102);
  UINT swnd = chk->GetSwnd();
  EXPECT_TRUE(panel->RemoveIChild(chk));
  EXPECT_FALSE(panel->RemoveIChild(chk));  // not its child any more
  EXPECT_EQ(chk->GetIParent(), nullptr);
  EXPECT_EQ(host->FindIChildByID(102), nullptr);
  EXPECT_EQ(SWindowMgr::GetWindow(swnd), chk);  // still there
  EXPECT_EQ(panel->GetChildrenCount(), 3u);
  // Inserted elsewhere, it is placed against its new parent.
  host->GetIRoot()->InsertIChild(chk, nullptr);
  EXPECT_EQ(chk->GetIParent(), host->GetIRoot());
  EXPECT_EQ(host->GetIRoot()->GetIChild(2), chk);  // on top
  EXPECT_EQ(Str(Rect(chk)), "5,5,50,25");
  EXPECT_TRUE(chk->IsDescendant(host->GetIRoot()));
  EXPECT_FALSE(host->GetIRoot()->IsDescendant(chk));
  chk->InsertIChild(host->GetIRoot());  // a parent into its child: refused
  EXPECT_EQ(host->GetIRoot()->GetIParent(), nullptr);
  // Detached again and left so: it ends with its host's window.
  host->GetIRoot()->RemoveIChild(chk);
  host->DestroyWindow();
  EXPECT_EQ(SWindowMgr::GetWindow(swnd), nullptr);
  host->Release();
}

// Attribute values and names of every length (kept in place or on the heap), many attributes on one
// window, texts from the element, non-ASCII texts, and values set again after loading.
TEST_F(LayoutAppTest, AttributesAndTextsOfEveryLengthReadBack) {
  const std::string longValue(200, 'v');
  Layout("attrs",
         "<host><root><window id=\"1\" name=\"a-rather-long-window-name\" pos=\"1000,2000,-3000,-4000\" a=\"\" "
         "b=\"x\" c=\"fifteen-chars--\" d=\"sixteen-chars---\" e=\"" +
             longValue +
             "\" f=\"1\" g=\"2\" h=\"3\" i=\"4\" very-long-attribute-name=\"\xc3\xa9t\xc3\xa9\">"
             "caf\xc3\xa9<text id=\"2\" name=\"t\" text=\"attr wins\">element</text><button id=\"3\"/>"
             "</window></root></host>");
  IHostWnd* host = MakeHost("layout:attrs");
  IWindow* w = host->FindIChildByID(1);
  ASSERT_NE(w, nullptr);
  struct Case {
    const wchar_t* name;
    std::string value;
  } cases[] = {
      {L"id", "1"},
      {L"name", "a-rather-long-window-name"},
      {L"pos", "1000,2000,-3000,-4000"},
      {L"a", ""},
      {L"b", "x"},
      {L"c", "fifteen-chars--"},
      {L"d", "sixteen-chars---"},
      {L"e", longValue},
      {L"f", "1"},
      {L"i", "4"},
      {L"very-long-attribute-name", "\xc3\xa9t\xc3\xa9"},
      {L"missing", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Attr(w, c.name), c.value) << detail::ToUtf8(c.name);
  EXPECT_STREQ(w->GetNameA(), "a-rather-long-window-name");
  EXPECT_EQ(Text(w), "caf\xc3\xa9");  // the element's own text
  EXPECT_EQ(Text(host->FindIChildByID(2)), "attr wins");
  EXPECT_EQ(Text(host->FindIChildByID(3)), "");
  EXPECT_EQ(host->FindIChildByName(L"a-rather-long-window-name"), w);

  // Set again: short to long and back, a new one after many, the name through its attribute.
  EXPECT_TRUE(w->SetAttributeW(L"b", std::wstring(40, L'y').c_str(), FALSE));
  EXPECT_EQ(Attr(w, L"b"), std::string(40, 'y'));
  EXPECT_TRUE(w->SetAttributeW(L"e", L"short", FALSE));
  EXPECT_EQ(Attr(w, L"e"), "short");
  EXPECT_TRUE(w->SetAttributeW(L"z", L"last", FALSE));
  EXPECT_EQ(Attr(w, L"z"), "last");
  EXPECT_EQ(Attr(w, L"c"), "fifteen-chars--");
  EXPECT_TRUE(w->SetAttributeW(L"name", L"n", FALSE));
  EXPECT_STREQ(w->GetNameA(), "n");
  EXPECT_STREQ(w->GetName(), L"n");
  w->SetName(nullptr);
  EXPECT_EQ(w->GetNameA(), nullptr);
  host->DestroyWindow();
  host->Release();
}

// Siblings of the same tag, of tags the walk keeps and of longer ones that share a place in turn,
// of known classes and unknown names, each make the class their own tag names, at every depth.
TEST_F(LayoutAppTest, EachSiblingMakesTheClassOfItsOwnTag) {
  const wchar_t* tags[] = {L"button",   L"button",   L"check",    L"scrollview", L"treectrl", L"treectrl",
                           L"button",   L"fancy",    L"fancy",    L"fancybox",   L"radio",    L"averylongname",
                           L"listbox",  L"button",   L"div",      L"scrollview", L"check",    L"fancybox"};
  std::string xml = "<host><root>";
  int id = 1;
  for (const wchar_t* tag : tags) {
    const std::string t = detail::ToUtf8(tag);
    xml += "<" + t + " id=\"" + std::to_string(id++) + "\"/>";
  }
  // The same tags again one level down, after a first child of another tag.
  xml += "<div id=\"100\"><check id=\"101\"/>";
  for (const wchar_t* tag : tags) {
    const std::string t = detail::ToUtf8(tag);
    xml += "<" + t + " id=\"" + std::to_string(100 + id++) + "\"/>";
  }
  xml += "</div></root></host>";
  Layout("tags", xml);
  IHostWnd* host = MakeHost("layout:tags");
  const size_t count = sizeof tags / sizeof tags[0];
  for (size_t i = 0; i < count; i++) {
    SCOPED_TRACE(i);
    IWindow* top = host->FindIChildByID((int)i + 1);
    IWindow* below = host->FindIChildByID((int)(100 + count + 1 + i));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_STREQ(top->GetObjectClass(), tags[i]);
    EXPECT_STREQ(below->GetObjectClass(), tags[i]);
    EXPECT_EQ(below->GetIParent(), host->FindIChildByID(100));
  }
  EXPECT_STREQ(host->FindIChildByID(101)->GetObjectClass(), L"check");
  EXPECT_EQ(host->GetIRoot()->GetChildrenCount(), count + 1);
  EXPECT_EQ(host->FindIChildByID(100)->GetChildrenCount(), count + 1);
  host->DestroyWindow();
  host->Release();
}

// An element may repeat an attribute: the later value wins, in the place of the first, for the
// names a window acts on and for any other; names close to the acted-on ones are only kept.
TEST_F(LayoutAppTest, RepeatedAndLookAlikeAttributesOfALayout) {
  Layout("repeat",
         "<host><root><window id=\"1\" name=\"first\" pos=\"1,2,3,4\" x=\"a\" text=\"one\" id=\"2\" x=\"bb\" "
         "name=\"second\" pos=\"10,20,30,40\" text=\"two\" ix=\"7\" po=\"1\" pot=\"2\" texts=\"3\" Name=\"4\" "
         "visiblE=\"0\" checkeD=\"1\"/></root></host>");
  IHostWnd* host = MakeHost("layout:repeat");
  IWindow* w = host->FindIChildByID(2);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(host->FindIChildByID(1), nullptr);
  EXPECT_EQ(host->FindIChildByName(L"first"), nullptr);
  EXPECT_EQ(host->FindIChildByName(L"second"), w);
  EXPECT_EQ(Str(Rect(w)), "10,20,30,40");
  EXPECT_EQ(Text(w), "two");
  EXPECT_TRUE(w->IsVisible(FALSE));
  EXPECT_FALSE(w->IsChecked());
  struct Case {
    const wchar_t* name;
    const char* value;
  } cases[] = {{L"id", "2"},      {L"name", "second"}, {L"pos", "10,20,30,40"}, {L"x", "bb"},    {L"text", "two"},
               {L"ix", "7"},      {L"po", "1"},        {L"pot", "2"},           {L"texts", "3"}, {L"Name", "4"},
               {L"visiblE", "0"}, {L"checkeD", "1"}};
  for (const Case& c : cases) EXPECT_EQ(Attr(w, c.name), c.value) << detail::ToUtf8(c.name);
  // Each name once, in the order of its first setting.
  std::vector<std::string> names;
  for (const SObjectAttr& a : static_cast<SWindow*>(w)->Attributes()) names.push_back(detail::ToUtf8(a.name.c_str()));
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "pos", "x", "text", "ix", "po", "pot", "texts", "Name",
                                             "visiblE", "checkeD"}));
  host->DestroyWindow();
  host->Release();
}

namespace {
// An attribute handler that sets many more attributes when the text is set: the attributes'
// block moves while the window takes the text.
int GrowOnText(IObject* obj, const IStringW* name, const IStringW*, BOOL) {
  if (wcscmp(name->c_str(), L"text") != 0) return 0;
  obj->SetAttrHandler(nullptr);
  for (int i = 0; i < 40; i++)
    obj->SetAttributeW((L"grow" + std::to_wstring(i)).c_str(), std::wstring(30, L'g').c_str(), FALSE);
  return 1;
}
}  // namespace

// A window's name and text given by its attributes read back the same whatever is set after them:
// other attributes (the block grows and moves), the text or name set directly, the attribute set
// again shorter, equal or longer, and a handler that adds attributes while the text is taken.
TEST_F(LayoutAppTest, NamesAndTextsFromAttributesFollowLaterSettings) {
  Layout("follow",
         "<host><root><window id=\"1\" name=\"nm\" text=\"tx\"/><edit id=\"2\" name=\"ed\" text=\"e1\"/>"
         "</root></host>");
  IHostWnd* host = MakeHost("layout:follow");
  IWindow* w = host->FindIChildByID(1);
  IWindow* edit = host->FindIChildByID(2);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(edit, nullptr);
  for (int i = 0; i < 30; i++)
    EXPECT_TRUE(w->SetAttributeW((L"a" + std::to_wstring(i)).c_str(), std::wstring(20, L'v').c_str(), FALSE));
  EXPECT_STREQ(w->GetName(), L"nm");
  EXPECT_EQ(Text(w), "tx");
  EXPECT_EQ(host->FindIChildByName(L"nm"), w);

  // Each step, then the window's text and name, the kept attributes, and the look-up by name.
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* text;
    const char* name;
    const char* textAttr;
    const char* nameAttr;
  } steps[] = {
      {"text set directly", [&] { w->SetWindowTextA("own"); }, "own", "nm", "tx", "nm"},
      {"text attribute of the same length", [&] { w->SetAttributeW(L"text", L"t2", FALSE); }, "t2", "nm", "t2", "nm"},
      {"text set directly again", [&] { w->SetWindowText(L"mine"); }, "mine", "nm", "t2", "nm"},
      {"shorter text attribute", [&] { w->SetAttributeW(L"text", L"t", FALSE); }, "t", "nm", "t", "nm"},
      {"longer text attribute", [&] { w->SetAttributeW(L"text", L"a longer text than any", FALSE); },
       "a longer text than any", "nm", "a longer text than any", "nm"},
      {"name set directly", [&] { w->SetName(L"own"); }, "a longer text than any", "own", "a longer text than any",
       "nm"},
      {"name attribute", [&] { w->SetAttributeW(L"name", L"nm2", FALSE); }, "a longer text than any", "nm2",
       "a longer text than any", "nm2"},
      {"name set to itself", [&] { w->SetName(w->GetName()); }, "a longer text than any", "nm2",
       "a longer text than any", "nm2"},
      {"text attribute while a handler adds attributes",
       [&] {
         w->SetAttrHandler(GrowOnText);
         w->SetAttributeW(L"text", L"handled", FALSE);
       },
       "handled", "nm2", "handled", "nm2"},
      {"text attribute after the handler", [&] { w->SetAttributeW(L"text", L"x", FALSE); }, "x", "nm2", "x", "nm2"},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(Text(w), s.text) << s.what;
    EXPECT_STREQ(w->GetNameA(), s.name) << s.what;
    EXPECT_EQ(Attr(w, L"text"), s.textAttr) << s.what;
    EXPECT_EQ(Attr(w, L"name"), s.nameAttr) << s.what;
    EXPECT_EQ(host->FindIChildByNameA(s.name), w) << s.what;
    if (strcmp(s.name, s.nameAttr) != 0) EXPECT_EQ(host->FindIChildByNameA(s.nameAttr), nullptr) << s.what;
  }
  EXPECT_EQ(Attr(w, L"grow39"), std::string(30, 'g'));

  // An edit control keeps a text of its own, set again by its attribute.
  EXPECT_EQ(Text(edit), "e1");
  EXPECT_TRUE(edit->SetAttributeW(L"text", L"e2", FALSE));
  EXPECT_EQ(Text(edit), "e2");
  edit->SetWindowTextA("typed");
  EXPECT_EQ(Text(edit), "typed");
  EXPECT_EQ(Attr(edit, L"text"), "e2");
  host->DestroyWindow();
  host->Release();
}

// Values of every short length (and just past), non-ASCII and empty ones, read back alike from a
// plain window, a control that acts on attributes of its own (its SetAttribute sees each) and a
// window whose attributes fill its own room; names the window acts on beside ones it only keeps.
TEST_F(LayoutAppTest, ShortValuesReadBackAlikeWhateverTheWindowsClass) {
  auto value = [](size_t size) {
    std::string v;
    for (size_t i = 0; i < size; i++) v += (char)('a' + i % 26);
    return v;
  };
  std::string xml = "<host><root>";
  const char* classes[] = {"window", "edit", "button"};
  int id = 1;
  for (const char* cls : classes)
    for (size_t size = 0; size <= 17; size++, id++) {
      const std::string v = value(size);
      xml += std::string("<") + cls + " id=\"" + std::to_string(id) + "\" name=\"" + cls[0] + v + "\" x=\"" + v +
             "\" text=\"" + v + "\" tip=\"" + v + "\" pos=\"1,2,3," + std::to_string(size) + "\" wide=\"\xc3\xa9" +
             v + "\"";
      // The last windows of each class carry more than their own room holds.
      if (size >= 15)
        for (int more = 0; more < 12; more++) xml += " more" + std::to_string(more) + "=\"" + value(size) + "\"";
      xml += "/>";
    }
  xml += "</root></host>";
  Layout("lengths", xml);
  IHostWnd* host = MakeHost("layout:lengths");
  id = 1;
  for (const char* cls : classes)
    for (size_t size = 0; size <= 17; size++, id++) {
      SCOPED_TRACE(std::string(cls) + " " + std::to_string(size));
      const std::string v = value(size);
      IWindow* w = host->FindIChildByID(id);
      ASSERT_NE(w, nullptr);
      EXPECT_STREQ(detail::ToUtf8(w->GetObjectClass()).c_str(), cls);
      EXPECT_EQ(w->GetID(), id);
      EXPECT_EQ(Attr(w, L"id"), std::to_string(id));
      const std::string name = cls[0] + v;  // one per class
      EXPECT_STREQ(w->GetNameA(), name.c_str());
      EXPECT_EQ(host->FindIChildByNameA(name.c_str()), w);
      EXPECT_EQ(Attr(w, L"x"), v);
      EXPECT_EQ(Attr(w, L"text"), v);
      EXPECT_EQ(Text(w), v);
      EXPECT_EQ(Attr(w, L"tip"), v);
      EXPECT_EQ(Attr(w, L"wide"), "\xc3\xa9" + v);
      EXPECT_EQ(Attr(w, L"pos"), "1,2,3," + std::to_string(size));
      EXPECT_EQ(Str(Rect(w)), "1,2,3," + std::to_string(size));
      std::vector<std::string> names;
      for (const SObjectAttr& a : static_cast<SWindow*>(w)->Attributes())
        names.push_back(detail::ToUtf8(a.name.c_str()));
      std::vector<std::string> expected{"id", "name", "x", "text", "tip", "pos", "wide"};
      if (size >= 15) {
        for (int more = 0; more < 12; more++) expected.push_back("more" + std::to_string(more));
        EXPECT_EQ(Attr(w, L"more11"), v);
      }
      EXPECT_EQ(names, expected);
    }
  host->DestroyWindow();
  host->Release();
}

namespace {
// Window classes of a caller's own: one that sees its texts, one that sees its attributes, a
// parent whose client rectangle is narrower than the window.
class TextSeeingWindow : public SWindow {
 public:
  void SetWindowText(const wchar_t* text) override {
    seen.push_back(text ? text : L"<null>");
    SWindow::SetWindowText(text);
  }
  std::vector<std::wstring> seen;
};
class AttrSeeingWindow : public SWindow {
 public:
  int SetAttribute(const wchar_t* name, size_t nameSize, const wchar_t* value, size_t valueSize,
                   BOOL loading) override {
    seen.push_back(std::wstring(name, nameSize) + L"=" + std::wstring(value, valueSize));
    return SWindow::SetAttribute(name, nameSize, value, valueSize, loading);
  }
  std::vector<std::wstring> seen;
};
class NarrowParent : public SWindow {
 public:
  void GetClientRect(tagRECT* rc) const override {
    SWindow::GetClientRect(rc);
    rc->left += 100;
    rc->top += 100;
  }
};
std::vector<std::wstring> g_handled;
int RecordAttribute(IObject*, const IStringW* name, const IStringW* value, BOOL loading) {
  g_handled.push_back(std::wstring(name->c_str()) + L"=" + value->c_str() + (loading ? L"" : L" (not loading)"));
  return 0;
}
}  // namespace

// A layout element read into windows whose classes override what loading it calls: each override
// sees what it would see from any other caller, and so does an attribute handler.
TEST_F(LayoutAppTest, LayoutAttributesReachWhatAWindowsClassOverrides) {
  SXmlDoc doc;
  ASSERT_TRUE(doc.LoadString(
      L"<w id=\"5\" name=\"nm\" pos=\"1,2,30,-40\" text=\"hello\" x=\"y\" alpha=\"7\" long=\"a value past a block\"/>"));
  const std::vector<std::wstring> attributes = {L"id=5",   L"name=nm", L"pos=1,2,30,-40",
                                                 L"text=hello", L"x=y", L"alpha=7", L"long=a value past a block"};
  SWindow* plainParent = new SWindow(nullptr);
  SWindow* narrowParent = new NarrowParent;
  plainParent->Move2(10, 20, 200, 300);
  narrowParent->Move2(10, 20, 200, 300);
  std::vector<SWindow*> made;
  auto load = [&](SWindow* parent, SWindow* w) {
    made.push_back(w);
    parent->InsertIChild(w);
    SXmlScopedNode node(doc.Root()->FirstChild());
    EXPECT_TRUE(w->InitFromXml(&node));
    return w;
  };
  auto check = [&](SWindow* w, const char* rect) {
    EXPECT_EQ(w->GetID(), 5);
    EXPECT_STREQ(w->GetNameA(), "nm");
    EXPECT_EQ(Text(w), "hello");
    EXPECT_EQ(Str(Rect(w)), rect);
    EXPECT_EQ(w->GetAlpha(), 7);
    std::vector<std::wstring> kept;
    for (const SObjectAttr& a : w->Attributes())
      kept.push_back(std::wstring(a.name.c_str()) + L"=" + a.value.c_str());
    EXPECT_EQ(kept, attributes);
  };
  {
    SCOPED_TRACE("plain");
    check(load(plainParent, new SWindow(nullptr)), "11,22,40,280");
  }
  {
    SCOPED_TRACE("narrower parent");
    check(load(narrowParent, new SWindow(nullptr)), "111,122,140,280");
  }
  {
    SCOPED_TRACE("own text");
    auto* w = static_cast<TextSeeingWindow*>(load(plainParent, new TextSeeingWindow));
    check(w, "11,22,40,280");
    EXPECT_EQ(w->seen, std::vector<std::wstring>{L"hello"});
  }
  {
    SCOPED_TRACE("own attributes");
    auto* w = static_cast<AttrSeeingWindow*>(load(plainParent, new AttrSeeingWindow));
    check(w, "11,22,40,280");
    EXPECT_EQ(w->seen, attributes);
  }
  {
    SCOPED_TRACE("attribute handler");
    SWindow* w = new SWindow(nullptr);
    w->SetAttrHandler(RecordAttribute);
    g_handled.clear();
    check(load(plainParent, w), "11,22,40,280");
    EXPECT_EQ(g_handled, attributes);
  }
  plainParent->Destroy();
  narrowParent->Destroy();
  for (SWindow* w : made) w->Release();
  plainParent->Release();
  narrowParent->Release();
}

// An id read from a layout is the number SetAttribute reads from the same text, whatever its form.
TEST_F(LayoutAppTest, LayoutIdsReadAsTheirAttributeSetLater) {
  const char* ids[] = {"",         "0",          "7",           "42",         "0005",         "12345678",
                       "99999999", "123456789",  "2147483647",  "4294967296", "-5",           "+5",
                       " 5",       "5 ",         "5x",          "x5",         "1234567a",     "12345678a",
                       "1,2",      "00000000",   "\xc3\xa9" "1", "1\xc3\xa9",  "999999999999", "-2147483649"};
  std::string xml = "<host><root>";
  for (const char* id : ids) xml += std::string("<window name=\"w\" id=\"") + id + "\"/>";
  xml += "</root></host>";
  Layout("ids", xml);
  IHostWnd* host = MakeHost("layout:ids");
  IWindow* root = host->GetIRoot();
  ASSERT_EQ(root->GetChildrenCount(), sizeof ids / sizeof ids[0]);
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; i++) {
    SCOPED_TRACE(ids[i]);
    IWindow* w = root->GetIChild((int)i);
    const int loaded = w->GetID();
    EXPECT_EQ(Attr(w, L"id"), ids[i]);
    w->SetID(-12345);
    w->SetAttributeA("id", ids[i], FALSE);
    EXPECT_EQ(w->GetID(), loaded);
  }
  EXPECT_EQ(root->GetIChild(3)->GetID(), 42);
  EXPECT_EQ(root->GetIChild(5)->GetID(), 12345678);
  host->DestroyWindow();
  host->Release();
}
