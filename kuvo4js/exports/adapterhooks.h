// The tree adapter's rows, registered by the list adapters' families at the tree's place in their
// order: the tree adapter family defines them. Also the row both adapter families share.
#pragma once

#include <kuvo4/kuvo4.h>

#include "exports.h"

// Registers STvAdapter (after SLvAdapter and SMcLvAdapter).
void ExpTree_SAdapter(qjsbind::Module* module) KUVO_REGISTRATION;
// Registers ITvAdapter (after ILvAdapter and IMcAdapter).
void ExpTree_IAdapter(qjsbind::Module* module) KUVO_REGISTRATION;

// QueryInterface of any adapter: a missing identifier (not an ArrayBuffer of 16 bytes) asks for the
// null identifier; an interface the adapter hands out goes to out[0] with its reference for the script.
template <class A>
int Adapter_QueryInterface(A* self, const GUID* id, const qjsbind::OutSlot& out) {
  GUID iid{};
  if (id) iid = *id;
  KUVO::IObjRef* obj = nullptr;
  HRESULT hr = self->QueryInterface(iid, &obj);
  if (obj && !out.SetHandedOver(obj)) obj->Release();  // the script never held it
  return hr;
}
