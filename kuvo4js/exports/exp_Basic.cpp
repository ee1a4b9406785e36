// Script classes of the plain geometry and time structures and of CPoint, CSize and CRect.
#include "exports.h"
#include "geometry.h"
#include "qjsbind.h"

using namespace qjsbind;
using KUVO::CPoint;
using KUVO::CRect;
using KUVO::CSize;

namespace {

// The creating functions pick their form by the number of arguments. A value that designates a
// structure must be an object of that structure's class (or 0/null/undefined for none): numbers
// are never read as addresses of a structure.
CallState& ScopeOf(ArgList& args, CallState& local) {
  CallScope* sc = CallScope::Current();
  return sc ? static_cast<CallState&>(*sc) : local;
}

CPoint* NewCPoint(ArgList& args) {
  CallState local(args.context());
  CallState& st = ScopeOf(args, local);
  CPoint* made = nullptr;
  if (args.size() == 2) {
    ArgOf<int> x(st, args, 0), y(st, args, 1);
    if (!st.failed) made = new CPoint(x.get(), y.get());
  } else if (args.size() == 1) {
    ArgOf<const tagPOINT*> p(st, args, 0);
    if (!st.failed) made = p.get() ? new CPoint(*p.get()) : new CPoint();
  } else {
    made = new CPoint();
  }
  if (st.failed && &st == &local) NoteConversionFailure();
  return made;
}

CSize* NewCSize(ArgList& args) {
  CallState local(args.context());
  CallState& st = ScopeOf(args, local);
  CSize* made = nullptr;
  if (args.size() == 2) {
    ArgOf<int> cx(st, args, 0), cy(st, args, 1);
    if (!st.failed) made = new CSize(cx.get(), cy.get());
  } else if (args.size() == 1) {
    ArgOf<const tagSIZE*> s(st, args, 0);
    if (!st.failed) made = s.get() ? new CSize(*s.get()) : new CSize();
  } else {
    made = new CSize();
  }
  if (st.failed && &st == &local) NoteConversionFailure();
  return made;
}

CRect* NewCRect(ArgList& args) {
  CallState local(args.context());
  CallState& st = ScopeOf(args, local);
  CRect* made = nullptr;
  if (args.size() == 4) {
    ArgOf<int> l(st, args, 0), t(st, args, 1), r(st, args, 2), b(st, args, 3);
    if (!st.failed) made = new CRect(l.get(), t.get(), r.get(), b.get());
  } else if (args.size() == 2) {
    ArgOf<const tagPOINT*> pt(st, args, 0);
    ArgOf<const tagSIZE*> sz(st, args, 1);
    if (!st.failed) made = pt.get() && sz.get() ? new CRect(*pt.get(), *sz.get()) : new CRect();
  } else if (args.size() == 1) {
    ArgOf<const tagRECT*> rc(st, args, 0);
    if (!st.failed) made = rc.get() ? new CRect(*rc.get()) : new CRect();
  } else {
    made = new CRect();
  }
  if (st.failed && &st == &local) NoteConversionFailure();
  return made;
}

}  // namespace

void Exp_Basic(Module* module) {
  {
    JsClass<tagPOINT> k(module, "POINT");
    k.NewClass();
    k.AddGetSet("x", &tagPOINT::x).AddGetSet("y", &tagPOINT::y);
  }
  {
    JsClass<CPoint> k(module, "CPoint");
    k.NewClass(JsClass<tagPOINT>::class_id_);
    k.AddCtor<&NewCPoint>(0);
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
    k.NewClass(JsClass<tagRECT>::class_id_);
    k.AddCtor<&NewCRect>(0);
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
    k.NewClass(JsClass<tagSIZE>::class_id_);
    k.AddCtor<&NewCSize>(0);
  }
  {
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
