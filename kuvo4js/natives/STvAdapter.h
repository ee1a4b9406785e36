// STvAdapter: the tree adapter that scripts fill. The items live in the native store
// (STreeAdapterBase); the view questions (an item's view, view types, the width policy, the item
// template) are answered by script callbacks, each with a fixed answer while no function is set.
//
// Lifetime: the script object holds one reference and every view showing the adapter another. The
// finalizer gives up the script's side only, so a view still showing the adapter keeps a live one
// that answers every view question with its default and makes no script calls.
#pragma once

#include <kuvo4/kuvo4.h>

#include "qjsbind.h"
#include "templates/STreeAdapterBase.h"

class STvAdapter final : public KUVO::STreeAdapterBase<int>, public qjsbind::ScriptCallbacks<STvAdapter> {
 public:
  explicit STvAdapter(JSContext* ctx);

  void getView(KUVO::HSTREEITEM hItem, KUVO::IWindow* pItem, KUVO::IXmlNode* xmlTemplate) override;
  int getViewType(KUVO::HSTREEITEM hItem) const override;
  int getViewTypeCount() const override;
  BOOL isViewWidthMatchParent() const override;
  void InitByTemplate(KUVO::IXmlNode* xmlTemplate) override;
  using STreeAdapterBase::getView;
  using STreeAdapterBase::InitByTemplate;

  qjsbind::Value onGetView;
  qjsbind::Value onInitByTemplate;
  qjsbind::Value onGetViewTypeCount;
  qjsbind::Value onGetItemViewType;
  qjsbind::Value onIsViewWidthMatchParent;

 private:
  ~STvAdapter() override;
};
