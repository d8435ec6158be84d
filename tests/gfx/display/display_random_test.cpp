// The contract of the dirty-cell machinery: whatever the tree went through, repainting only the dirty
// cells leaves the screen exactly as a full render of the tree would draw it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "display_support.h"
#include "gfx/display_node.h"

namespace {

using display_test::MakeSurface;
using display_test::PaintingScreen;
using display_test::Pixels;

// Grows and mutates a random tree of nodes under a painting screen, and compares the surface kept
// between repaints with a full render into a fresh one. The constructor draws everything once;
// from then on screenSurface_ changes only through dirty cells. The test alternates a few Mutate
// calls with RepaintMatchesFullRender, so one repaint has to cope with the marks of several
// changes. All choices come from one seeded generator, so adding or removing a single draw changes
// everything that follows for that seed. The surfaces are declared before screen_ and are
// therefore destroyed after it.
class RandomTree {
 public:
  RandomTree(uint32_t seed, int32_t maxHeight) : random_(seed), maxHeight_(maxHeight) {
    for (int i = 0; i < 4; ++i) {
      pictures_.push_back(MakeSurface(Between(8, 60), Between(8, 40), RandomColor()));
      for (int k = 0; k < 3; ++k) Repaint(pictures_.back().get());
    }
    screenSurface_ = MakeSurface(kWidth, kHeight, 0);
    screen_.SetTiling(true);
    screen_.SetCellSize(32, 8);
    screen_.SetSize(kWidth, kHeight);
    screen_.screen = screenSurface_.get();
    for (int i = 0; i < 12; ++i) AddNode();
    PaintContext context;
    // The full flag paints every cell once, which gives the later partial repaints a correct
    // surface to build on.
    screen_.Render(640, maxHeight_, &context, true);
  }

  void Mutate() {
    // Deletions can empty the list, and Between(0, -1) would be an inverted range, so an empty
    // tree just gets a node.
    if (nodes_.empty()) return AddNode();
    DisplayNode* node = nodes_[Between(0, int(nodes_.size()) - 1)];
    auto* image = dynamic_cast<ImageNode*>(node);
    // Eleven equally likely outcomes: 10 has no case of its own and falls to default, which adds a
    // node. Case 6 leaves a plain node as it is, because image is null for it.
    switch (Between(0, 10)) {
      case 0:
        node->SetPosition(Between(-30, kWidth + 10), Between(-30, kHeight + 10));
        break;
      case 1:
        node->SetSize(Between(0, 90), Between(0, 70));
        break;
      case 2:
        node->SetVisible(!node->IsVisible());
        break;
      case 3:
        node->SetPriority(Between(-3, 3));
        break;
      case 4:
        node->SetOrigin(Between(-12, 12), Between(-12, 12));
        break;
      case 5:
        node->SetClipChildren(!node->ClipsChildren());
        break;
      case 6:
        if (image) {
          BlitParams params;
          if (Between(0, 1)) {
            params.flags = kBlitAlphaValid;
            params.alpha = static_cast<uint32_t>(Between(0, 255));
          }
          image->SetBlitParams(&params, true);
        }
        break;
      case 7: {
        // New pixels in a picture, and every node that shows it told which part changed.
        DibSurface* picture = pictures_[Between(0, int(pictures_.size()) - 1)].get();
        // The rectangle is in the picture's own coordinates and is handed on unconverted. Several
        // nodes can show one picture; a node left out here would keep its old pixels on the kept
        // screen.
        Rect changed = Repaint(picture);
        for (DisplayNode* other : nodes_) {
          auto* shown = dynamic_cast<ImageNode*>(other);
          if (shown && shown->GetSurface() == picture) shown->Invalidate(&changed);
        }
        break;
      }
      case 8: {
        // One time in four the screen becomes the parent, otherwise a random node, which may be
        // the node itself or one of its descendants.
        DisplayNode* parent = Between(0, 3) == 0 ? static_cast<DisplayNode*>(&screen_)
                                                 : nodes_[Between(0, int(nodes_.size()) - 1)];
        node->SetParent(parent);  // refused when it would make a loop
        break;
      }
      case 9:
        Delete(node);
        break;
      default:
        AddNode();
        break;
    }
  }

  // Repaints the dirty cells into the kept screen and compares it with a fresh full render.
  ::testing::AssertionResult RepaintMatchesFullRender() {
    PaintContext context;
    screen_.Render(640, maxHeight_, &context, false);
    // The reference starts in a colour of its own, so a place the full render left unpainted would
    // show up as a difference.
    auto fresh = MakeSurface(kWidth, kHeight, 0xFFABCDEF);
    screen_.Render(fresh.get(), 0, 0, nullptr);
    std::vector<uint32_t> kept = Pixels(*screenSurface_), full = Pixels(*fresh);
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i] != full[i]) {
        // Pixels are listed row by row, so index 300 at width 256 is pixel (44, 1).
        return ::testing::AssertionFailure() << "pixel (" << i % kWidth << ", " << i / kWidth << ") is "
                                             << std::hex << kept[i] << ", a full render gives " << full[i];
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Both ends are included, and low must not exceed high.
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  static constexpr int32_t kWidth = 256;
  static constexpr int32_t kHeight = 128;

  Color32 RandomColor() { return 0xFF000000u | static_cast<uint32_t>(Between(0, 0xFFFFFF)); }

  Rect Repaint(DibSurface* picture) {
    int32_t left = Between(0, picture->Width() - 1), top = Between(0, picture->Height() - 1);
    // The right and bottom edges start one past the left and top, so the rectangle is never empty
    // and stays inside the picture: at width 8 and left 7, right can only be 8.
    Rect r{left, top, Between(left + 1, picture->Width()), Between(top + 1, picture->Height())};
    picture->FillRect(&r, RandomColor());
    return r;
  }

  void AddNode() {
    // The empty test comes first, so the index draw never runs on an empty list.
    DisplayNode* parent = nodes_.empty() || Between(0, 2) == 0 ? static_cast<DisplayNode*>(&screen_)
                                                               : nodes_[Between(0, int(nodes_.size()) - 1)];
    DisplayNode* node;
    if (Between(0, 3) == 0) {
      node = new DisplayNode(parent);
      node->SetSize(Between(0, 120), Between(0, 90));
      node->SetClipChildren(Between(0, 1));
    } else {
      DibSurface* picture = pictures_[Between(0, int(pictures_.size()) - 1)].get();
      node = new ImageNode(parent, picture, nullptr);
      if (Between(0, 1)) {
        // The edges are drawn independently, so the source may be inverted, such as left 10 with
        // right 5, or reach up to five pixels past the picture.
        Rect source{Between(0, 10), Between(0, 10), Between(5, picture->Width() + 5),
                    Between(5, picture->Height() + 5)};
        node->SetRect(&source);
      }
    }
    node->SetPosition(Between(-20, kWidth), Between(-20, kHeight));
    node->SetPriority(Between(-3, 3));
    nodes_.push_back(node);
  }

  void Delete(DisplayNode* node) {
    // The subtree is listed before the delete, since the children cannot be read afterwards and
    // they go together with the node.
    std::vector<DisplayNode*> gone;
    std::function<void(DisplayNode*)> collect = [&](DisplayNode* n) {
      gone.push_back(n);
      for (DisplayNode* child : n->Children()) collect(child);
    };
    collect(node);
    delete node;
    // Only pointer values are compared here. An entry left behind would let a later Mutate pick a
    // deleted node.
    std::erase_if(nodes_,
                  [&](DisplayNode* n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); });
  }

  std::mt19937 random_;
  int32_t maxHeight_;
  std::vector<std::unique_ptr<DibSurface>> pictures_;
  std::unique_ptr<DibSurface> screenSurface_;
  PaintingScreen screen_;
  // Plain pointers for picking a random node; the vector owns none of them.
  std::vector<DisplayNode*> nodes_;
};

// Two heights, six seeds and 250 steps make 3000 comparisons. The height is added to the seed, so
// the two heights run different sequences, and the assertion stops at the first mismatch, before
// later steps build on a wrong screen.
TEST(DisplayTreeRandom, RepaintingDirtyCellsEqualsAFullRender) {
  // One cell row per rectangle, as the window screen paints, and runs that grow downward.
  for (int32_t maxHeight : {8, 32}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      RandomTree tree(seed * 7919u + static_cast<uint32_t>(maxHeight), maxHeight);
      for (int step = 0; step < 250; ++step) {
        int changes = tree.Between(1, 4);
        for (int i = 0; i < changes; ++i) tree.Mutate();
        ASSERT_TRUE(tree.RepaintMatchesFullRender())
            << "seed " << seed << " step " << step << " maxH " << maxHeight;
      }
    }
  }
}

}  // namespace
