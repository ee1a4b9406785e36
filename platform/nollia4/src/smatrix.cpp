#include "nollia4/smatrix.h"

#include <math.h>
#include <string.h>

namespace KUVO {

namespace {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void SinCos(float degrees, float* s, float* c) {
  // The angle is converted in double so that float rounding of the angle does not leak into sin
  // and cos before they are snapped.
  double rad = (double)degrees * M_PI / 180.0;
  double sv = sin(rad), cv = cos(rad);
  // exact zeros for multiples of 90 degrees, so such rotations stay exact
  if (fabs(sv) < 1e-7) sv = 0;
  // For example, 90 degrees gives a cosine of about 6e-17 in double; the snap makes it 0, so s = 1
  // and c = 0 exactly.
  if (fabs(cv) < 1e-7) cv = 0;
  *s = (float)sv;
  *c = (float)cv;
}

// r = a * b on row-major 3x3 arrays (r may alias a or b).
void Mul(float* r, const float* a, const float* b) {
  // Results go to a temporary first, so writing into r cannot change a or b while their entries
  // are still being read.
  float t[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      t[i * 3 + j] = (float)((double)a[i * 3 + 0] * b[0 * 3 + j] + (double)a[i * 3 + 1] * b[1 * 3 + j] +
                             (double)a[i * 3 + 2] * b[2 * 3 + j]);
  // Each entry is a row of a dotted with a column of b, summed in double and rounded to float
  // once.
  memcpy(r, t, sizeof(t));
}

}  // namespace

// Starts with the identity mask already known, so isIdentity() needs no scan of the entries.
SMatrix::SMatrix() : fTypeMask(kIdentity_Mask) { memcpy(fMat, kIdentity, sizeof(fMat)); }

SMatrix::SMatrix(const float values[9]) : fTypeMask(kUnknown_Mask) {
  // A null array gives the identity instead of reading through null.
  if (values)
    memcpy(fMat, values, sizeof(fMat));
  else
    memcpy(fMat, kIdentity, sizeof(fMat)), fTypeMask = kIdentity_Mask;
}

void SMatrix::reset() {
  memcpy(fMat, kIdentity, sizeof(fMat));
  fTypeMask = kIdentity_Mask;
}

void SMatrix::setIdentity() { reset(); }

int SMatrix::isIdentity() const { return getType() == kIdentity_Mask; }

// Recomputes the mask lazily: every setter stores kUnknown_Mask, and the first call after that
// derives the bits from the entries and caches them.
int SMatrix::getType() const {
  if (fTypeMask & kUnknown_Mask) {
    int m = 0;
    // A bottom-right entry other than 1 also counts as perspective, even when both other
    // perspective entries are 0.
    if (fMat[kMPersp0] != 0 || fMat[kMPersp1] != 0 || fMat[kMPersp2] != 1) m |= kPerspective_Mask;
    if (fMat[kMTransX] != 0 || fMat[kMTransY] != 0) m |= kTranslate_Mask;
    if (fMat[kMSkewX] != 0 || fMat[kMSkewY] != 0) m |= kAffine_Mask;
    // A matrix holding only a translation yields kTranslate_Mask alone; each of the four tests
    // adds its bit independently.
    if (fMat[kMScaleX] != 1 || fMat[kMScaleY] != 1) m |= kScale_Mask;
    fTypeMask = m;
  }
  return fTypeMask;
}

void SMatrix::setTypeMask(int mask) { fTypeMask = mask; }

void SMatrix::setMatrix(const float* values, int typeMask) {
  if (!values) return;
  // memmove rather than memcpy, so values may point into this matrix's own array.
  memmove(fMat, values, sizeof(fMat));
  // A given mask is not trusted: the type is recomputed from the values when asked.
  (void)typeMask;
  fTypeMask = kUnknown_Mask;
}

void SMatrix::setTranslate(float dx, float dy) {
  reset();
  fMat[kMTransX] = dx;
  fMat[kMTransY] = dy;
  fTypeMask = kUnknown_Mask;
}

void SMatrix::setScale(float sx, float sy) {
  reset();
  fMat[kMScaleX] = sx;
  fMat[kMScaleY] = sy;
  fTypeMask = kUnknown_Mask;
}

void SMatrix::setScale2(float sx, float sy, float px, float py) {
  // setScale already marks the type unknown, so the translation written below is picked up at the
  // next getType().
  setScale(sx, sy);
  // The translation keeps the pivot fixed: with sx = 2 and px = 10 it is -10, and 2 * 10 - 10 maps
  // x = 10 back to 10.
  fMat[kMTransX] = px - sx * px;
  fMat[kMTransY] = py - sy * py;
}

void SMatrix::setRotate(float degrees) { setRotate2(degrees, 0, 0); }

void SMatrix::setRotate2(float degrees, float px, float py) {
  float s, c;
  SinCos(degrees, &s, &c);
  reset();
  fMat[kMScaleX] = c;
  fMat[kMSkewX] = -s;
  // Taking x' = c*x - s*y + transX and y' = s*x + c*y + transY, the pivot (px, py) maps back to
  // itself.
  fMat[kMTransX] = s * py + (1 - c) * px;
  fMat[kMSkewY] = s;
  fMat[kMScaleY] = c;
  fMat[kMTransY] = -s * px + (1 - c) * py;
  fTypeMask = kUnknown_Mask;
}

void SMatrix::setSkew(float kx, float ky) { setSkew2(kx, ky, 0, 0); }

void SMatrix::setSkew2(float kx, float ky, float px, float py) {
  reset();
  fMat[kMSkewX] = kx;
  // The translation cancels the skew at the pivot: y = py leaves x unchanged, and x = px leaves y
  // unchanged.
  fMat[kMTransX] = -kx * py;
  fMat[kMSkewY] = ky;
  fMat[kMTransY] = -ky * px;
  fTypeMask = kUnknown_Mask;
}

bool SMatrix::invertNonIdentity(SMatrix* out) const {
  const float* m = fMat;
  // Inverts through the adjugate: A, B and C are the cofactors of the first row and also give the
  // determinant.
  double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  double det = a * A + b * B + c * C;
  // A determinant that is near zero or not finite means no usable inverse; out is then left
  // untouched.
  if (!isfinite(det) || fabs(det) < 1e-12) return false;
  // The transposed cofactors, which are divided by det below; for a scale of 2 and 4 the
  // determinant is 8 and the result scales by 0.5 and 0.25.
  double inv[9] = {A, -(b * i - c * h), b * f - c * e, B, a * i - c * g, -(a * f - c * d),
                   C, -(a * h - b * g), a * e - b * d};
  float r[9];
  for (int k = 0; k < 9; k++) {
    r[k] = (float)(inv[k] / det);
    // An entry can still overflow float after the division; that also counts as failure, and out
    // is not written.
    if (!isfinite(r[k])) return false;
  }
  // Passing a null out only tests whether the matrix can be inverted.
  if (out) {
    memcpy(out->fMat, r, sizeof(r));
    out->fTypeMask = kUnknown_Mask;
  }
  return true;
}

SMatrix& SMatrix::setConcat(const SMatrix& a, const SMatrix& b) {
  Mul(fMat, a.fMat, b.fMat);
  fTypeMask = kUnknown_Mask;
  return *this;
}

// postConcat stores other * this, so other acts after this: setScale(2, 2) followed by
// postTranslate(10, 0) maps (1, 0) to (2, 0) and then to (12, 0). preConcat stores this * other,
// so other acts first.
SMatrix& SMatrix::postConcat(const SMatrix& other) { return setConcat(other, *this); }
SMatrix& SMatrix::preConcat(const SMatrix& other) { return setConcat(*this, other); }

SMatrix& SMatrix::postTranslate(float dx, float dy) {
  SMatrix t;
  t.setTranslate(dx, dy);
  return postConcat(t);
}

SMatrix& SMatrix::postScale(float sx, float sy) {
  SMatrix t;
  t.setScale(sx, sy);
  return postConcat(t);
}

SMatrix& SMatrix::postScale(float sx, float sy, float px, float py) {
  SMatrix t;
  t.setScale2(sx, sy, px, py);
  return postConcat(t);
}

SMatrix& SMatrix::postRotate(float degrees) {
  SMatrix t;
  t.setRotate(degrees);
  return postConcat(t);
}

SMatrix& SMatrix::postRotate(float degrees, float px, float py) {
  SMatrix t;
  t.setRotate2(degrees, px, py);
  return postConcat(t);
}

SMatrix& SMatrix::postSkew(float kx, float ky) {
  SMatrix t;
  t.setSkew(kx, ky);
  return postConcat(t);
}

SMatrix& SMatrix::postSkew(float kx, float ky, float px, float py) {
  SMatrix t;
  t.setSkew2(kx, ky, px, py);
  return postConcat(t);
}

void SMatrix::mapXY(float x, float y, float* outX, float* outY) const {
  const float* m = fMat;
  double nx = (double)m[0] * x + (double)m[1] * y + m[2];
  double ny = (double)m[3] * x + (double)m[4] * y + m[5];
  if (getType() & kPerspective_Mask) {
    double w = (double)m[6] * x + (double)m[7] * y + m[8];
    // When w is 0 the point is returned without division rather than becoming infinite.
    if (w != 0) {
      nx /= w;
      ny /= w;
    }
  }
  if (outX) *outX = (float)nx;
  if (outY) *outY = (float)ny;
}

void SMatrix::mapPoints(float* dst, const float* src, int count) const {
  if (!dst || !src) return;
  // Points are interleaved x,y pairs, and dst may equal src because each pair is read before it is
  // written; a count of zero or less maps nothing.
  for (int k = 0; k < count; k++) mapXY(src[2 * k], src[2 * k + 1], &dst[2 * k], &dst[2 * k + 1]);
}

// Compares raw bits, so 0 and -0 differ, and the cached type masks are ignored.
bool SMatrix::operator==(const SMatrix& o) const { return memcmp(fMat, o.fMat, sizeof(fMat)) == 0; }

}  // namespace KUVO
