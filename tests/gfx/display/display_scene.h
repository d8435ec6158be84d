#pragma once
// A typical scene for the window screen: a background, four characters with soft edges, a message
// window and its text, as the scenario builds them. Shared by the screen tests and the benchmarks.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gfx/display_node.h"
#include "gfx/text_font.h"
#include "platform/text_encoding.h"

namespace display_test {

class Scene {
 public:
  // Builds the scene as children of `root`, for a screen of width x height.
  Scene(DisplayNode* root, int32_t width, int32_t height) : width_(width), height_(height) {
    background_ = Make(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        uint32_t r = 40 + 120 * y / height, g = 90 + 100 * x / width, b = 200 - 120 * y / height;
        if ((x / 40 + y / 40) % 2) r += 20;
        *background_->Pixel32(x, y) = 0xFF000000u | r << 16 | g << 8 | b;
      }
    new ImageNode(root, background_.get(), nullptr);

    const int32_t cw = width / 5, ch = height * 3 / 4;
    for (int i = 0; i < 4; ++i) {
      characters_.push_back(Make(cw, ch));
      DibSurface* c = characters_.back().get();
      const uint32_t tint[4] = {0xE08080, 0x80C0E0, 0xE0D080, 0xA0E0A0};
      for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x) {
          // A head over a body, with a soft edge of per-pixel alpha.
          double head = std::hypot((x - cw / 2.0) / (cw * 0.22), (y - ch * 0.2) / (ch * 0.14));
          double body = std::hypot((x - cw / 2.0) / (cw * 0.45), (y - ch * 0.95) / (ch * 0.62));
          double inside = std::min(head, body);
          uint32_t alpha = inside < 0.92 ? 255 : inside < 1.0 ? uint32_t((1.0 - inside) / 0.08 * 255) : 0;
          *c->Pixel32(x, y) = alpha << 24 | (tint[i] - uint32_t(y * 0x30 / ch) * 0x010101u);
        }
      ImageNode* node = new ImageNode(root, c, nullptr);
      node->SetPosition(width * (i + 1) / 5 - cw / 2, height - ch);
      node->SetPriority(1 + i);
      BlitParams params;
      params.flags = kBlitPixelAlpha;
      node->SetBlitParams(&params, false);
      characterNodes_.push_back(node);
    }

    const int32_t mw = width - 40, mh = height / 4;
    window_ = Make(mw, mh);
    window_->FillRect(nullptr, 0xC0102048);
    Rect inner{3, 3, mw - 3, mh - 3};
    Rect border{0, 0, mw, mh};
    window_->FillRect(&border, 0xE0C0C0FF);
    window_->FillRect(&inner, 0xB0102048);
    windowNode_ = new ImageNode(root, window_.get(), nullptr);
    windowNode_->SetPosition(20, height - mh - 12);
    windowNode_->SetPriority(10);
    BlitParams params;
    params.flags = kBlitPixelAlpha;
    windowNode_->SetBlitParams(&params, false);

    text_ = Make(mw - 24, mh - 16);
    text_->FillRect(nullptr, 0);
    textNode_ = new ImageNode(windowNode_, text_.get(), nullptr);
    textNode_->SetPosition(12, 8);
    textNode_->SetBlitParams(&params, false);
  }

  // Draws a line of text into the message canvas with a shadow, as the message renderer does, and
  // invalidates what it covered.
  void WriteLine(TextFont* font, bool antialias, int32_t x, int32_t y, const std::string& utf8) {
    const std::string text = platform::Utf8ToCp932(utf8);
    text_->SetFont(font);
    text_->SetAntialias(antialias);
    text_->DrawTextColor(x + 2, y + 2, nullptr, text.c_str(), 0xFF000000);
    text_->DrawTextColor(x, y, nullptr, text.c_str(), 0xFFFFFFFF);
    Rect box;
    if (text_->MeasureText(text.c_str(), &box)) {
      Rect changed{x, y, x + box.right + 2, y + box.bottom + 2};
      textNode_->Invalidate(&changed);
    }
  }

  DibSurface* TextCanvas() const { return text_.get(); }
  ImageNode* TextNode() const { return textNode_; }
  ImageNode* MessageWindow() const { return windowNode_; }
  const std::vector<ImageNode*>& Characters() const { return characterNodes_; }
  // Screen place of the text canvas's top-left.
  int32_t TextLeft() const { return 20 + 12; }
  int32_t TextTop() const { return height_ - height_ / 4 - 12 + 8; }

 private:
  static std::unique_ptr<DibSurface> Make(int32_t width, int32_t height) {
    auto s = std::make_unique<DibSurface>(32);
    s->Create(width, height);
    return s;
  }

  int32_t width_, height_;
  std::unique_ptr<DibSurface> background_;
  std::vector<std::unique_ptr<DibSurface>> characters_;
  std::vector<ImageNode*> characterNodes_;
  std::unique_ptr<DibSurface> window_;
  ImageNode* windowNode_;
  std::unique_ptr<DibSurface> text_;
  ImageNode* textNode_;
};

}  // namespace display_test
