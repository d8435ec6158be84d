#pragma once
// The display tree: nodes with a rectangle, a position and a priority, drawn back to front, that
// remember what changed since the last repaint as screen rectangles. The window screen is the root
// and repaints only the cells those rectangles touch.
//
// Setters only store values and set change flags; the update walk (`UpdateDirty`) turns the flags
// into dirty screen areas: a moved node dirties where it was and where it is, a hidden or removed
// node where it was, `Invalidate` the given part of where it is.

#include <cstdint>
#include <vector>

#include "gfx/bitmap_types.h"
#include "gfx/dib_surface.h"

class DirtyTileMap;

class DisplayNode {
 public:
  // Change flag bits.
  static constexpr uint32_t kChangedGeometry = 1;
  static constexpr uint32_t kChangedPosition = 2;
  static constexpr uint32_t kChangedVisibility = 4;

  explicit DisplayNode(DisplayNode* parent = nullptr);
  DisplayNode(const DisplayNode&) = delete;
  DisplayNode& operator=(const DisplayNode&) = delete;
  // Deletes the children (the last one first) and leaves the parent, whose area is then repainted.
  virtual ~DisplayNode();

  virtual bool SetVisible(bool visible);  // returns the previous visibility
  virtual bool SetPosition(int32_t x, int32_t y);
  // Without a parent nothing changes; returns the previous priority.
  virtual int32_t SetPriority(int32_t priority);
  virtual bool SetOrigin(int32_t x, int32_t y);
  // Null, or a rectangle of negative width or height, gives an empty rect. On a root it also starts
  // the dirty state of the whole tree afresh.
  virtual bool SetRect(const Rect* rect);
  // Moves the node under another parent and returns the old one. The node itself or one of its own
  // descendants is refused (null is returned and nothing changes): either would make a cycle. Null
  // detaches the node, which then stands alone as a root.
  virtual DisplayNode* SetParent(DisplayNode* parent);
  virtual void OnUpdate() {}
  virtual void OnInvalidated() {}
  // Draws the node's `part` (in its own coordinates) into the target, whose origin offset and clip the
  // walk has set; true to draw the children as well.
  virtual bool Draw(DibSurface* target, const Rect* part);
  virtual void DrawOverlay(DibSurface* target, const Rect* part);

  bool SetSize(int32_t width, int32_t height);
  // Null: the whole rect; otherwise the union with the part already invalid, cut to the rect.
  void Invalidate(const Rect* part);
  bool SetClipChildren(bool clip);  // returns the previous setting
  void AddChild(DisplayNode* child);
  bool RemoveChild(DisplayNode* child);
  bool Collect(bool force, bool moved);
  // The update walk from this node as the root: marks the dirty screen areas in the map (none given:
  // only the node state advances) and returns whether anything was marked.
  bool UpdateDirty(DirtyTileMap* map, bool incremental);
  // Draws the part of the tree inside `area` (screen coordinates; null: the node's own rect) so that
  // the area's top-left lands at (x, y) of the target; the target's origin and clip are kept.
  void Render(DibSurface* target, int32_t x, int32_t y, const Rect* area);
  void ResetDirty();

  DisplayNode* Parent() const { return parent_; }
  const Rect& GetRect() const { return rect_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t OriginX() const { return originX_; }
  int32_t OriginY() const { return originY_; }
  bool IsVisible() const { return visible_; }
  int32_t Priority() const { return priority_; }
  bool ClipsChildren() const { return clipChildren_; }
  uint32_t ChangeFlags() const { return changeFlags_; }
  const Rect& InvalidRect() const { return invalid_; }
  const Rect& LastScreenRect() const { return lastScreen_; }
  const std::vector<DisplayNode*>& Children() const { return children_; }

 private:
  bool IsAncestorOf(const DisplayNode* node) const;
  void SortChildren();
  bool UpdateWalk(DirtyTileMap* map, int32_t x, int32_t y, const Rect& clip, bool incremental);
  struct DrawState;
  void DrawWalk(const DrawState& state, int32_t x, int32_t y, const Rect& clip);

  DisplayNode* parent_ = nullptr;
  Rect rect_{};
  int32_t x_ = 0;
  int32_t y_ = 0;
  bool visible_ = true;
  Rect invalid_{};
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  int32_t priority_ = 0;
  bool clipChildren_ = true;
  bool invalidated_ = false;
  Rect collected_{};
  Rect lastScreen_{};
  bool childrenNeedSort_ = false;
  uint32_t changeFlags_ = 0;
  std::vector<DisplayNode*> children_;
};

// A node that shows part of a surface through its blit parameters. Its rect is both where it draws
// (in its own coordinates) and the source rectangle on the surface.
class ImageNode : public DisplayNode {
 public:
  explicit ImageNode(DisplayNode* parent = nullptr, DibSurface* surface = nullptr,
                     const Rect* source = nullptr);

  // Null with a surface set means the whole surface.
  bool SetRect(const Rect* rect) override;
  bool Draw(DibSurface* target, const Rect* part) override;
  // Stores the surface (not owned) and sets the rect from `source`; returns the previous surface.
  virtual DibSurface* SetSurface(DibSurface* surface, const Rect* source);

  // Null gives all zeros; with `invalidate` the whole node is repainted.
  void SetBlitParams(const BlitParams* params, bool invalidate);
  const BlitParams& GetBlitParams() const { return params_; }
  DibSurface* GetSurface() const { return surface_; }

 private:
  DibSurface* surface_ = nullptr;
  BlitParams params_{};
};

// Rectangle helpers of the display code (right and bottom exclusive).
bool IsRectEmpty(const Rect& r);
// The overlap of a and b; false (and an all-zero result) when they do not overlap.
bool IntersectRect(Rect* out, const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty one adds nothing.
Rect UnionRect(const Rect& a, const Rect& b);
