// Skins: the framework's drawable resources, drawn by state or by index. Slot order is a binary
// contract: append only.
#pragma once
#include "IObject.h"

namespace KUVO {

struct IRenderTarget;

// Slots after those of IObject.
struct ISkinObj : public IObject {
  virtual void DrawByState2(IRenderTarget* pRT, const tagRECT* rcDraw, UINT dwState, BYTE byAlpha) const = 0;
  virtual void DrawByState(IRenderTarget* pRT, const tagRECT* rcDraw, UINT dwState) const = 0;
  virtual void DrawByIndex2(IRenderTarget* pRT, const tagRECT* rcDraw, int iState, BYTE byAlpha) const = 0;
  virtual void DrawByIndex(IRenderTarget* pRT, const tagRECT* rcDraw, int iState) const = 0;
  // The size of one state at the skin's scale.
  virtual tagSIZE GetSkinSize() const = 0;
  virtual int GetStates() const = 0;
  virtual BYTE GetAlpha() const = 0;
  virtual void SetAlpha(BYTE byAlpha) = 0;
  // Tints the skin with a colour (0 takes the tint away).
  virtual void OnColorize(UINT cr) = 0;
  virtual int GetScale() const = 0;
  // Whether Scale can make copies at other scales.
  virtual BOOL IsScalable() const = 0;
  // The same skin at `nScale` percent, with one reference for the caller; NULL when there is none.
  virtual ISkinObj* Scale(int nScale) = 0;
};

}  // namespace KUVO
