// The lifetime rule of the XML values: every node or attribute taken from a document that a script
// object owns keeps that script object alive, so a handle never outlives the tree it points into.
#pragma once

#include <nollia4/sxml.h>

#include "qjsbind.h"

namespace kuvo4js {
namespace xml {

// The link from a node or attribute object to the SXmlDoc object that owns its tree.
struct DocLink {
  typedef KUVO::SXmlDoc Owner;
  static constexpr char kName[] = "__xmlDoc";
};

// The result keeps the document of `this` alive.
typedef qjsbind::KeepsOwner<DocLink> KeepsDoc;
// The new object keeps the document of its first argument alive (copies).
typedef qjsbind::KeepsOwner<DocLink, 0> CopyKeepsDoc;

}  // namespace xml
}  // namespace kuvo4js
