// 2-D transforms: a 3x3 float matrix stored row by row as
// [scaleX, skewX, transX, skewY, scaleY, transY, persp0, persp1, persp2].
// A point maps as x' = scaleX*x + skewX*y + transX, y' = skewY*x + scaleY*y + transY (divided by
// persp0*x + persp1*y + persp2 when that row is not [0 0 1]). The post* steps concatenate after the
// present transform: M' = T * M. Angles are in degrees.
#pragma once

namespace KUVO {

struct IMatrix {
  virtual float* GetData() = 0;  // the nine values in storage order
  virtual void reset() = 0;      // identity
  virtual void setIdentity() = 0;
  virtual int isIdentity() const = 0;
  virtual void setTranslate(float dx, float dy) = 0;
  virtual void setScale(float sx, float sy) = 0;
  virtual void setScale2(float sx, float sy, float px, float py) = 0;  // about pivot (px, py)
  virtual void setRotate(float degrees) = 0;
  virtual void setRotate2(float degrees, float px, float py) = 0;
  virtual void setSkew(float kx, float ky) = 0;
  virtual void setSkew2(float kx, float ky, float px, float py) = 0;
};

class SMatrix : public IMatrix {
 public:
  enum {
    kMScaleX = 0,
    kMSkewX,
    kMTransX,
    kMSkewY,
    kMScaleY,
    kMTransY,
    kMPersp0,
    kMPersp1,
    kMPersp2,
  };
  // Type mask bits; kUnknown_Mask means "recompute when asked".
  enum {
    kIdentity_Mask = 0,
    kTranslate_Mask = 0x01,
    kScale_Mask = 0x02,
    kAffine_Mask = 0x04,
    kPerspective_Mask = 0x08,
    kUnknown_Mask = 0x80,
  };

  float fMat[9];

  SMatrix();  // identity
  explicit SMatrix(const float values[9]);

  float* GetData() override { return fMat; }
  const float* GetData() const { return fMat; }
  void reset() override;
  void setIdentity() override;
  int isIdentity() const override;
  void setTranslate(float dx, float dy) override;
  void setScale(float sx, float sy) override;
  void setScale2(float sx, float sy, float px, float py) override;
  void setRotate(float degrees) override;
  void setRotate2(float degrees, float px, float py) override;
  void setSkew(float kx, float ky) override;
  void setSkew2(float kx, float ky, float px, float py) override;

  // Copies nine values (a null pointer changes nothing) and sets the type mask.
  void setMatrix(const float* values, int typeMask = kUnknown_Mask);
  void setTypeMask(int mask);
  int getType() const;  // kIdentity_Mask or an OR of the other bits

  // Element access: indexes outside 0..8 read 0 and write nothing.
  float get(int index) const { return index >= 0 && index < 9 ? fMat[index] : 0.0f; }
  void set(int index, float value) {
    if (index < 0 || index >= 9) return;
    fMat[index] = value;
    setTypeMask(kUnknown_Mask);
  }
  // Inverse into out (may be null or this); false, with out untouched, when not invertible.
  bool invert(SMatrix* out) const {
    if (isIdentity()) {
      if (out) out->reset();
      return true;
    }
    return invertNonIdentity(out);
  }
  bool invertNonIdentity(SMatrix* out) const;

  SMatrix& postTranslate(float dx, float dy);
  SMatrix& postScale(float sx, float sy);
  SMatrix& postScale(float sx, float sy, float px, float py);
  SMatrix& postRotate(float degrees);
  SMatrix& postRotate(float degrees, float px, float py);
  SMatrix& postSkew(float kx, float ky);
  SMatrix& postSkew(float kx, float ky, float px, float py);
  SMatrix& postConcat(const SMatrix& other);               // this = other * this
  SMatrix& preConcat(const SMatrix& other);                // this = this * other
  SMatrix& setConcat(const SMatrix& a, const SMatrix& b);  // this = a * b

  // Maps count points given as x,y pairs; src and dst may be the same array.
  void mapPoints(float* dst, const float* src, int count) const;
  void mapXY(float x, float y, float* outX, float* outY) const;

  bool operator==(const SMatrix& o) const;
  bool operator!=(const SMatrix& o) const { return !(*this == o); }

 private:
  mutable int fTypeMask;
};

}  // namespace KUVO
