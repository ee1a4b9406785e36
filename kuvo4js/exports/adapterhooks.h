// The tree adapter's rows, registered by the list adapters' families at the tree's place in their
// order: the tree adapter family defines them; while it is not linked in they are skipped.
#pragma once

#include "qjsbind.h"

// Registers STvAdapter (after SLvAdapter and SMcLvAdapter).
void ExpTree_SAdapter(qjsbind::Module* module) __attribute__((weak));
// Registers ITvAdapter (after ILvAdapter and IMcAdapter).
void ExpTree_IAdapter(qjsbind::Module* module) __attribute__((weak));
