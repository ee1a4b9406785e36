#include "SLvAdapter.h"

#include <cstring>

#include "qjsaddrkinds.h"

namespace KUVO {

SLvAdapter::SLvAdapter(JSContext* ctx)
    : TScriptLvAdapter(ctx, {&onGetView, &onGetItemViewType, &onGetViewTypeCount, &onGetCount, &onInitByTemplate}) {}

// Numbers kept by script (GetAdapter of a view) no longer name the adapter.
SLvAdapter::~SLvAdapter() { qjsbind::ForgetAddress(static_cast<ILvAdapter*>(this)); }

SMcLvAdapter::SMcLvAdapter(JSContext* ctx)
    : TScriptLvAdapter(ctx, {&onGetView, &onGetItemViewType, &onGetViewTypeCount, &onGetCount, &onInitByTemplate,
                             &onSortCb, &onGetColumnName, &onIsColumnVisible, &onSetColumnWid}) {}

SMcLvAdapter::~SMcLvAdapter() { qjsbind::ForgetAddress(static_cast<IMcAdapter*>(this)); }

// Text up to its first NUL; anything but a string (and no exception) is an invalid answer.
SStringW SMcLvAdapter::GetColumnName(int iCol) const {
  qjsbind::Reply r = Invoke(onGetColumnName, iCol);
  if (!r.returned()) return SStringW();
  if (!r.value().IsString()) {
    // The record names the registration source, as the framework log has always shown it.
    SLog("", 2, "exports/exp_SAdapter", "GetColumnName", 198, __builtin_return_address(0)).stream() << "invalid ret";
    return SStringW();
  }
  std::string text = r.value().ToString();
  return SStrCpCvt::CvtA2W(SStringA(text.c_str()), CP_UTF8);
}

// Only a boolean answer counts: anything else leaves the column visible.
BOOL SMcLvAdapter::IsColumnVisible(int iCol) const {
  qjsbind::Reply r = Invoke(onIsColumnVisible, iCol);
  if (!r.returned() || !JS_IsBool(r.value().get())) return TRUE;
  return r.value().ToBool() ? TRUE : FALSE;
}

// The script gets a copy of the formats: what it writes there stays in script.
BOOL SMcLvAdapter::OnSort(int iCol, UINT* pFmts, int nCols) {
  size_t size = pFmts && nCols > 0 ? sizeof(UINT) * static_cast<size_t>(nCols) : 0;
  return Invoke(onSortCb, iCol, qjsbind::ByteCopy{pFmts, size}).Truthy() ? TRUE : FALSE;
}

void SMcLvAdapter::SetColumnsWidth(int* pColWid, int nCols) {
  size_t size = pColWid && nCols > 0 ? sizeof(int) * static_cast<size_t>(nCols) : 0;
  Invoke(onSetColumnWid, qjsbind::ByteCopy{pColWid, size});
}

}  // namespace KUVO
