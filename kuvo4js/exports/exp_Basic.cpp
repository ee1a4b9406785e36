// Script classes of the plain geometry and time structures and of CPoint, CSize and CRect.
#include "exports.h"
#include "geometry.h"
#include "qjsbind.h"

using namespace qjsbind;
using KUVO::CPoint;
using KUVO::CRect;
using KUVO::CSize;

namespace {

// Constructors by the number of arguments. A value that designates a structure must be an object
// of that structure's class (or 0/null/undefined for none): numbers are never read as addresses of
// a structure.
CPoint* NewCPoint() { return new CPoint(); }
// Two arguments: new CPoint(3, 4) gives x 3 and y 4.
CPoint* NewCPointXY(int x, int y) { return new CPoint(x, y); }
// One argument: a POINT object is copied, and none gives a default-constructed point instead of an
// error.
CPoint* NewCPointOf(const tagPOINT* p) { return p ? new CPoint(*p) : new CPoint(); }

// The CSize constructors mirror the CPoint ones, with cx and cy in place of x and y.
CSize* NewCSize() { return new CSize(); }
CSize* NewCSizeXY(int cx, int cy) { return new CSize(cx, cy); }
CSize* NewCSizeOf(const tagSIZE* s) { return s ? new CSize(*s) : new CSize(); }

CRect* NewCRect() { return new CRect(); }
CRect* NewCRectLTRB(int l, int t, int r, int b) { return new CRect(l, t, r, b); }
// Two arguments: a point and a size. If either one is none, the result is a default-constructed
// rectangle, never a partly built one.
CRect* NewCRectAt(const tagPOINT* pt, const tagSIZE* sz) { return pt && sz ? new CRect(*pt, *sz) : new CRect(); }
// One argument: a RECT object is copied, and none gives a default rectangle.
CRect* NewCRectOf(const tagRECT* rc) { return rc ? new CRect(*rc) : new CRect(); }

}  // namespace

// Each structure class is registered before the class that passes its JsClass<...>::Id() as
// parent, so that id already exists when read; CPoint, CRect and CSize then take their fields from
// POINT, RECT and SIZE.
void Exp_Basic(Module* module) {
  {
    JsClass<tagPOINT> k(module, "POINT");
    k.NewClass();
    // These getters and setters read and write the struct's fields directly, and a CPoint gets its
    // x and y through them as its parent's rows.
    k.AddGetSet("x", &tagPOINT::x).AddGetSet("y", &tagPOINT::y);
  }
  {
    JsClass<CPoint> k(module, "CPoint");
    k.NewClass(JsClass<tagPOINT>::Id());
    // By argument count: zero picks NewCPoint, two picks NewCPointXY and one picks NewCPointOf.
    k.AddCtor<&ByArgCount<&NewCPoint, &NewCPointXY, &NewCPointOf>>(0);
  }
  {
    JsClass<tagRECT> k(module, "RECT");
    k.NewClass();
    k.AddGetSet("left", &tagRECT::left)
        .AddGetSet("top", &tagRECT::top)
        .AddGetSet("right", &tagRECT::right)
        .AddGetSet("bottom", &tagRECT::bottom);
  }
  {
    JsClass<CRect> k(module, "CRect");
    k.NewClass(JsClass<tagRECT>::Id());
    // By argument count: zero picks NewCRect, four (left, top, right, bottom) picks NewCRectLTRB,
    // two picks NewCRectAt and one picks NewCRectOf.
    k.AddCtor<&ByArgCount<&NewCRect, &NewCRectLTRB, &NewCRectAt, &NewCRectOf>>(0);
    // Each method calls the CRect member of the same name on the wrapped object, without a wrapper
    // of its own.
    k.AddFunc("CenterPoint", &CRect::CenterPoint)
        .AddFunc("Width", &CRect::Width)
        .AddFunc("Height", &CRect::Height)
        .AddFunc("PtInRect", &CRect::PtInRect)
        .AddFunc("IsRectEmpty", &CRect::IsRectEmpty)
        .AddFunc("InflateRect", &CRect::InflateRect)
        .AddFunc("DeflateRect", &CRect::DeflateRect)
        .AddFunc("OffsetRect", &CRect::OffsetRect)
        .AddFunc("MoveToXY", &CRect::MoveToXY)
        .AddFunc("MoveToX", &CRect::MoveToX)
        .AddFunc("MoveToY", &CRect::MoveToY)
        .AddFunc("IntersectRect", &CRect::IntersectRect)
        .AddFunc("UnionRect", &CRect::UnionRect)
        .AddFunc("SubtractRect", &CRect::SubtractRect);
  }
  {
    JsClass<tagSIZE> k(module, "SIZE");
    k.NewClass();
    k.AddGetSet("cx", &tagSIZE::cx).AddGetSet("cy", &tagSIZE::cy);
  }
  {
    JsClass<CSize> k(module, "CSize");
    k.NewClass(JsClass<tagSIZE>::Id());
    k.AddCtor<&ByArgCount<&NewCSize, &NewCSizeXY, &NewCSizeOf>>(0);
  }
  {
    // SYSTEMTIME has field rows only: each of its eight fields is read and written through its own
    // getter and setter, and no constructor row is added.
    JsClass<_SYSTEMTIME> k(module, "SYSTEMTIME");
    k.NewClass();
    k.AddGetSet("wYear", &_SYSTEMTIME::wYear)
        .AddGetSet("wMonth", &_SYSTEMTIME::wMonth)
        .AddGetSet("wDayOfWeek", &_SYSTEMTIME::wDayOfWeek)
        .AddGetSet("wDay", &_SYSTEMTIME::wDay)
        .AddGetSet("wHour", &_SYSTEMTIME::wHour)
        .AddGetSet("wMinute", &_SYSTEMTIME::wMinute)
        .AddGetSet("wSecond", &_SYSTEMTIME::wSecond)
        .AddGetSet("wMilliseconds", &_SYSTEMTIME::wMilliseconds);
  }
}
