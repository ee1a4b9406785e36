// IMatrix and SMatrix: non-owning wrappers of the framework's 3x3 transform matrices.
#include <nollia4/smatrix.h>

#include <cstring>

#include "exports.h"
#include "qjsbind.h"

using namespace qjsbind;
using KUVO::IMatrix;
using KUVO::SMatrix;

namespace {

constexpr size_t kMatrixBytes = 9 * sizeof(float);
typedef Index<0, 8> Element;  // an element index; outside 0..8 a RangeError

// A copy of the nine values, independent of the matrix.
ByteCopy IMatrix_Data(IMatrix* m) {
  const float* data = m->GetData();
  return ByteCopy{data, kMatrixBytes};
}

double SMatrix_getAt(SMatrix* m, const Element& i) { return m->get(i); }

// The value is narrowed to the nearest float (an infinity beyond the float range); a missing one
// converts from undefined: NaN.
void SMatrix_setAt(SMatrix* m, const Element& i, float v) {
  m->set(i, v);
  m->setTypeMask(SMatrix::kUnknown_Mask);
}

// The inverse is written into another SMatrix object; 0, null or undefined only tests invertibility.
bool SMatrix_invert(SMatrix* m, const OrNone<SMatrix>& out) {
  if (m->isIdentity()) {
    if (out) out->reset();
    return true;
  }
  return m->invertNonIdentity(out.get());
}

// Nine floats from an ArrayBuffer of exactly 36 bytes; anything else gives 0 and changes nothing.
int SMatrix_setMatrix(SMatrix* m, const ExactBytes<kMatrixBytes>& bytes) {
  if (!bytes.present()) return 0;
  float values[9];
  std::memcpy(values, bytes.data(), kMatrixBytes);
  m->setMatrix(values, SMatrix::kUnknown_Mask);
  return 1;
}

// The post-operations answer the matrix itself, for chaining.
SMatrix* SMatrix_rotate(SMatrix* m, float degrees) {
  m->postRotate(degrees);
  return m;
}

SMatrix* SMatrix_translate(SMatrix* m, float dx, float dy) {
  m->postTranslate(dx, dy);
  return m;
}

SMatrix* SMatrix_scale(SMatrix* m, float sx, float sy) {
  m->postScale(sx, sy);
  return m;
}

SMatrix* SMatrix_shear(SMatrix* m, float kx, float ky) {
  m->postSkew(kx, ky);
  return m;
}

}  // namespace

void Exp_SMatrix(Module* module) {
  {
    JsClass<IMatrix> k(module, "IMatrix");
    k.NewClass();
    k.AddFunc("Data", &IMatrix_Data)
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
    k.NewClass(JsClass<IMatrix>::Id());
    k.AddFunc("getAt", &SMatrix_getAt)
        .AddFunc("setAt", &SMatrix_setAt)
        .AddFunc("invert", &SMatrix_invert)
        .AddFunc("setMatrix", &SMatrix_setMatrix)
        .AddFunc("rotate", &SMatrix_rotate)
        .AddFunc("translate", &SMatrix_translate)
        .AddFunc("scale", &SMatrix_scale)
        .AddFunc("shear", &SMatrix_shear);
  }
}
