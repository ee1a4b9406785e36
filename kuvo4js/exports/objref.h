// The counting rows of IObjRef. The WebSocket module registers IObjRef again with the same rows, so
// the rule of what a script may release is written once.
#pragma once

#include <nollia4/objref.h>

#include "qjsbind.h"

QJSBIND_API long IObjRef_AddRef(qjsbind::JsProxy<IObjRef>& self, qjsbind::Context* c);
QJSBIND_API long IObjRef_Release(qjsbind::JsProxy<IObjRef>& self, qjsbind::Context* c);
QJSBIND_API void IObjRef_OnFinalRelease(qjsbind::JsProxy<IObjRef>& self, qjsbind::Context* c);
