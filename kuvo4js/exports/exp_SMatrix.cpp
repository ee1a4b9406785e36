// IMatrix and SMatrix: non-owning wrappers of the framework's 3x3 transform matrices.
#include <nollia4/smatrix.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "exports.h"
#include "qjsbind.h"

using namespace qjsbind;
using KUVO::IMatrix;
using KUVO::SMatrix;

namespace {

constexpr size_t kMatrixBytes = 9 * sizeof(float);

// A copy of the nine values, independent of the matrix.
Value IMatrix_Data(Context* c, IMatrix* m, ArgList&) {
  const float* data = m->GetData();
  JSContext* ctx = c->context();
  if (!data) return Value(ctx, JS_NewArrayBufferCopy(ctx, nullptr, 0));
  return Value(ctx, JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(data), kMatrixBytes));
}

// Element indexes are refused outside 0..8 with a RangeError.
bool ReadIndex(Context* c, ArgList& args, int* index) {
  int32_t i = 0;
  if (!ConvInt32(c->context(), args[0].get(), &i)) {
    NoteConversionFailure();
    return false;
  }
  if (i < 0 || i > 8) {
    JS_ThrowRangeError(c->context(), "matrix index %d is outside 0..8", i);
    NoteConversionFailure();
    return false;
  }
  *index = i;
  return true;
}

// Narrowed to the nearest float; beyond the float range that is an infinity. A missing argument
// converts from undefined: NaN.
float ReadFloat(ArgList& args, int i) {
  if (i >= args.size()) return NAN;
  double d = args[i].ToDouble();
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) return d > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(d);
}

// True when converting an argument threw (its exception is pending).
bool Failed() {
  CallScope* sc = CallScope::Current();
  return sc && sc->failed;
}

double SMatrix_getAt(Context* c, SMatrix* m, ArgList& args) {
  int i = 0;
  if (!ReadIndex(c, args, &i)) return 0;
  return m->get(i);
}

void SMatrix_setAt(Context* c, SMatrix* m, ArgList& args) {
  int i = 0;
  if (!ReadIndex(c, args, &i)) return;
  float v = ReadFloat(args, 1);
  if (Failed()) return;
  m->set(i, v);
  m->setTypeMask(SMatrix::kUnknown_Mask);
}

// The inverse is written into another SMatrix object; null or undefined only tests invertibility.
bool SMatrix_invert(Context* c, SMatrix* m, ArgList& args) {
  JSContext* ctx = c->context();
  JSValueConst v = args[0].get();
  SMatrix* out = nullptr;
  if (JS_IsObject(v)) {
    void* h = HolderOf(ctx, v, JsClass<SMatrix>::class_id_, nullptr);
    out = h ? static_cast<JsProxy<SMatrix>*>(h)->ptr : nullptr;
    if (!out) {
      ThrowArgType(ctx, 0, "SMatrix");
      NoteConversionFailure();
      return false;
    }
  } else if (!JS_IsUndefined(v) && !JS_IsNull(v) && !(JS_VALUE_GET_TAG(v) == JS_TAG_INT && JS_VALUE_GET_INT(v) == 0)) {
    ThrowArgType(ctx, 0, "SMatrix");
    NoteConversionFailure();
    return false;
  }
  if (m->isIdentity()) {
    if (out) out->reset();
    return true;
  }
  return m->invertNonIdentity(out);
}

// Nine floats from an ArrayBuffer of exactly 36 bytes; anything else gives 0 and changes nothing.
int SMatrix_setMatrix(Context* c, SMatrix* m, ArgList& args) {
  if (args.size() < 1) return 0;
  JSContext* ctx = c->context();
  JSValueConst v = args[0].get();
  if (!JS_IsObject(v) || JS_IsTypedArrayBuffer(ctx, v)) return 0;
  size_t size = 0;
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, v);
  if (!data) {
    JS_FreeValue(ctx, JS_GetException(ctx));  // not an ArrayBuffer, or a detached one
    return 0;
  }
  if (size != kMatrixBytes) return 0;
  float values[9];
  std::memcpy(values, data, kMatrixBytes);
  m->setMatrix(values, SMatrix::kUnknown_Mask);
  return 1;
}

SMatrix* SMatrix_rotate(Context*, SMatrix* m, ArgList& args) {
  float degrees = ReadFloat(args, 0);
  if (!Failed()) m->postRotate(degrees);
  return m;
}

SMatrix* SMatrix_translate(Context*, SMatrix* m, ArgList& args) {
  float dx = ReadFloat(args, 0), dy = ReadFloat(args, 1);
  if (!Failed()) m->postTranslate(dx, dy);
  return m;
}

SMatrix* SMatrix_scale(Context*, SMatrix* m, ArgList& args) {
  float sx = ReadFloat(args, 0), sy = ReadFloat(args, 1);
  if (!Failed()) m->postScale(sx, sy);
  return m;
}

SMatrix* SMatrix_shear(Context*, SMatrix* m, ArgList& args) {
  float kx = ReadFloat(args, 0), ky = ReadFloat(args, 1);
  if (!Failed()) m->postSkew(kx, ky);
  return m;
}

}  // namespace

void Exp_SMatrix(Module* module) {
  {
    JsClass<IMatrix> k(module, "IMatrix");
    k.NewClass();
    k.AddMethod("Data", &IMatrix_Data)
        .AddFunc("reset", &IMatrix::reset)
        .AddFunc("setIdentity", &IMatrix::setIdentity)
        .AddFunc("isIdentity", &IMatrix::isIdentity)
        .AddFunc("setTranslate", &IMatrix::setTranslate)
        .AddFunc("setScale", &IMatrix::setScale)
        .AddFunc("setScale2", &IMatrix::setScale2)
        .AddFunc("setRotate", &IMatrix::setRotate)
        .AddFunc("setRotate2", &IMatrix::setRotate2)
        .AddFunc("setSkew", &IMatrix::setSkew)
        .AddFunc("setSkew2", &IMatrix::setSkew2);
  }
  {
    JsClass<SMatrix> k(module, "SMatrix");
    k.NewClass(JsClass<IMatrix>::class_id_);
    k.AddMethod("getAt", &SMatrix_getAt)
        .AddMethod("setAt", &SMatrix_setAt)
        .AddMethod("invert", &SMatrix_invert)
        .AddMethod("setMatrix", &SMatrix_setMatrix)
        .AddMethod("rotate", &SMatrix_rotate)
        .AddMethod("translate", &SMatrix_translate)
        .AddMethod("scale", &SMatrix_scale)
        .AddMethod("shear", &SMatrix_shear);
  }
}
