// The framework's base templates of list adapters: LvAdatperImpl gives a list-adapter interface
// its observer list and the defaults of every operation; SAdapterBase and SMcAdapterBase are the
// counted bases of list and multi-column list adapters. A native adapter derives one of the two
// and overrides the value forms below the interface (getCount, the panel form of getView, ...).
#pragma once
#include <kuvo4/IAdapter.h>
#include <kuvo4/SItemPanel.h>
#include <kuvo4/kuvo4_nollia.h>

#include "SList.h"

namespace KUVO {

template <class BaseClass>
class LvAdatperImpl : public BaseClass {
 public:
  // ---- the interface (the framework calls these by slot) ----

  // An observer is listed once and holds one reference while listed.
  void registerDataSetObserver(ILvDataSetObserver* observer) override {
    if (!observer || m_obzList.Find(observer)) return;
    if (!m_obzList.AddTail(observer)) return;  // no room: the view goes unobserved
    observer->AddRef();
  }
  void unregisterDataSetObserver(ILvDataSetObserver* observer) override {
    SPOSITION pos = m_obzList.Find(observer);
    if (!pos) return;
    m_obzList.RemoveAt(pos);
    observer->Release();
  }

  void getView(int position, IWindow* pItem, IXmlNode* xmlTemplate) override {
    SXmlNode tmpl(xmlTemplate);
    getView(position, ItemPanelFromWindow(pItem), tmpl);
  }
  int getItemViewType(int position, DWORD dwState) override { return getItemViewType(position); }
  void getViewDesiredSize(tagSIZE* ret, int position, IWindow* pItem, int wid, int hei) override {
    SItemPanel* panel = ItemPanelFromWindow(pItem);
    if (!panel) {
      // No panel to ask.
      if (ret) *ret = tagSIZE{0, 0};
      return;
    }
    getViewDesiredSize(ret, position, panel, wid, hei);
  }
  BOOL isEmpty() override { return this->getCount() < 1; }
  void getItemDesc(int position, IStringW* pDesc) override {
    SStringW desc = getItemDesc(position);
    if (pDesc) pDesc->Copy(&desc);
  }
  void InitByTemplate(IXmlNode* xmlTemplate) override {
    SXmlNode tmpl(xmlTemplate);
    InitByTemplate(tmpl);
  }
  HRESULT QueryInterface(REFGUID id, IObjRef** ppObj) override { return E_NOINTERFACE; }

  // ---- what a native adapter overrides ----

  virtual void getView(int position, SItemPanel* pItem, SXmlNode xmlTemplate) {}
  virtual int getItemViewType(int position) { return 0; }
  virtual SStringW getItemDesc(int position) { return SStringW(); }
  virtual void InitByTemplate(SXmlNode xmlTemplate) {}
  virtual void getViewDesiredSize(tagSIZE* ret, int position, SItemPanel* pItem, int wid, int hei) {
    tagSIZE size{0, 0};
    if (IWindow* wnd = ItemPanelWindow(pItem)) wnd->GetDesiredSize(&size, wid, hei);
    if (ret) *ret = size;
  }

  // ---- what the adapter tells its views ----

  // The observers are told in registration order, through a copy of the list holding a reference
  // on each: a view that an observer call lets go (or that unregisters) is still told safely, and
  // the walk never follows a node freed meanwhile.
  void notifyDataSetChanged() {
    ForEachObserver([](ILvDataSetObserver* o, int) { o->onDataSetChanged(); }, 0);
  }
  void notifyDataSetInvalidated() {
    ForEachObserver([](ILvDataSetObserver* o, int) { o->onDataSetInvalidated(); }, 0);
  }
  void notifyItemDataChanged(int iItem) {
    ForEachObserver([](ILvDataSetObserver* o, int i) { o->onItemDataChanged(i); }, iItem);
  }

  virtual ~LvAdatperImpl() {
    for (SPOSITION pos = m_obzList.GetHeadPosition(); pos;) m_obzList.GetNext(pos)->Release();
    m_obzList.RemoveAll();
  }

 protected:
  SList<ILvDataSetObserver*> m_obzList;

 private:
  template <class F>
  void ForEachObserver(F tell, int iItem) {
    int n = m_obzList.GetCount();
    if (n == 0) return;
    ILvDataSetObserver* fixed[8];
    ILvDataSetObserver** observers = n <= 8 ? fixed : new ILvDataSetObserver*[n];
    int i = 0;
    for (SPOSITION pos = m_obzList.GetHeadPosition(); pos;) {
      observers[i] = m_obzList.GetNext(pos);
      observers[i++]->AddRef();
    }
    this->AddRef();
    for (i = 0; i < n; i++) tell(observers[i], iItem);
    for (i = 0; i < n; i++) observers[i]->Release();
    if (observers != fixed) delete[] observers;
    this->Release();
  }
};

// The counted base of list adapters.
class SAdapterBase : public TObjRefImpl<LvAdatperImpl<ILvAdapter>> {};

// The counted base of multi-column list adapters: the column name comes from a value form.
class SMcAdapterBase : public TObjRefImpl<LvAdatperImpl<IMcAdapter>> {
 public:
  using LvAdatperImpl<IMcAdapter>::InitByTemplate;

  void GetColumnName(int iCol, IStringW* pName) const override {
    SStringW name = GetColumnName(iCol);
    if (pName) pName->Copy(&name);
  }
  void InitByTemplate(SXmlNode xmlTemplate) override {}
  virtual SStringW GetColumnName(int iCol) const { return SStringW(); }
};

}  // namespace KUVO
