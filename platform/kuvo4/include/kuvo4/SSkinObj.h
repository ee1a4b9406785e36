// The framework's skin object (headless: kept as state, nothing drawn).
#pragma once
#include <string>

#include "ISkinObj.h"
#include "SObjectImpl.h"

namespace KUVO {

// A skin of some class (imglist, imgframe, ... : the element name of its definition) with its
// states, its size per state, margins, alpha and scale, set from attributes (README): "states",
// "width", "height", "margin" ("l,t,r,b", "h,v" or one value), "alpha" (0-255), "vertical"
// (states stacked downwards); every attribute is also kept as an IObject attribute. Drawing records
// what was drawn (the state's index, the alpha, the rectangle) and draws nothing; a draw without a
// rectangle or with an index outside the states is not made.
// Skins are counted: what keeps one (an image control, an item panel, a menu's icons) holds a
// reference. The pool's skins live as long as the process; a copy that Scale makes goes with its
// last Release, which a script may give at any time.
class KUVO_EXPORT SSkinObj : public TObjRefImpl<TObjectImpl<ISkinObj>> {
 public:
  explicit SSkinObj(const wchar_t* pszClass, int nScale = 100);
  virtual ~SSkinObj();

  // ---- IObject ----
  const wchar_t* GetObjectClass() const override { return m_class.c_str(); }
  // Its own class name, or "skin" (every skin).
  BOOL IsClass(const wchar_t* lpszName) const override;
  int GetObjectType() const override { return SOT_Skin; }
  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) override;

  // ---- ISkinObj ----
  void DrawByState2(IRenderTarget* pRT, const tagRECT* rcDraw, UINT dwState, BYTE byAlpha) const override;
  void DrawByState(IRenderTarget* pRT, const tagRECT* rcDraw, UINT dwState) const override;
  void DrawByIndex2(IRenderTarget* pRT, const tagRECT* rcDraw, int iState, BYTE byAlpha) const override;
  void DrawByIndex(IRenderTarget* pRT, const tagRECT* rcDraw, int iState) const override;
  tagSIZE GetSkinSize() const override;
  int GetStates() const override { return m_nStates; }
  BYTE GetAlpha() const override { return m_byAlpha; }
  void SetAlpha(BYTE byAlpha) override { m_byAlpha = byAlpha; }
  void OnColorize(UINT cr) override { m_crColorize = cr; }
  int GetScale() const override { return m_nScale; }
  BOOL IsScalable() const override { return TRUE; }
  // The pool's copy at that scale for a skin of the pool, else a new copy; NULL outside 1..1000.
  ISkinObj* Scale(int nScale) override;

  // ---- the stand-in's own ----
  // The margins at the skin's scale.
  tagRECT GetMargin() const;
  UINT GetColorize() const { return m_crColorize; }
  BOOL IsVertical() const { return m_bVertical; }
  // A new skin of the same definition at `nScale` percent (one reference for the caller).
  SSkinObj* Clone(int nScale) const;
  // The last draw made: how many so far, and the index, alpha and rectangle of the last one.
  struct DrawRecord {
    int count = 0;
    int index = -1;
    BYTE alpha = 0;
    tagRECT rect = {0, 0, 0, 0};
  };
  const DrawRecord& GetLastDraw() const { return m_lastDraw; }

 private:
  void Draw(const tagRECT* rcDraw, int index, BYTE alpha) const;
  // The size of the image `src` names (a resource "type:name"; no file paths), 0 x 0 if none.
  static tagSIZE ImageSize(const wchar_t* src);
  int Scaled(int v) const;

  std::wstring m_class;
  int m_nScale;
  int m_nStates;
  tagSIZE m_given;   // "width" and "height", -1 when not given (at 100 percent)
  tagSIZE m_image;   // the size of the "src" image, split into the states along their direction
  tagRECT m_margin;  // at 100 percent
  BYTE m_byAlpha;
  BOOL m_bVertical;
  UINT m_crColorize;
  mutable DrawRecord m_lastDraw;
};

}  // namespace KUVO
