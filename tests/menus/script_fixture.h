// What the menu and skin script tests share: the resource prelude and the end-of-run check.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace menutest {

using app1::ExpectClean;

// Script text: `RES` is the folder `dir`, and `useRes()` installs a folder provider over it.
inline std::string ResourcePrelude(const std::string& dir) {
  return "const RES = " + app1::Js(dir) + R"JS(;
function useRes() {
  const p = k.CreateKuvoFactory().CreateResProvider(1);
  k.InitFileResProvider(p, RES);
  k.GetApp().GetResProviderMgr().AddResProvider(p);
  p.Release();  // the manager keeps its own reference
}
)JS";
}

}  // namespace menutest
