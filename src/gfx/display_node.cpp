/*
 * Maintains a tree of rectangles, works out which screen areas a change has made stale, and draws
 * the tree into a surface. The update walk marks the areas that Collect gathers from changed
 * nodes, then the current ones, and records what each node shows in lastScreen_ for the next
 * change. The drawing walk derives the same placement from the parents and sets the target's
 * origin and clip before each Draw. Parents own their children, while an image node only refers to
 * its surface.
 */
#include "gfx/display_node.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/tile_screen.h"

// Inverted rectangles count as empty too; IntersectRect relies on this, since two rectangles that
// lie apart give left > right.
bool IsRectEmpty(const Rect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

bool IntersectRect(Rect* out, const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (IsRectEmpty(r)) {
    *out = Rect{};
    return false;
  }
  *out = r;
  return true;
}

Rect UnionRect(const Rect& a, const Rect& b) {
  if (IsRectEmpty(a)) return IsRectEmpty(b) ? Rect{} : b;
  if (IsRectEmpty(b)) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

namespace {

Rect Offset(const Rect& r, int32_t dx, int32_t dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

// A node with a parent must come from `new`, because the parent's destructor deletes the children
// it still holds.
DisplayNode::DisplayNode(DisplayNode* parent) : parent_(parent) {
  if (parent_) parent_->AddChild(this);
}

DisplayNode::~DisplayNode() {
  // Each child leaves this node's array in its own destructor.
  while (!children_.empty()) delete children_.back();
  // RemoveChild calls back into this node's Collect, so the members must still be alive. The
  // deleted children have already added their last areas to collected_, which the parent now takes
  // over.
  if (parent_) parent_->RemoveChild(this);
}

bool DisplayNode::SetVisible(bool visible) {
  bool previous = visible_;
  if (visible != visible_) {
    visible_ = visible;
    // kChangedVisibility lets Collect through a node that has just been hidden; otherwise its old
    // area would never be given up.
    changeFlags_ |= kChangedGeometry | kChangedVisibility;
  }
  return previous;
}

bool DisplayNode::SetPosition(int32_t x, int32_t y) {
  if (x != x_ || y != y_) {
    x_ = x;
    y_ = y;
    changeFlags_ |= kChangedGeometry | kChangedPosition;
  }
  return true;
}

int32_t DisplayNode::SetPriority(int32_t priority) {
  int32_t previous = priority_;
  if (!parent_) return previous;
  if (priority != priority_) {
    priority_ = priority;
    // Sorting waits for the next walk, so several changes cost one sort.
    parent_->childrenNeedSort_ = true;
    changeFlags_ |= kChangedGeometry;
  }
  return previous;
}

// The origin moves the node and its whole subtree, and the rect and the clipping decide where the
// children show: each marks the children as moved too, so that the places they covered are collected
// afresh. (Marking the geometry alone left the children's last screen areas stale, and a later move of
// a child then repainted the wrong place.)
bool DisplayNode::SetOrigin(int32_t x, int32_t y) {
  if (x != originX_ || y != originY_) {
    originX_ = x;
    originY_ = y;
    changeFlags_ |= kChangedGeometry | kChangedPosition;
  }
  return true;
}

bool DisplayNode::SetRect(const Rect* rect) {
  if (!rect || rect->right < rect->left || rect->bottom < rect->top) {
    rect_ = Rect{};
  } else {
    rect_ = *rect;
  }
  changeFlags_ |= kChangedGeometry | kChangedPosition;
  // This clears the flags set above. Each node's full rect becomes invalid instead, so the next
  // update marks what is visible without collecting old areas.
  if (!parent_) ResetDirty();
  return true;
}

// The search starts at `node` itself, so a node counts as its own ancestor, and SetParent thereby
// refuses it as its own parent.
bool DisplayNode::IsAncestorOf(const DisplayNode* node) const {
  for (const DisplayNode* p = node; p; p = p->parent_) {
    if (p == this) return true;
  }
  return false;
}

DisplayNode* DisplayNode::SetParent(DisplayNode* parent) {
  if (parent == parent_) return parent_;
  if (parent && IsAncestorOf(parent)) return nullptr;
  DisplayNode* previous = parent_;
  // The old parent must take over the node's last screen area before the node leaves, or the
  // vacated place would not be repainted.
  if (previous) previous->RemoveChild(this);
  if (parent) parent->AddChild(this);
  parent_ = parent;
  return previous;
}

// By default a node draws nothing itself and lets its children draw, so it can serve as a plain
// group.
bool DisplayNode::Draw(DibSurface*, const Rect*) {
  return true;
}
void DisplayNode::DrawOverlay(DibSurface*, const Rect*) {}

bool DisplayNode::SetSize(int32_t width, int32_t height) {
  Rect r{rect_.left, rect_.top, rect_.left + width, rect_.top + height};
  // Goes through the virtual SetRect, so on an image node a new size also changes the part of the
  // surface shown.
  return SetRect(&r);
}

void DisplayNode::Invalidate(const Rect* part) {
  if (!part) {
    invalid_ = rect_;
  } else {
    IntersectRect(&invalid_, UnionRect(invalid_, *part), rect_);
  }
  // No change flag is set, so Collect is not triggered and the old area is not marked: this is a
  // repaint in place. The flag makes the walk call OnInvalidated once, when some of the area is
  // visible.
  invalidated_ = true;
}

bool DisplayNode::SetClipChildren(bool clip) {
  bool previous = clipChildren_;
  clipChildren_ = clip;
  changeFlags_ |= kChangedGeometry | kChangedPosition;
  return previous;
}

void DisplayNode::AddChild(DisplayNode* child) {
  // The child's parent_ is not set here; the constructor and SetParent do that themselves.
  children_.push_back(child);
  childrenNeedSort_ = true;
  changeFlags_ |= kChangedGeometry;
}

bool DisplayNode::RemoveChild(DisplayNode* child) {
  auto found = std::find(children_.begin(), children_.end(), child);
  if (found == children_.end()) return false;
  // Forced, so that a hidden or unchanged child also gives up its areas. They move into this
  // node's collected_, which the next update marks even without a change flag.
  child->Collect(true, true);
  collected_ = UnionRect(collected_, child->collected_);
  child->collected_ = Rect{};
  children_.erase(found);
  return true;
}

bool DisplayNode::Collect(bool force, bool moved) {
  uint32_t flags = changeFlags_;
  changeFlags_ = 0;
  if (!visible_ && !force && !(flags & kChangedVisibility)) return false;
  // The areas of clipped children lie within this node's own, so they are visited only when the
  // node has moved and their places must be worked out again.
  if (!clipChildren_ || moved || (flags & kChangedPosition)) {
    bool childForce = force || (flags & kChangedVisibility);
    bool childMoved = moved || (flags & kChangedPosition);
    for (DisplayNode* child : children_) {
      if (child->Collect(childForce, childMoved)) {
        collected_ = UnionRect(collected_, child->collected_);
        child->collected_ = Rect{};
      }
    }
  }
  // With the next line this covers both places of a moved node: a 10 wide node going from 0 to 20
  // has 0..10 collected from lastScreen_ and 20..30 marked through invalid_.
  invalid_ = rect_;
  collected_ = UnionRect(collected_, lastScreen_);
  return true;
}

// Priorities ascend, so a higher one is drawn later and ends up on top.
void DisplayNode::SortChildren() {
  if (!childrenNeedSort_) return;
  childrenNeedSort_ = false;
  // Stable: equal priorities keep the order in which the children joined.
  std::stable_sort(children_.begin(), children_.end(),
                   [](const DisplayNode* a, const DisplayNode* b) { return a->priority_ < b->priority_; });
}

bool DisplayNode::UpdateDirty(DirtyTileMap* map, bool incremental) {
  return UpdateWalk(map, 0, 0, rect_, incremental);
}

bool DisplayNode::UpdateWalk(DirtyTileMap* map, int32_t x, int32_t y, const Rect& clip, bool incremental) {
  bool changed = false;
  // Runs before the flags are read, so changes made in OnUpdate count in the same walk.
  if (incremental) OnUpdate();
  if (changeFlags_) Collect(false, false);
  // Comes before the visibility test, because a node that has just been hidden must still mark
  // where it was.
  if (!IsRectEmpty(collected_)) {
    if (map) map->MarkRect(&collected_);
    collected_ = Rect{};
    changed = true;
  }
  if (parent_) {
    if (!visible_) return changed;
    x += originX_ + x_;
    y += originY_ + y_;
  }
  if (!IsRectEmpty(invalid_)) {
    const bool whole = invalid_ == rect_;
    // invalid_ is in the node's own coordinates. With rect_.left 50 and the node at x 10, the part
    // 60..70 lands at 20..30.
    Rect screen = Offset(invalid_, x - rect_.left, y - rect_.top);
    Rect visible;
    if (IntersectRect(&visible, screen, clip)) {
      // Only a whole repaint may update lastScreen_. Recording a 10 x 10 part of a 100 x 100 node
      // would leave the rest behind when the node next moves.
      if (whole) lastScreen_ = visible;
      if (map) map->MarkRect(&visible);
      if (invalidated_) {
        invalidated_ = false;
        OnInvalidated();
      }
      changed = true;
    } else if (whole) {
      lastScreen_ = Rect{};
    }
    invalid_ = Rect{};
  }
  // Children that cannot show are not visited at all: they get no OnUpdate and keep their change
  // flags for a later walk.
  if (clipChildren_ && IsRectEmpty(lastScreen_)) return changed;
  const Rect& childClip = clipChildren_ && parent_ ? lastScreen_ : clip;
  // A root's own rectangle stays at the screen origin; its position and origin shift only the
  // children, as in DrawWalk.
  if (!parent_) {
    x += originX_ + x_;
    y += originY_ + y_;
  }
  SortChildren();
  // Unlike ||, |= does not short-circuit, so each child is walked even after an earlier one
  // reported a change.
  for (DisplayNode* child : children_) changed |= child->UpdateWalk(map, x, y, childClip, incremental);
  return changed;
}

// Screen coordinates become target coordinates by adding (dx, dy).
struct DisplayNode::DrawState {
  DibSurface* target;
  int32_t dx;
  int32_t dy;
};

void DisplayNode::DrawWalk(const DrawState& state, int32_t x, int32_t y, const Rect& clip) {
  if (parent_ && !visible_) return;
  if (parent_) {
    x += originX_ + x_;
    y += originY_ + y_;
  }
  Rect placed{x, y, x + (rect_.right - rect_.left), y + (rect_.bottom - rect_.top)};
  // A root's origin and position shift only its children.
  const int32_t childX = parent_ ? x : x + originX_ + x_;
  const int32_t childY = parent_ ? y : y + originY_ + y_;
  Rect part;
  if (!IntersectRect(&part, placed, clip)) {
    // Children of a node that does not clip may lie inside the area although the node is outside
    // it.
    if ((parent_ && clipChildren_) || (!parent_ && !visible_)) return;
    SortChildren();
    for (DisplayNode* child : children_) child->DrawWalk(state, childX, childY, clip);
    return;
  }
  DibSurface* target = state.target;
  // Makes the node's own coordinates land in the right place: with rect_.left 50, x 10 and no
  // shift the origin is -40, and column 60 is drawn at 20.
  const int32_t originX = x - rect_.left + state.dx;
  const int32_t originY = y - rect_.top + state.dy;
  const Rect targetClip = Offset(part, state.dx, state.dy);
  const Rect nodePart = Offset(part, rect_.left - x, rect_.top - y);
  target->xOrigin = originX;
  target->yOrigin = originY;
  target->clip = targetClip;
  bool drawChildren = Draw(target, &nodePart);
  // A hidden root still draws itself, but neither its children nor its overlay.
  if (!parent_ && !visible_) return;
  if (drawChildren) {
    const Rect& childClip = parent_ && clipChildren_ ? part : clip;
    SortChildren();
    for (DisplayNode* child : children_) child->DrawWalk(state, childX, childY, childClip);
  }
  // The children have set their own origin and clip on the shared target, so both are restored for
  // the overlay, which is drawn even when Draw held the children back.
  target->xOrigin = originX;
  target->yOrigin = originY;
  target->clip = targetClip;
  DrawOverlay(target, &nodePart);
}

void DisplayNode::Render(DibSurface* target, int32_t x, int32_t y, const Rect* area) {
  if (!target) return;
  const Rect wanted = area ? *area : rect_;
  const int32_t saveX = target->xOrigin;
  const int32_t saveY = target->yOrigin;
  const Rect saveClip = target->clip;
  // With the area starting at 100 and x 0, dx is -100, so screen column 130 lands at 30.
  DrawState state{target, x - wanted.left, y - wanted.top};
  // Everything drawn stays inside the target: the clip in screen coordinates is the area cut to the
  // target's own rectangle moved back into the screen.
  Rect clip;
  if (IntersectRect(&clip, wanted, Offset(target->Bounds(), -state.dx, -state.dy))) {
    DrawWalk(state, 0, 0, clip);
  }
  target->xOrigin = saveX;
  target->yOrigin = saveY;
  target->clip = saveClip;
}

void DisplayNode::ResetDirty() {
  changeFlags_ = 0;
  invalid_ = rect_;
  collected_ = Rect{};
  lastScreen_ = Rect{};
  for (DisplayNode* child : children_) child->ResetDirty();
}

ImageNode::ImageNode(DisplayNode* parent, DibSurface* surface, const Rect* source) : DisplayNode(parent) {
  // During construction this runs ImageNode's own version, even when a derived class overrides it.
  SetSurface(surface, source);
}

bool ImageNode::SetRect(const Rect* rect) {
  if (!rect && surface_) {
    Rect whole{0, 0, surface_->Width(), std::abs(surface_->Height())};
    return DisplayNode::SetRect(&whole);
  }
  return DisplayNode::SetRect(rect);
}

bool ImageNode::Draw(DibSurface* target, const Rect*) {
  const Rect& r = GetRect();
  // The origin already subtracts rect_.left, so a rect of 50..80 shows surface columns 50..80
  // starting at the node's position. The whole rect is passed, and cutting is left to the target's
  // clip.
  target->Blt(&r, surface_, &r, &params_);
  return true;
}

DibSurface* ImageNode::SetSurface(DibSurface* surface, const Rect* source) {
  DibSurface* previous = surface_;
  // Must precede SetRect, which takes the size of the new surface when `source` is null.
  surface_ = surface;
  SetRect(source);
  return previous;
}

void ImageNode::SetBlitParams(const BlitParams* params, bool invalidate) {
  // The copy is shallow: `mask` stays a pointer, so that surface must live as long as the node
  // draws with it.
  params_ = params ? *params : BlitParams{};
  if (invalidate) Invalidate(nullptr);
}
