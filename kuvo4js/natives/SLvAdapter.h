// SLvAdapter and SMcLvAdapter: list and multi-column list adapters whose answers come from script
// callbacks (onGetCount, onGetView, ...), called on cbHandler when it is an object, else on the
// adapter's own script object. A question without a function gets the framework's default; a
// callback that throws is written out once and answers the same as the default, except that a
// throwing onGetViewTypeCount gives 0 view types.
//
// Lifetime: the script object holds one reference and each view showing the adapter another. The
// finalizer gives up the script's side only, so a view still showing the adapter keeps it alive;
// it makes no script calls from then on.
#pragma once

#include <kuvo4/kuvo4.h>

#include <initializer_list>

#include "qjsbind.h"
#include "qjslent.h"
#include "templates/LvAdapterImpl.h"

namespace KUVO {

// The script side that both list adapters share, over their framework base.
template <class Base, class Self>
class TScriptLvAdapter : public Base, public qjsbind::ScriptCallbacks<Self> {
 public:
  using Base::getItemViewType;
  using Base::getView;
  using Base::InitByTemplate;

  int getCount() override { return this->Invoke(onGetCount).Int32(); }
  void getView(int position, IWindow* pItem, IXmlNode* xmlTemplate) override {
    qjsbind::InvokeLent(*this, onGetView, position, pItem, xmlTemplate);
  }
  int getItemViewType(int position) override { return this->Invoke(onGetItemViewType, position).Int32(); }
  int getViewTypeCount() override {
    qjsbind::Reply r = this->Invoke(onGetViewTypeCount);
    return r.called() ? r.Int32() : 1;
  }
  void InitByTemplate(IXmlNode* xmlTemplate) override { qjsbind::InvokeLent(*this, onInitByTemplate, xmlTemplate); }

  qjsbind::Value onGetView;
  qjsbind::Value onGetItemViewType;
  qjsbind::Value onGetViewTypeCount;
  qjsbind::Value onGetCount;
  qjsbind::Value onInitByTemplate;

 protected:
  // `callbacks`: every callback member but cbHandler, these five first.
  TScriptLvAdapter(JSContext* ctx, std::initializer_list<qjsbind::Value*> callbacks)
      : qjsbind::ScriptCallbacks<Self>(ctx, qjsbind::CallbackThis::kHandlerOrSelf, callbacks) {}

 private:
};

class SLvAdapter final : public TScriptLvAdapter<SAdapterBase, SLvAdapter> {
 public:
  explicit SLvAdapter(JSContext* ctx);
  ~SLvAdapter() override;
};

class SMcLvAdapter final : public TScriptLvAdapter<SMcAdapterBase, SMcLvAdapter> {
 public:
  explicit SMcLvAdapter(JSContext* ctx);
  ~SMcLvAdapter() override;

  using SMcAdapterBase::GetColumnName;
  SStringW GetColumnName(int iCol) const override;
  BOOL IsColumnVisible(int iCol) const override;
  BOOL OnSort(int iCol, UINT* pFmts, int nCols) override;
  void SetColumnsWidth(int* pColWid, int nCols) override;

  qjsbind::Value onSortCb;  // the script property "OnSort" (the name is the operation's)
  qjsbind::Value onGetColumnName;
  qjsbind::Value onIsColumnVisible;
  qjsbind::Value onSetColumnWid;
};

}  // namespace KUVO
