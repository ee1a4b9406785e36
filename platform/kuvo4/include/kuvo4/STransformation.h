// A transformation: an alpha (0..1) and a 3x3 row-major matrix (x' = m0 x + m1 y + m2,
// y' = m3 x + m4 y + m5).
#pragma once
#include <cmath>

#include "IAnimation.h"

namespace KUVO {

class STransformation : public ITransformation {
 public:
  STransformation() { Clear(); }
  float GetAlpha() const override { return m_alpha; }
  void SetAlpha(float alpha) override { m_alpha = alpha; }
  const float* GetMatrix() const override { return m_mtx; }
  float* GetMatrixW() override { return m_mtx; }
  void Clear() override {
    m_alpha = 1.f;
    for (int i = 0; i < 9; ++i) m_mtx[i] = (i % 4 == 0) ? 1.f : 0.f;
  }
  // this = other x this (other applied after).
  void PostConcat(const float* o) {
    float r[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        r[i * 3 + j] = o[i * 3] * m_mtx[j] + o[i * 3 + 1] * m_mtx[3 + j] + o[i * 3 + 2] * m_mtx[6 + j];
    for (int i = 0; i < 9; ++i) m_mtx[i] = r[i];
  }
  void Compose(const ITransformation* t) {
    m_alpha *= t->GetAlpha();
    PostConcat(t->GetMatrix());
  }
  void PostTranslate(float dx, float dy) {
    const float o[9] = {1, 0, dx, 0, 1, dy, 0, 0, 1};
    PostConcat(o);
  }
  void PostScale(float sx, float sy, float px, float py) {
    PostTranslate(-px, -py);
    const float o[9] = {sx, 0, 0, 0, sy, 0, 0, 0, 1};
    PostConcat(o);
    PostTranslate(px, py);
  }
  void PostRotate(float degrees, float px, float py) {
    float r = degrees * (float)M_PI / 180.f, c = cosf(r), s = sinf(r);
    PostTranslate(-px, -py);
    const float o[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    PostConcat(o);
    PostTranslate(px, py);
  }

 private:
  float m_alpha;
  float m_mtx[9];
};

}  // namespace KUVO
