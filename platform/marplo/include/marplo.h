// libmarplo: a Win32-style API for Linux, headless. The names, types and results follow the
// familiar Win32 conventions; wchar_t is UTF-32 and the system code page is UTF-8 (GetACP
// returns CP_UTF8 and CP_ACP converts as CP_UTF8).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- basic types -------------------------------------------------------------------------
typedef int BOOL;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t LONG;  // 32-bit, as the structures below need
typedef int32_t HRESULT;
typedef unsigned long WPARAM;  // 64-bit on this platform
typedef long LPARAM;
typedef long LRESULT;
typedef unsigned long ULONG_PTR;
typedef unsigned long UINT_PTR;
typedef long INT_PTR;
typedef long LONG_PTR;
typedef wchar_t WCHAR;
typedef void* HANDLE;  // the engine patch repeats this typedef
typedef void* HMODULE;
typedef void* HINSTANCE;
typedef void* HWND;
typedef void* HMENU;
typedef void* HFONT;
typedef void* HICON;
typedef void* HCURSOR;
typedef void* HBITMAP;
typedef void* HDC;
typedef void* HKEY;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;
typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *LPSIZE;
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct _SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} SYSTEMTIME;
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_FAIL ((HRESULT)0x80004005)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define CP_ACP 0
#define CP_UTF8 65001
#define MAX_PATH 260
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008  // fail with ERROR_NO_UNICODE_TRANSLATION instead of U+FFFD
#define WC_ERR_INVALID_CHARS 0x00000080

// ---- errors --------------------------------------------------------------------------------
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_ALREADY_EXISTS 183
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define ERROR_NOT_LOCKED 158
#define ERROR_NO_ASSOCIATION 1155
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_INDEX 1413
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_INVALID_THREAD_ID 1444
#define ERROR_TIMEOUT 1460
#define ERROR_NOT_ENOUGH_QUOTA 1816
DWORD GetLastError(void);
void SetLastError(DWORD code);

// ---- modules -------------------------------------------------------------------------------
// LoadLibraryA: a name without '/' is looked up in the executable's folder first, then by the
// system loader's own search. The handle is a dlopen handle (dlsym/dlclose accept it); on
// failure dlerror() tells why.
HMODULE LoadLibraryA(const char* path);
BOOL FreeLibrary(HMODULE module);
void* GetProcAddress(HMODULE module, const char* name);
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);  // NULL: the executable
HMODULE GetModuleHandleA(const char* name);                          // NULL: the executable

// ---- process, thread, environment, folders, files ------------------------------------------
DWORD GetCurrentProcessId(void);
DWORD GetCurrentThreadId(void);
unsigned int get_process_uid(DWORD pid);  // the real user id of a running process, -1 if none
BOOL SetCurrentDirectoryA(const char* path);
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
BOOL SetEnvironmentVariableA(const char* name, const char* value);  // NULL value removes it
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
DWORD GetFileAttributesA(const char* path);
BOOL CreateDirectoryA(const char* path, void* securityAttributes);

// ---- handles and waits ---------------------------------------------------------------------
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 0x102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_ALLINPUT 0x1CFF
HANDLE CreateEventA(void* securityAttributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// Waits for one of `count` handles (at most 63) or for input to the calling thread's queue
// (a message posted to the thread or to one of its windows). Returns the lowest signalled
// index, `count` for input, WAIT_TIMEOUT, or WAIT_FAILED.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
// A wait handle over a file descriptor: signalled while the descriptor is ready for `events`
// (POLLIN and/or POLLOUT); level-triggered, a wait never consumes it. CloseHandle releases the
// handle and leaves the descriptor open.
HANDLE MarploHandleFromFd(int fd, int events);

LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);

// ---- code pages (CP_ACP is the system code page, CP_UTF8 is 65001) -------------------------
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, wchar_t* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);
UINT GetACP(void);

// ---- rectangles ----------------------------------------------------------------------------
BOOL IsRectEmpty(const RECT* rc);
BOOL SetRect(RECT* rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rc);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rc, int dx, int dy);
BOOL InflateRect(RECT* rc, int dx, int dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rc, POINT pt);

// ---- windows and messages (headless) -------------------------------------------------------
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagWNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  void* hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA;
// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_GETOBJECT 0x003D
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082  // the last message a window gets
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_CAPTURECHANGED 0x0215
#define WM_IME_CHAR 0x0286
#define WM_IME_REQUEST 0x0288
#define WM_MOUSEHOVER 0x02A1
#define WM_NCMOUSELEAVE 0x02A2
#define WM_MOUSELEAVE 0x02A3
#define WM_DPICHANGED 0x02E0
#define WM_PRINT 0x0317
#define WM_USER 0x0400
#define WM_APP 0x8000
// Window styles (GWL_STYLE).
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u  // WS_BORDER | WS_DLGFRAME
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
// Extended window styles (GWL_EXSTYLE).
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_LAYERED 0x00080000u
#define WS_EX_NOACTIVATE 0x08000000u
// SetWindowPos flags and insert-after handles.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u
#define SWP_ASYNCWINDOWPOS 0x4000u
#define HWND_TOP ((HWND)(intptr_t)0)
#define HWND_BOTTOM ((HWND)(intptr_t)1)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11
// AnimateWindow flags.
#define AW_HOR_POSITIVE 0x00000001u
#define AW_HOR_NEGATIVE 0x00000002u
#define AW_VER_POSITIVE 0x00000004u
#define AW_VER_NEGATIVE 0x00000008u
#define AW_CENTER 0x00000010u
#define AW_HIDE 0x00010000u
#define AW_ACTIVATE 0x00020000u
#define AW_SLIDE 0x00040000u
#define AW_BLEND 0x00080000u
// Edit-control messages and notifications, and the text messages that edits answer.
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETLINECOUNT 0x00BA
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
#define EN_CHANGE 0x0300
#define EN_MAXTEXT 0x0501
// Hot-key modifiers and the combinations a hot-key rule names.
#define HOTKEYF_SHIFT 0x01
#define HOTKEYF_CONTROL 0x02
#define HOTKEYF_ALT 0x04
#define HOTKEYF_EXT 0x08
#define HKCOMB_NONE 0x0001
#define HKCOMB_S 0x0002
#define HKCOMB_C 0x0004
#define HKCOMB_A 0x0008
#define HKCOMB_SC 0x0010
#define HKCOMB_SA 0x0020
#define HKCOMB_CA 0x0040
#define HKCOMB_SCA 0x0080
// Virtual keys (digits and letters are their ASCII capitals).
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
// Mouse-message key states (wParam).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define SIZE_RESTORED 0
#define CW_USEDEFAULT ((int)0x80000000)
#define USER_TIMER_MINIMUM 10u
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define LOWORD(v) ((WORD)(((ULONG_PTR)(v)) & 0xffff))
#define HIWORD(v) ((WORD)((((ULONG_PTR)(v)) >> 16) & 0xffff))
// Signed point coordinates of mouse messages, and the wheel's signed delta.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define GET_WHEEL_DELTA_WPARAM(wp) ((short)HIWORD(wp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
#define MAKEINTATOM(atom) ((const char*)(ULONG_PTR)((WORD)(atom)))
// What WM_CREATE carries in lParam.
typedef struct tagCREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA;
// What WM_GETMINMAXINFO and WM_WINDOWPOSCHANGING/CHANGED carry in lParam.
typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO;
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS;
// The record at the start of what WM_NOTIFY carries in lParam.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR;
#define NM_CUSTOMDRAW (-12)

// Header item formats: the sort arrow of a column.
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400

// Scroll bars: what SCROLLINFO carries (fMask says which fields count) and the scroll codes of
// WM_VSCROLL/WM_HSCROLL.
typedef struct tagSCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
} SCROLLINFO;
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define HWND_BROADCAST ((HWND)(intptr_t)0xffff)
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define GWLP_WNDPROC (-4)
#define GWLP_USERDATA (-21)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_ID (-12)
#define HWND_MESSAGE ((HWND)(intptr_t)-3)
unsigned short RegisterClassExA(const WNDCLASSEXA* wc);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
BOOL GetWindowRect(HWND hwnd, RECT* rc);
BOOL GetClientRect(HWND hwnd, RECT* rc);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// The scale of the window's screen in percent (100 at 96 dots per inch). Headless there is no
// screen: the scale comes from the environment variable MARPLO_SCALE (percent), 100 without it;
// 0 for a handle that is no window.
int GetWindowScale(HWND hwnd);
// TRUE while DestroyWindow runs for the window (from WM_DESTROY to WM_NCDESTROY): a window
// procedure tells a real end from a message that only carries the same number.
BOOL MarploIsWindowDestroying(HWND hwnd);
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs, ULONG_PTR* result);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int exitCode);
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// Thread timers. With a window, `id` names the timer of that window (which must belong to the calling
// thread); without one, a new id is chosen unless `id` names an existing thread timer, which is
// replaced. Due timers appear as WM_TIMER (wParam = id, lParam = proc) when the queue has no posted
// message; DispatchMessageA calls `proc` instead of the window procedure when one was given.
// The interval is clamped to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM. Returns the id, 0 on failure.
typedef void (*TIMERPROC)(HWND, UINT, unsigned long, DWORD);
unsigned long SetTimer(HWND hwnd, unsigned long id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, unsigned long id);

// ---- shell, dialogs, OLE, fonts (headless forms) -------------------------------------------
#define MB_OK 0x0
#define IDOK 1
#define IDCANCEL 2
// Headless: writes the caption and the text to standard error and answers IDOK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// Starts `file` with `parameters` split into an argument vector by the usual quoting rules
// (double quotes group, backslash-quote is a literal quote); never through a shell. Returns a
// value above 32 on success, an error code (2 file not found, 31 no association) otherwise.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int show);
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
typedef struct _SHELLEXECUTEINFOA {
  DWORD cbSize;
  unsigned long fMask;
  HWND hwnd;
  const char* lpVerb;
  const char* lpFile;
  const char* lpParameters;
  const char* lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  const char* lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIconOrMonitor;
  HANDLE hProcess;
} SHELLEXECUTEINFOA;
// Verb NULL or "open" starts an executable file and hands any other existing file to xdg-open (error
// 31 when there is none). Verb "runas": this headless library has no elevation, so the program is
// started as the current user. With SEE_MASK_NOCLOSEPROCESS, hProcess receives a waitable process
// handle (close it with CloseHandle).
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
#define STILL_ACTIVE 259
// Folder picker request: the result buffer receives the chosen folder, empty when none.
typedef struct tagPICKFOLDERA {
  HWND owner;
  const char* title;
  void* reserved1;
  void* reserved2;
  char* buffer;
  int bufferSize;
} PICKFOLDERA;
BOOL PickFolderA(PICKFOLDERA* request);  // headless: no selection, FALSE
// Special folders (XDG equivalents): CSIDL-style ids.
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROFILE 0x0028
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create);
DWORD GetTempPathA(DWORD size, char* buffer);
HRESULT OleInitialize(void* reserved);
void OleUninitialize(void);
int AddFontResourceA(const char* file);  // records the file; returns 1 when it exists
BOOL RemoveFontResourceA(const char* file);
int GetFontResourceCount(void);  // how many font files are registered (for tests)
// Global memory (clipboard / drag-and-drop style blocks).
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
HANDLE GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HANDLE mem);
BOOL GlobalUnlock(HANDLE mem);
size_t GlobalSize(HANDLE mem);
HANDLE GlobalFree(HANDLE mem);

DWORD GetTickCount(void);
uint64_t GetTickCount64(void);
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);
void Sleep(DWORD milliseconds);

#ifdef __cplusplus
}
#endif

// The COM-style drag-and-drop surface (C++).
#include "marplo_ole.h"
