// The framework's normalisation of screen scales.
#include "Geometry.h"
#include "kuvo4/SDpiHandler.h"

namespace KUVO {

int SDpiScale::NormalizeScale(int nScale) {
  if (nScale <= 100) return 100;
  if (nScale >= 500) return 500;
  return (nScale + 12) / 25 * 25;
}

tagRECT SDpiScale::ScaleAboutCentre(const tagRECT& rc, int nScale) { return ScaledAboutCentre(rc, nScale); }

}  // namespace KUVO
