// Basic types, enumerations and forward declarations shared by the framework headers.
#pragma once
#include <marplo.h>

#include "kuvo4_nollia.h"

#if defined(__GNUC__)
#define KUVO_EXPORT __attribute__((visibility("default")))
#else
#define KUVO_EXPORT
#endif

#ifndef REFGUID_DEFINED
#define REFGUID_DEFINED
typedef const GUID& REFGUID;
#endif

// Component entry exported by every run-time component library under the name "SCreateInstance".
typedef BOOL (*FunSCreateInstance)(IObjRef** ppObj);

namespace KUVO {

// Interfaces that later work defines; here they are only carried as pointers.
struct IObject;
struct IWindow;
struct INativeWnd;
struct IHostWnd;
struct IHostDialog;
struct IMenu;
struct IMenuEx;
struct IAnimation;
struct IValueAnimator;
struct IAnimatorGroup;
struct IToolTipFactory;
struct IMsgLoopFactory;
struct IRealWndHandler;
struct ISwndContainer;
struct IEvtArgs;

// Opaque handle types of loaded icons, cursors and bitmaps.
struct _IconObj;
struct _Handle;

enum RepeatMode : int {
  RepeatMode_Restart = 1,
  RepeatMode_Reverse = 2,
};

enum RequestType : int {
  REQ_POST = 0,
  REQ_GET = 1,
};

enum HttpError : int {
  ERR_NONE = 0,
  ERR_INIT = 1,
  ERR_CONNECT = 2,
  ERR_SEND = 3,
  ERR_RECV = 4,
  ERR_TIMEOUT = 5,
  ERR_FILE = 6,
  ERR_CANCEL = 7,
  ERR_URL = 8,
  ERR_UNKNOWN = 9,
};

enum DownloadState : int {
  DS_CONNECT = 0,
  DS_DOWNLOADING = 1,
  DS_FINISHED = 2,
  DS_FAILED = 3,
  DS_CANCELED = 4,
};

enum BUILTIN_RESTYPE : int {
  RES_PE = 0,
  RES_FILE = 1,
};

enum _SObjectType : int {
  SOT_Undef = 0,
  SOT_Window,
  SOT_Skin,
  SOT_Layout,
  SOT_Style,
  SOT_Interpolator,
  SOT_Animation,
  SOT_ValueAnimator,
  SOT_UserType,
};
typedef _SObjectType SObjectType;

enum _SingletonType : int {
  SINGLETON_UIDEF = 0,
  SINGLETON_SWNDMGR,
  SINGLETON_TIMERGENERATOR,
  SINGLETON_SCRIPTTIMER,
  SINGLETON_FONTPOOL,
  SINGLETON_STYLEPOOLMGR,
  SINGLETON_SKINPOOLMGR,
  SINGLETON_WINDOWFINDER,
  SINGLETON_TEXTSERVICEHELPER,
  SINGLETON_RICHEDITMENUDEF,
  SINGLETON_SIMPLEWNDHELPER,
  SINGLETON_NOTIFYCENTER,
  SINGLETON_HOSTMGR,
  SINGLETON_COUNT,
};
typedef _SingletonType SingletonType;

enum FilterLevel : int {
  kUndef_FilterLevel = 0,
  kNone_FilterLevel,
  kLow_FilterLevel,
  kMedium_FilterLevel,
  kHigh_FilterLevel,
};

// Log levels of the framework log.
enum LOG_LEVEL : int {
  LOG_LEVEL_VERBOSE = 0,
  LOG_LEVEL_DEBUG = 1,
  LOG_LEVEL_INFO = 2,
  LOG_LEVEL_WARN = 3,
  LOG_LEVEL_ERROR = 4,
  LOG_LEVEL_FATAL = 5,
};

}  // namespace KUVO
