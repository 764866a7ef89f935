// A headless run of a short track built from the game's own prefabs: one touch, then
// the character runs by itself, its radar picks up every piece in its path, the stack
// rises above its head and the camera rises with it. Writes a picture of the end of
// the run (to $AR_SCREENSHOT_DIR, or the working folder) when offscreen rendering is
// to be had.
#include "game/camera/main_camera.h"
#include "game/luggage/stack.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

TEST(LuggageRun, TheCharacterCollectsFifteenPiecesAndTheCameraRises) {
  testsupport::GameFixture f;
  std::ifstream in(std::string(AR_TEST_DATA_DIR) + "/luggage/track.json");
  std::stringstream text;
  text << in.rdbuf();
  f.Load(text.str(), "luggage/track.json");
  f.Step();
  f.engine().scenes().LoadScene(-1);  // stay on this scene, not the manager's level

  engine::Transform* player = f.Find("Player")->transform();
  engine::Transform* camera = f.Find("Main Camera")->transform();
  const float cameraStart = camera->Position().y;

  f.Press(540, 400);  // the first touch starts the run
  f.Step();
  f.Release();
  f.StepSeconds(5);

  auto* stack = f.Get<game::Stack>("Stack");
  EXPECT_EQ(stack->Count(), 15);
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 20}), 15);
  EXPECT_GT(player->Position().z, 55);  // ran past the last piece at z 50
  EXPECT_NEAR(player->Position().x, 0, 0.01);

  // Every piece rides on the stack above the character's head (the capsule is 1.5 tall).
  const auto& list = stack->GetList();
  ASSERT_EQ(list.size(), 15u);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->Parent(), stack->transform());
    EXPECT_GT(list[i]->Position().y, 1.5f);
    if (i > 0) {
      EXPECT_GT(list[i]->Position().y, list[i - 1]->Position().y);
    }
  }
  EXPECT_GT(list.back()->Position().y, 1.582f + 14 * 0.4f);

  // Seen at the 14th pick-up: 13 pieces, the middle band.
  auto* mainCamera = f.Get<game::MainCamera>("Main Camera");
  EXPECT_FLOAT_EQ(mainCamera->YPosition(), mainCamera->posY1);
  EXPECT_GT(camera->Position().y, cameraStart + 2);
  EXPECT_NEAR(camera->Position().z, player->Position().z - 12, 0.5);

  const char* dir = std::getenv("AR_SCREENSHOT_DIR");
  const std::filesystem::path png =
      (dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
      "luggage_run_and_collect.png";
  std::string error;
  if (engine::RenderScreenshot(f.world(), 540, 960, png.string(), &error))
    std::cout << "picture of the run: " << png.string() << "\n";
  else
    std::cout << "no picture of the run: " << error << "\n";
}
