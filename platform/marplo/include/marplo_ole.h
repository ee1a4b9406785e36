// libmarplo's COM-style drag and drop: the object and drop-target interfaces, the data object's
// format and medium records, the registration of a window's drop target and the dropped-file list.
// C++ only (the interfaces are classes); marplo.h includes it when compiled as C++.
#pragma once
#include "marplo.h"

#ifdef __cplusplus

typedef uint32_t ULONG;
typedef WORD CLIPFORMAT;
typedef HANDLE HGLOBAL;
// A dropped-file list: the address that GlobalLock gives for the list's global memory.
typedef void* HDROP;

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL;

typedef struct tagDVTARGETDEVICE DVTARGETDEVICE;
typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC;

struct IUnknown;
typedef struct tagSTGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;
} STGMEDIUM;

// What a dropped-file list starts with; the names follow at pFiles bytes from its start, each
// ended by a NUL, the list by a second NUL. fWide FALSE: the names are UTF-8.
typedef struct _DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
} DROPFILES;

// Clipboard formats. A file drop's data object serves its file list as CF_HDROP and also as
// format 1, which this platform gives the dropped-file list too.
#define CF_TEXT 1
#define CF_HDROP 15
#define DVASPECT_CONTENT 1
#define TYMED_HGLOBAL 1

#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u

#define DV_E_FORMATETC ((HRESULT)0x80040064)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102)

struct IEnumFORMATETC;
struct IAdviseSink;
struct IEnumSTATDATA;

struct IUnknown {
  virtual HRESULT QueryInterface(const GUID& riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IDataObject : public IUnknown {
  virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};

struct IDropTarget : public IUnknown {
  virtual HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};

extern "C" {

extern const IID IID_IUnknown;
extern const IID IID_IDataObject;
extern const IID IID_IDropTarget;

// The window's drop target (one per window, with a reference kept until RevokeDragDrop or the
// window's end).
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
HRESULT RevokeDragDrop(HWND hwnd);

// Reads a dropped-file list: with index 0xFFFFFFFF the number of files; with a null buffer the
// byte length of name `index` without its NUL; otherwise copies the name and a NUL into at most
// `size` bytes and answers the bytes copied without the NUL. 0 for a null list or a bad index.
UINT DragQueryFileA(HDROP hDrop, UINT index, char* buffer, UINT size);
// Where the drop happened, in the target window's client coordinates; FALSE for a null list.
BOOL DragQueryPoint(HDROP hDrop, POINT* pt);
// Ends the use of a list; its memory stays with the data object that served it.
void DragFinish(HDROP hDrop);

// Test entry: drags the `count` files (UTF-8 paths) onto the window at (x, y) (screen
// coordinates) as a user would: DragEnter, DragOver, then Drop when the target accepts an effect
// or DragLeave when it answers DROPEFFECT_NONE. `effect` (optional) receives the target's last
// effect. Returns the HRESULT of Drop (or of DragEnter/DragOver when they fail),
// DRAGDROP_E_NOTREGISTERED when the window has no drop target. Call it on the window's thread.
HRESULT MarploDropFiles(HWND hwnd, int x, int y, const char* const* files, UINT count, DWORD keyState, DWORD* effect);

}  // extern "C"

#endif  // __cplusplus
