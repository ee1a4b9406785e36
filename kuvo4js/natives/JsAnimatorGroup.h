// SAnimatorGroup: the framework's animator group as its own group listener, reporting the group's
// end to the script's onAnimatorGroupEnd with the group object and the framework's number.
//
// Lifetime: counted by the framework group; the script object holds one reference. The finalizer
// gives up the script's side only, so a group that the framework still holds is not freed under
// it and makes no script calls from then on.
#pragma once

#include <kuvo4/kuvo4.h>

#include "qjsbind.h"

class JsAnimatorGroup : public KUVO::SAnimatorGroup,
                        public qjsbind::ScriptCallbacks<JsAnimatorGroup>,
                        public KUVO::IAnimatorGroupListerer {
 public:
  explicit JsAnimatorGroup(JSContext* ctx);

  void OnAnimatorGroupEnd(KUVO::IAnimatorGroup* group, int nID) override;

  qjsbind::Value onAnimatorGroupEnd;
};
