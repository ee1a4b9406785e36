// The skin pool: skins read from "skin:<name>" resources on first use and kept for the process.
#include "kuvo4/SSkinPool.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "internal.h"
#include "kuvo4/SSkinObj.h"

namespace KUVO {

namespace {

// Never destroyed: skins handed out (to windows, to scripts) stay valid until the process ends.
std::mutex& PoolLock() {
  static auto* m = new std::mutex();
  return *m;
}
std::map<std::pair<std::wstring, int>, SSkinObj*>& Pool() {
  static auto* p = new std::map<std::pair<std::wstring, int>, SSkinObj*>();
  return *p;
}

// The definition of skin `name` from its resource: the root element names the class.
SSkinObj* LoadDefinition(const std::wstring& name) {
  std::string id = "skin:" + detail::ToUtf8(name.c_str());
  IXmlDoc* doc = internal::LoadLayoutDoc(id.c_str());  // the same resource reading, of type skin
  if (!doc) return nullptr;
  IXmlNode* element = doc->Root()->FirstChild();
  while (element && (!element->Name() || !*element->Name())) element = element->NextSibling();
  SSkinObj* skin = nullptr;
  if (element) {
    skin = new SSkinObj(element->Name());
    skin->InitFromXml(element);
    skin->SetName(name.c_str());  // the pool's name, whatever the definition says
  }
  doc->Release();
  return skin;
}

}  // namespace

ISkinObj* SSkinPool::GetSkin(const wchar_t* pszName, int nScale) {
  if (!pszName || !*pszName || nScale < 1 || nScale > 1000) return nullptr;
  std::lock_guard<std::mutex> guard(PoolLock());
  auto& pool = Pool();
  auto found = pool.find({pszName, nScale});
  if (found != pool.end()) return found->second;
  auto base = pool.find({pszName, 100});
  SSkinObj* definition = base != pool.end() ? base->second : nullptr;
  if (!definition) {
    definition = LoadDefinition(pszName);
    if (!definition) return nullptr;
    pool[{pszName, 100}] = definition;
    if (nScale == 100) return definition;
  }
  SSkinObj* scaled = definition->Clone(nScale);
  pool[{pszName, nScale}] = scaled;
  return scaled;
}

ISkinObj* SSkinPool::GetSkinA(const char* pszName, int nScale) {
  if (!pszName) return nullptr;
  return GetSkin(detail::ToWide(pszName).c_str(), nScale);
}

}  // namespace KUVO
