/*
 * Tests the tree of display nodes: which screen areas a change marks for repainting, how nodes are
 * linked and ordered, and where they draw. Setters only leave a change pending; UpdateDirty walks
 * the tree from the root, hands the affected areas to a RecordingMap and settles the pending
 * state. A parent's place, origin and clipping carry down to its children, so expected rectangles
 * are sums along the path from the root, cut by the clipping parents. Nodes made with new belong
 * to their parent as long as they are attached.
 */
#include "gfx/display_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "display_support.h"

namespace {

using display_test::MakeSurface;
using display_test::PixelAt;
using display_test::RecordingMap;

Rect R(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Rect{l, t, r, b};
}

// Looks for an exact match, so it fails if the same area was marked as several pieces or as part
// of a larger one.
bool Has(const std::vector<Rect>& rects, const Rect& r) {
  return std::find(rects.begin(), rects.end(), r) != rects.end();
}

// A root of 200 x 100 with one 10 x 10 child at (0, 0), walked once so that nothing is pending.
class DirtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rect screen = R(0, 0, 200, 100);
    root.SetRect(&screen);
    child = new DisplayNode(&root);
    child->SetSize(10, 10);
    root.UpdateDirty(&map, false);
    // The first walk may mark areas for the new nodes; dropping them leaves the tests with only
    // what they cause themselves.
    map.marked.clear();
  }
  DisplayNode root;
  DisplayNode* child = nullptr;
  RecordingMap map;
};

TEST_F(DirtyTest, MovingMarksTheOldAndTheNewArea) {
  child->SetPosition(20, 0);
  EXPECT_TRUE(root.UpdateDirty(&map, true));
  EXPECT_TRUE(Has(map.marked, R(0, 0, 10, 10)));
  EXPECT_TRUE(Has(map.marked, R(20, 0, 30, 10)));
  map.marked.clear();
  // The first walk used up the change, so a second one finds nothing and returns false.
  EXPECT_FALSE(root.UpdateDirty(&map, true));
  EXPECT_TRUE(map.marked.empty());
}

TEST_F(DirtyTest, HidingMarksTheOldAreaAndAHiddenNodeMarksNothingMore) {
  child->SetVisible(false);
  EXPECT_TRUE(root.UpdateDirty(&map, true));
  EXPECT_EQ(map.marked, std::vector<Rect>{R(0, 0, 10, 10)});
  map.marked.clear();
  // Neither call may mark anything while the node is hidden, but the new position is kept: showing
  // the node marks (50, 50), not its old place.
  child->Invalidate(nullptr);
  child->SetPosition(50, 50);
  root.UpdateDirty(&map, true);
  EXPECT_TRUE(map.marked.empty());
  child->SetVisible(true);
  root.UpdateDirty(&map, true);
  EXPECT_TRUE(Has(map.marked, R(50, 50, 60, 60)));
}

TEST_F(DirtyTest, InvalidateIsCutToTheNodeAndPlacedOnTheScreen) {
  child->SetPosition(5, 5);
  root.UpdateDirty(&map, true);
  map.marked.clear();
  // The rectangle is in the node's own coordinates. It is cut to the 10 x 10 node, leaving (5, 5)
  // to (10, 10), and the node's position (5, 5) then moves it to (10, 10) to (15, 15) on the
  // screen.
  Rect part = R(5, 5, 50, 50);
  child->Invalidate(&part);
  EXPECT_EQ(child->InvalidRect(), R(5, 5, 10, 10));
  root.UpdateDirty(&map, true);
  EXPECT_EQ(map.marked, std::vector<Rect>{R(10, 10, 15, 15)});
}

TEST_F(DirtyTest, RemovingAndDeletingMarkTheAreaLastCovered) {
  child->SetPosition(30, 40);
  root.UpdateDirty(&map, true);
  map.marked.clear();
  // The node is gone before the next walk, so the area it last covered has to be passed on to the
  // tree that remains. Deleting it also takes it off the root's list of children.
  delete child;
  EXPECT_TRUE(root.Children().empty());
  root.UpdateDirty(&map, true);
  EXPECT_EQ(map.marked, std::vector<Rect>{R(30, 40, 40, 50)});
}

TEST_F(DirtyTest, AChildClippedByItsParentMarksOnlyTheVisiblePart) {
  DisplayNode* group = new DisplayNode(&root);
  group->SetSize(20, 20);
  group->SetPosition(100, 0);
  DisplayNode* inner = new DisplayNode(group);
  inner->SetSize(30, 30);
  inner->SetPosition(10, 10);
  root.UpdateDirty(&map, true);
  // Unclipped, the inner node would span (110, 10) to (140, 40). The group ends at x = 120 and y =
  // 20, so only a 10 x 10 corner shows, and that clipped area is what is remembered as last shown.
  EXPECT_TRUE(Has(map.marked, R(110, 10, 120, 20)));
  EXPECT_EQ(inner->LastScreenRect(), R(110, 10, 120, 20));
}

// Tests pixel by pixel whether the rectangles together cover the area, since a change may be
// marked in several overlapping pieces. An empty area counts as covered.
bool Covers(const std::vector<Rect>& rects, const Rect& area) {
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x) {
      bool hit = false;
      for (const Rect& r : rects) hit = hit || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
      if (!hit) return false;
    }
  return true;
}

// A parent's origin, size or clipping moves where its children show: the change repaints where a
// child showed before it, and a later move of the child repaints where it showed after it.
TEST_F(DirtyTest, AParentsChangeRefreshesWhereItsChildrenShow) {
  struct Case {
    const char* what;
    bool clipAtFirst;
    void (*change)(DisplayNode* group);
    // Where the inner node shows once the group has changed. An origin of 50 shifts the group's
    // clipping area along with the child, so 100 to 120 becomes 150 to 170. A 40 x 40 group, or
    // one that does not clip, lets the whole 30 x 30 child show.
    Rect shownBeforeTheMove;
  } cases[] = {
      {"origin", true, [](DisplayNode* g) { g->SetOrigin(50, 0); }, R(150, 10, 170, 30)},
      {"size", true, [](DisplayNode* g) { g->SetSize(40, 40); }, R(100, 10, 130, 40)},
      {"clipping off", true, [](DisplayNode* g) { g->SetClipChildren(false); }, R(100, 10, 130, 40)},
      {"clipping on", false, [](DisplayNode* g) { g->SetClipChildren(true); }, R(100, 10, 120, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayNode* group = new DisplayNode(&root);
    group->SetSize(20, 20);
    group->SetPosition(100, 10);
    group->SetClipChildren(c.clipAtFirst);
    DisplayNode* inner = new DisplayNode(group);
    inner->SetSize(30, 30);
    root.UpdateDirty(&map, true);
    // The child is 30 x 30 and the group 20 x 20, so clipping decides which of the two sizes shows
    // before the change.
    const Rect shownAtFirst = c.clipAtFirst ? R(100, 10, 120, 30) : R(100, 10, 130, 40);
    map.marked.clear();
    c.change(group);
    root.UpdateDirty(&map, true);
    EXPECT_TRUE(Covers(map.marked, shownAtFirst));
    map.marked.clear();
    // This move marks the right old place only if the walk after the group's change refreshed the
    // child's remembered area, although the child itself had not been touched.
    inner->SetPosition(60, 60);
    root.UpdateDirty(&map, true);
    EXPECT_TRUE(Covers(map.marked, c.shownBeforeTheMove));
    // Deleting the group leaves its area to be marked, so one more walk and a clear keep it out of
    // the next case.
    delete group;
    root.UpdateDirty(&map, true);
    map.marked.clear();
  }
}

TEST(DisplayNode, ChildrenDrawInPriorityOrderAndReSort) {
  std::vector<std::string> order;
  struct Named : DisplayNode {
    Named(DisplayNode* parent, std::string n, std::vector<std::string>* log)
        : DisplayNode(parent), name(n), log(log) {
      // The size makes the node non-empty, so that rendering reaches its Draw.
      SetSize(10, 10);
    }
    bool Draw(DibSurface*, const Rect*) override {
      log->push_back(name);
      return true;
    }
    std::string name;
    std::vector<std::string>* log;
  };
  DisplayNode root;
  root.SetSize(20, 20);
  Named* five = new Named(&root, "five", &order);
  Named* two = new Named(&root, "two", &order);
  Named* alsoTwo = new Named(&root, "alsoTwo", &order);
  // Lower priorities draw first and so end up underneath. The creation order has "five" first, so
  // the expected order can only come from sorting.
  five->SetPriority(5);
  two->SetPriority(2);
  alsoTwo->SetPriority(2);
  auto target = MakeSurface(20, 20, 0);
  root.Render(target.get(), 0, 0, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"two", "alsoTwo", "five"}));  // equal ones keep their order
  // Changing a priority is enough; the next render uses the new order without a separate call to
  // sort.
  five->SetPriority(1);
  order.clear();
  root.Render(target.get(), 0, 0, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"five", "two", "alsoTwo"}));
}

TEST(DisplayNode, PriorityOfARootDoesNotChange) {
  DisplayNode root;
  // A root has no siblings to be ordered among, so the call leaves the priority at 0 and raises no
  // change flag that a later walk would act on.
  EXPECT_EQ(root.SetPriority(7), 0);
  EXPECT_EQ(root.Priority(), 0);
  EXPECT_EQ(root.ChangeFlags(), 0u);
}

TEST(DisplayNode, SetParentRefusesCyclesAndMovesOtherwise) {
  DisplayNode root;
  DisplayNode* a = new DisplayNode(&root);
  DisplayNode* b = new DisplayNode(a);
  DisplayNode* c = new DisplayNode(b);
  // A refused move returns null and leaves the tree as it was; an accepted one returns the former
  // parent. Naming the present parent again is accepted and changes nothing.
  EXPECT_EQ(a->SetParent(a), nullptr);
  EXPECT_EQ(a->SetParent(&root), &root);
  // A descendant as the new parent would make a loop that every walk follows for ever.
  EXPECT_EQ(a->SetParent(c), nullptr);
  EXPECT_EQ(a->SetParent(b), nullptr);
  EXPECT_EQ(a->Parent(), &root);
  EXPECT_EQ(root.Children(), std::vector<DisplayNode*>{a});
  // c was below b, which is below a, so moving it up to the root makes no loop. The root then has
  // two children, a and c.
  EXPECT_EQ(c->SetParent(&root), b);
  EXPECT_EQ(c->Parent(), &root);
  EXPECT_TRUE(b->Children().empty());
  EXPECT_EQ(root.Children().size(), 2u);
  // Null detaches: the node is then a root of its own, owned by the caller.
  EXPECT_EQ(c->SetParent(nullptr), &root);
  EXPECT_EQ(root.Children().size(), 1u);
  // Detached from the root, c has no parent left to delete it.
  delete c;
}

TEST(DisplayNode, SetRectTakesNullAndNegativeSizesAsEmpty) {
  DisplayNode root;
  // Right is less than left, so the whole rectangle becomes empty, although its height of 10 is
  // valid.
  Rect inverted = R(10, 10, 5, 20);
  root.SetRect(&inverted);
  EXPECT_EQ(root.GetRect(), Rect{});
  Rect fine = R(1, 2, 3, 4);
  root.SetRect(&fine);
  EXPECT_EQ(root.GetRect(), fine);
  root.SetRect(nullptr);
  EXPECT_EQ(root.GetRect(), Rect{});
  // Sizes beyond 32 bits are compared, not computed.
  Rect huge = R(INT32_MIN, 0, INT32_MAX, 1);
  root.SetRect(&huge);
  EXPECT_EQ(root.GetRect(), huge);
  Rect hugeInverted = R(INT32_MAX, 0, INT32_MIN, 1);
  root.SetRect(&hugeInverted);
  EXPECT_EQ(root.GetRect(), Rect{});
}

TEST(ImageNode, NullRectMeansTheWholeSurface) {
  DibSurface topDown(32);
  // The negative height means that the rows run from the top down. The node must still take 50 as
  // its height.
  ASSERT_TRUE(topDown.Create(100, -50));
  ImageNode node(nullptr, &topDown, nullptr);
  EXPECT_EQ(node.GetRect(), R(0, 0, 100, 50));
  ImageNode empty;
  empty.SetRect(nullptr);
  EXPECT_EQ(empty.GetRect(), Rect{});
  // Returns the surface shown before, here none. The null rectangle now has a surface to measure,
  // so the empty node grows to 100 x 50.
  EXPECT_EQ(empty.SetSurface(&topDown, nullptr), nullptr);
  EXPECT_EQ(empty.GetSurface(), &topDown);
  EXPECT_EQ(empty.GetRect(), R(0, 0, 100, 50));
}

TEST(ImageNode, BlitParamsAreKeptAndInvalidateWhenAsked) {
  ImageNode node;
  node.SetSize(4, 4);
  node.ResetDirty();
  // Setting the size left the node dirty. This walk, which runs without a map, settles that, so
  // the empty rectangle checked below can only come from the call under test.
  node.UpdateDirty(nullptr, false);
  BlitParams params;
  params.flags = kBlitAlphaValid;
  params.alpha = 99;
  node.SetBlitParams(&params, false);
  EXPECT_EQ(node.GetBlitParams().alpha, 99u);
  EXPECT_EQ(node.InvalidRect(), Rect{});
  // Null puts the parameters back to their defaults, and true invalidates the whole 4 x 4 node.
  node.SetBlitParams(nullptr, true);
  EXPECT_EQ(node.GetBlitParams().flags, 0u);
  EXPECT_EQ(node.InvalidRect(), R(0, 0, 4, 4));
}

TEST(DisplayNode, RenderPlacesTheSourceRectAtTheNodesPlace) {
  // A 20 x 10 picture whose left half is red and right half green; the node shows the green half.
  auto picture = MakeSurface(20, 10, 0xFFFF0000);
  Rect right = R(10, 0, 20, 10);
  picture->FillRect(&right, 0xFF00FF00);
  DisplayNode root;
  root.SetSize(100, 50);
  root.SetOrigin(1, 2);  // a root's origin shifts its children only
  DisplayNode* group = new DisplayNode(&root);
  group->SetSize(100, 50);
  group->SetPosition(40, 0);
  // The rectangle's corner (10, 0) selects where to read in the picture and does not add to the
  // screen place. Only its size, 10 x 10, counts there.
  ImageNode* image = new ImageNode(group, picture.get(), &right);
  image->SetPosition(5, 3);
  image->SetOrigin(2, 0);
  auto target = MakeSurface(100, 50, 0xFF000000);
  root.Render(target.get(), 0, 0, nullptr);
  // Screen place: root origin (1, 2) + group (40, 0) + image (5, 3) + image origin (2, 0) = (48, 5).
  EXPECT_EQ(PixelAt(*target, 47, 5), 0xFF000000u);
  EXPECT_EQ(PixelAt(*target, 48, 5), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(*target, 57, 14), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(*target, 58, 14), 0xFF000000u);
  // The target's own origin and clip come back as they were.
  EXPECT_EQ(target->xOrigin, 0);
  EXPECT_EQ(target->clip, R(0, 0, 100, 50));
  // An area renders with its top-left at the given place.
  auto part = MakeSurface(4, 4, 0xFF000000);
  // Screen point (46, 3) lands on target (0, 0), so the image's corner (48, 5) appears at (2, 2),
  // while (1, 1) is still background.
  Rect area = R(46, 3, 50, 7);
  root.Render(part.get(), 0, 0, &area);
  EXPECT_EQ(PixelAt(*part, 1, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(*part, 2, 2), 0xFF00FF00u);
}

TEST(DisplayNode, ClippingChildrenDecidesWhetherAnEmptyParentShowsThem) {
  auto picture = MakeSurface(4, 4, 0xFFFFFFFF);
  for (bool clip : {true, false}) {
    DisplayNode root;
    root.SetSize(10, 10);
    DisplayNode* empty = new DisplayNode(&root);  // no rect at all
    // With clipping on, the children are cut to the parent's empty area and vanish. With it off,
    // the parent's size does not matter and the image shows.
    empty->SetClipChildren(clip);
    // The constructor attaches the image to its parent, so no pointer is kept here.
    new ImageNode(empty, picture.get(), nullptr);
    auto target = MakeSurface(10, 10, 0xFF000000);
    root.Render(target.get(), 0, 0, nullptr);
    EXPECT_EQ(PixelAt(*target, 1, 1), clip ? 0xFF000000u : 0xFFFFFFFFu) << clip;
  }
}

TEST(DisplayNode, AHiddenRootStillDrawsItselfButNotItsChildren) {
  struct Filling : DisplayNode {
    bool Draw(DibSurface* target, const Rect* part) override {
      target->FillRect(part, 0xFF0000FF);
      return true;
    }
  } root;
  root.SetSize(8, 8);
  auto picture = MakeSurface(8, 8, 0xFFFFFFFF);
  // A white image over the whole root would hide the blue fill if it were drawn, so a blue pixel
  // proves both that the root drew itself and that its child was skipped.
  new ImageNode(&root, picture.get(), nullptr);
  root.SetVisible(false);
  auto target = MakeSurface(8, 8, 0);
  root.Render(target.get(), 0, 0, nullptr);
  EXPECT_EQ(PixelAt(*target, 3, 3), 0xFF0000FFu);
}

}  // namespace
