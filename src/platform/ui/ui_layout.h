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
std::vector<UiElement> LayoutUi(const World& world, int width, int height);

}  // namespace engine
