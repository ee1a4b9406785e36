/*
 * Checks the 3x3 float matrix against results worked by hand. It covers the setters, the post
 * steps that apply after the present transform, and inversion, including in-place, singular and
 * perspective inversion. It also covers index access, type masks and calls through the interface
 * pointer. Each point check goes through ExpectMaps, which maps one point and compares both
 * coordinates.
 */
#include <gtest/gtest.h>
#include <nollia4.h>

#include <functional>

using namespace KUVO;

namespace {

// A tolerance of 1e-4 absorbs rounding from sines and cosines. `what` names the failing case in
// the message.
void ExpectMaps(const SMatrix& m, float x, float y, float ex, float ey, const char* what) {
  float ox, oy;
  m.mapXY(x, y, &ox, &oy);
  EXPECT_NEAR(ox, ex, 1e-4) << what;
  EXPECT_NEAR(oy, ey, 1e-4) << what;
}

TEST(SMatrix, SettersMapPointsAsComputedByHand) {
  struct Case {
    const char* what;
    std::function<void(SMatrix&)> set;
    float x, y, ex, ey;
  };
  // Worked cases: scaling by 2 about (10,10) sends 11→10+2·1=12 and 12→10+2·2=14. Rotating (2,0)
  // by 30 gives (2·cos30, 2·sin30)=(1.732,1). Skew 0.5 sends (0,2) to x=0+0.5·2=1. The skew pivot
  // (0,4) is the point itself, so it stays put.
  const Case cases[] = {
      {"translate", [](SMatrix& m) { m.setTranslate(3, -2); }, 1, 1, 4, -1},
      {"scale", [](SMatrix& m) { m.setScale(2, 3); }, 1, 1, 2, 3},
      {"scale about pivot", [](SMatrix& m) { m.setScale2(2, 2, 10, 10); }, 11, 12, 12, 14},
      {"rotate 90", [](SMatrix& m) { m.setRotate(90); }, 1, 0, 0, 1},
      {"rotate 30", [](SMatrix& m) { m.setRotate(30); }, 2, 0, 1.7320508f, 1},
      {"rotate about pivot", [](SMatrix& m) { m.setRotate2(180, 5, 5); }, 6, 5, 4, 5},
      {"skew", [](SMatrix& m) { m.setSkew(0.5f, 0); }, 0, 2, 1, 2},
      {"skew about pivot", [](SMatrix& m) { m.setSkew2(1, 0, 0, 4); }, 0, 4, 0, 4},
      {"reset",
       [](SMatrix& m) {
         m.setScale(5, 5);
         m.reset();
       },
       7, 8, 7, 8},
  };
  for (const Case& c : cases) {
    // Each case starts from a freshly constructed matrix, so the setter is applied to identity.
    SMatrix m;
    c.set(m);
    ExpectMaps(m, c.x, c.y, c.ex, c.ey, c.what);
  }
  SMatrix r;
  r.setRotate(90);
  EXPECT_EQ(r.get(SMatrix::kMScaleX), 0.0f);  // exact for right angles
  // SkewX holds −sin, which is what sends (1,0) to (0,1) in the 90 case above.
  EXPECT_EQ(r.get(SMatrix::kMSkewX), -1.0f);
}

TEST(SMatrix, PostStepsApplyAfterThePresentTransform) {
  SMatrix m;
  m.setTranslate(10, 0);
  m.postScale(2, 2);  // translate first, then scale
  // (1,1) is translated to (11,1), then scaled to (22,2).
  ExpectMaps(m, 1, 1, 22, 2, "translate then scale");

  SMatrix n;
  n.setScale(2, 2);
  n.postTranslate(10, 0);
  // (1,1) is scaled to (2,2), then translated to (12,2).
  ExpectMaps(n, 1, 1, 12, 2, "scale then translate");

  SMatrix r;
  r.setTranslate(1, 0);
  r.postRotate(90);
  // The origin moves to (1,0), and rotating 90 carries it to (0,1).
  ExpectMaps(r, 0, 0, 0, 1, "translate then rotate");

  SMatrix s;
  s.postSkew(1, 0);
  s.postTranslate(0, 5);
  // Skew with kx=1 sends (0,1) to (1,1), and translating gives (1,6).
  ExpectMaps(s, 0, 1, 1, 6, "skew then translate");

  float pts[4] = {1, 1, 2, 0};
  // Source and destination are the same array of interleaved x,y pairs. (2,0) goes to (12,0), then
  // to (24,0).
  m.mapPoints(pts, pts, 2);
  EXPECT_FLOAT_EQ(pts[0], 22);
  EXPECT_FLOAT_EQ(pts[2], 24);
  EXPECT_FLOAT_EQ(pts[3], 0);
}

TEST(SMatrix, Inversion) {
  SMatrix m;
  m.setRotate2(33, 4, 5);
  m.postScale(2, 0.5f);
  m.postTranslate(-7, 3);
  SMatrix inv;
  ASSERT_TRUE(m.invert(&inv));
  float x, y;
  m.mapXY(3, 9, &x, &y);
  ExpectMaps(inv, x, y, 3, 9, "inverse undoes");

  SMatrix self = m;
  // Inverting into itself must give the same matrix as inverting into a separate one.
  ASSERT_TRUE(self.invert(&self));
  EXPECT_TRUE(self == inv);

  SMatrix singular;
  singular.setScale(0, 1);
  SMatrix out;
  out.setTranslate(1, 2);
  // A zero scale leaves no inverse. On failure the destination keeps its earlier translate.
  EXPECT_FALSE(singular.invert(&out));
  EXPECT_FLOAT_EQ(out.get(SMatrix::kMTransX), 1);  // untouched
  // With no destination, invert only reports whether an inverse exists.
  EXPECT_TRUE(m.invert(nullptr));

  SMatrix id;
  EXPECT_TRUE(id.invert(&out));
  EXPECT_TRUE(out.isIdentity());

  // A bottom row of 0.001,0,1 makes w=0.001·100+1=1.1, so (100,50) maps to about (90.9,45.45)
  // before the inverse restores it.
  const float persp[9] = {1, 0, 0, 0, 1, 0, 0.001f, 0, 1};
  SMatrix p(persp);
  ASSERT_TRUE(p.invert(&inv));
  p.mapXY(100, 50, &x, &y);
  ExpectMaps(inv, x, y, 100, 50, "perspective");
}

TEST(SMatrix, IndexesAndTypes) {
  SMatrix m;
  EXPECT_EQ(m.getType(), SMatrix::kIdentity_Mask);
  m.set(2, 7.5f);
  EXPECT_FLOAT_EQ(m.get(2), 7.5f);
  EXPECT_FLOAT_EQ(m.GetData()[2], 7.5f);
  EXPECT_FALSE(m.isIdentity());
  // Element 2 alone being nonzero reads as a pure translation.
  EXPECT_EQ(m.getType(), SMatrix::kTranslate_Mask);
  // Out-of-range indices are ignored on write and read back as 0. The following loop confirms that
  // 99 landed nowhere.
  for (int bad : {-1, 9, 1000}) {
    m.set(bad, 99);
    EXPECT_EQ(m.get(bad), 0.0f);
  }
  for (int i = 0; i < 9; i++) EXPECT_NE(m.get(i), 99.0f);

  m.setRotate(45);
  // At 45 degrees both cosine and sine are nonzero, so the scale and affine bits are both set.
  EXPECT_EQ(m.getType(), SMatrix::kAffine_Mask | SMatrix::kScale_Mask);
  const float vals[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // kUnknown_Mask makes the type be recomputed from the values. A null array leaves identity.
  m.setMatrix(vals, SMatrix::kUnknown_Mask);
  EXPECT_TRUE(m.isIdentity());
  m.setMatrix(nullptr);
  EXPECT_TRUE(m.isIdentity());
  m.GetData()[4] = 3;  // written directly: the mask must be refreshed by the writer
  m.setTypeMask(SMatrix::kUnknown_Mask);
  // After the refresh, the 3 written at element 4 reads as a scale.
  EXPECT_EQ(m.getType(), SMatrix::kScale_Mask);

  // Calls through the IMatrix base act on the same object.
  IMatrix* i = &m;
  i->setTranslate(1, 2);
  EXPECT_FALSE(i->isIdentity());
  i->setIdentity();
  EXPECT_TRUE(i->isIdentity());
}

}  // namespace
