// The framework's event structures: SEvtArgs, then each event's own members in declaration order
// (those with members of their own come from the one list of them, SEvents.def).
// Each structure answers IsClass for its framework class name (kClassName) and carries its event
// id (kEventId). Structures and members are binary contracts: append only.
#pragma once
#include "SEvtArgs.h"

namespace KUVO {

// The id, the class name and the constructor (from the sender) of an event structure.
#define KUVO_EVENT_CLASS(Name, Id, ClassName)             \
  static constexpr int kEventId = Id;                     \
  static constexpr const wchar_t* kClassName = ClassName; \
  explicit Name(IObject* pSender = NULL) : SEvtArgs(pSender, Id, ClassName) {}

// ---- the 65 event structures that scripts narrow events to, declared from SEvents.def ----

#define KUVO_RW(member, type) type member{};
#define KUVO_RO(member, type) type member{};
#define KUVO_EVENT(Name, Id, ClassName, fields) \
  struct Name : public SEvtArgs {                \
    KUVO_EVENT_CLASS(Name, Id, L"" ClassName)    \
    fields                                       \
  };
#include "SEvents.def"
#undef KUVO_RW
#undef KUVO_RO

// ---- events the framework raises that scripts read through IEvtArgs alone ----

struct EventCmd : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCmd, EVT_CMD, L"on_command")
};

struct EventInit : public SEvtArgs {
  KUVO_EVENT_CLASS(EventInit, EVT_INIT, L"on_init")
};

struct EventExit : public SEvtArgs {
  KUVO_EVENT_CLASS(EventExit, EVT_EXIT, L"on_exit")
};

struct EventSwndCreate : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndCreate, EVT_CREATE, L"on_create")
};

struct EventSwndInitFinish : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndInitFinish, EVT_INIT_FINISH, L"on_init_finish")
};

struct EventSwndDestroy : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndDestroy, EVT_DESTROY, L"on_destroy")
};

struct EventSwndPos : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndPos, EVT_POS, L"on_pos")
};

struct EventSwndMouseHover : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndMouseHover, EVT_MOUSE_HOVER, L"on_mouse_hover")
};

struct EventSwndMouseLeave : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndMouseLeave, EVT_MOUSE_LEAVE, L"on_mouse_leave")
};

struct EventItemPanelLeave : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelLeave, EVT_ITEMPANEL_LEAVE, L"on_itempanel_leave")
};

#undef KUVO_EVENT_CLASS

}  // namespace KUVO
