// Layout of the user interface for drawing: walks every shown canvas and its tree of
// anchored rectangles and lists what to draw, in drawing order, in screen pixels
// (origin bottom left). Renderers draw the list; nothing here touches a GPU.
#pragma once

#include "platform/ui/ui.h"

namespace engine {
class Camera;
}

#include <vector>

namespace engine {

struct UiElement {
  Vec4 rect;     // x, y, width, height in pixels
  float scale;   // canvas units to pixels
  const Image* image = nullptr;  // one of the three is set
  const Text* text = nullptr;
  const Camera* camera = nullptr;  // an inset picture (see Camera), drawn by the renderer
};

// Canvases in rising sorting order (ties in creation order), each tree depth first in
// child order; hidden objects and their subtrees are left out.
//
// The interface keeps to the screen's safe area: a canvas is scaled to fit it and
// its elements are placed in it, except the canvas's own image and the children
// stretched over the whole canvas (backgrounds, curtains), which fill the screen.
std::vector<UiElement> LayoutUi(const World& world, int width, int height);

// The screen's unsafe margins in pixels (left, bottom, right, top): a notch, rounded
// corners, a home bar. One screen per process, so one setting, set by the host that
// knows them (the browser's env(safe-area-inset-*)); zero unless set. Negative or
// non-finite margins count as zero, and margins never leave less than half the
// screen.
void SetScreenSafeInsets(Vec4 insets);
Vec4 ScreenSafeInsets();

}  // namespace engine
