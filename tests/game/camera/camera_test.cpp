// The main camera: height bands by the stack's count, the eased shifts, the follow,
// the finish framing and the final widening. The level's bands are 6, 8 and 11; the
// camera starts at (0, 6, -12) with a 60 degree view.
#include "game/luggage/luggage_scene.h"

#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <cmath>

using luggagetest::LevelScene;
using luggagetest::Piece;

namespace {

// n pieces beside the track, out of the radar's reach.
std::vector<Piece> Row(int n) {
  std::vector<Piece> out;
  for (int i = 0; i < n; ++i) {
    Piece p;
    p.name = "P" + std::to_string(i);
    p.size = "Luggage_Large";
    p.position = {4, 0, 10.0f + 2 * i};
    out.push_back(p);
  }
  return out;
}

// Lists pieces [from, to) on the stack at once, without their pick-up routines.
void List(LevelScene& s, int from, int to) {
  for (int i = from; i < to; ++i) s.stack()->Add(s.tr("P" + std::to_string(i)));
}

engine::Transform* Cam(LevelScene& s) { return s.tr("Main Camera"); }

}  // namespace

TEST(MainCameraBands, TheCountPicksTheHeight) {
  struct Case {
    int count;
    float height;
  };
  for (const Case& c : {Case{0, 6}, Case{12, 6}, Case{13, 8}, Case{17, 8}, Case{18, 11}}) {
    SCOPED_TRACE(c.count);
    LevelScene s(Row(c.count));
    List(s, 0, c.count);
    s.camera()->RefreshPosition();
    s.StepSeconds(0.25);  // half-way through the half-second shift
    EXPECT_NEAR(s.camera()->YPosition(), (6 + c.height) / 2, 0.1);
    s.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(s.camera()->YPosition(), c.height);
    EXPECT_FLOAT_EQ(Cam(s)->Position().y, c.height);
  }
}

TEST(MainCameraBands, PickingUpThe13thPieceStillSeesTwelve) {
  LevelScene s(Row(14));
  List(s, 0, 12);
  s.Pick({"P12"});
  s.StepSeconds(1);
  EXPECT_EQ(s.stack()->Count(), 13);
  EXPECT_FLOAT_EQ(Cam(s)->Position().y, 6);
  s.Pick({"P13"});
  s.StepSeconds(1);
  EXPECT_FLOAT_EQ(Cam(s)->Position().y, 8);
}

TEST(MainCameraBands, ARefreshWithinTheBandDoesNotMoveTheCamera) {
  LevelScene s(Row(3));
  for (int i = 0; i < 3; ++i) {
    List(s, i, i + 1);
    s.camera()->RefreshPosition();
    for (int frame = 0; frame < 10; ++frame) {
      s.Step();
      ASSERT_FLOAT_EQ(Cam(s)->Position().y, 6);
    }
  }
}

TEST(MainCameraBands, ABandChangeDuringAShiftStartsFromTheHeightReached) {
  LevelScene s(Row(18));
  List(s, 0, 13);
  s.camera()->RefreshPosition();
  s.Step(10);
  const float reached = s.camera()->YPosition();
  ASSERT_GT(reached, 6.3f);
  ASSERT_LT(reached, 7.7f);

  List(s, 13, 18);
  s.camera()->RefreshPosition();
  EXPECT_FLOAT_EQ(s.camera()->YPosition(), reached);
  float last = reached;
  for (int frame = 0; frame < 40; ++frame) {
    s.Step();
    EXPECT_GE(s.camera()->YPosition(), last);
    last = s.camera()->YPosition();
  }
  EXPECT_FLOAT_EQ(last, 11);
}

TEST(MainCameraBands, AColourFrameThatShrinksTheStackLowersTheCamera) {
  // 14 pieces, two of them blue: a blue frame leaves 12, the lowest band.
  std::vector<Piece> pieces = Row(14);
  pieces[3].color = pieces[9].color = "Blue";
  LevelScene s(pieces);
  List(s, 0, 14);
  s.camera()->RefreshPosition();
  s.StepSeconds(1);
  ASSERT_FLOAT_EQ(Cam(s)->Position().y, 8);

  s.stack()->RemoveWithColor("Blue");
  ASSERT_EQ(s.stack()->Count(), 12);
  s.StepSeconds(1);
  EXPECT_FLOAT_EQ(Cam(s)->Position().y, 6);
}

TEST(MainCameraFollow, KeepsTwelveBehindAndNeverMovesSideways) {
  LevelScene s;
  engine::Transform* player = s.tr("Player");
  for (engine::Vec3 p : {engine::Vec3(3, 0, 20), engine::Vec3(-4, 0, 35.5f)}) {
    player->SetPosition(p);
    s.Step();
    EXPECT_FLOAT_EQ(Cam(s)->Position().x, 0);
    EXPECT_FLOAT_EQ(Cam(s)->Position().z, p.z - 12);
    EXPECT_FLOAT_EQ(Cam(s)->Position().y, 6);
  }
}

class MainCameraFinish : public ::testing::Test {
 protected:
  MainCameraFinish() : s(Row(13)) {
    List(s, 0, 3);  // a stack height of 1.582 + 1.5
    s.tr("Player")->SetPosition({0, 0, 50});
    s.Step();
    start = Cam(s)->Position();
  }
  LevelScene s;
  engine::Vec3 start;
};

TEST_F(MainCameraFinish, FinishShiftEndsBesideAndAboveTheLadderLookingAtTheCharacter) {
  ASSERT_FLOAT_EQ(start.z, 38);
  s.camera()->FinishShift();
  s.StepSeconds(1);
  s.tr("Player")->SetPosition({0, 0, 52});  // the climb goes on; the follow has ended
  s.StepSeconds(3);

  const engine::Vec3 p = Cam(s)->Position();
  EXPECT_FLOAT_EQ(p.x, start.x + 4);
  EXPECT_FLOAT_EQ(p.y, 3.082f);
  EXPECT_FLOAT_EQ(p.z, start.z + 3);
  EXPECT_NEAR(Cam(s)->LocalEulerAngles().x, 10, 1e-3);
  // Turned towards the character: 4 to the left, 11 ahead.
  EXPECT_NEAR(Cam(s)->LocalEulerAngles().y, 360 + std::atan(-4.0f / 11) * engine::kRad2Deg, 0.2);

  // The band still follows the stack, but nothing carries it to the camera any more.
  List(s, 3, 13);
  s.camera()->RefreshPosition();
  s.StepSeconds(1);
  EXPECT_FLOAT_EQ(s.camera()->YPosition(), 8);
  EXPECT_FLOAT_EQ(Cam(s)->Position().y, 3.082f);
}

TEST_F(MainCameraFinish, FieldOfViewChangeEndsJustShortOfItsTargets) {
  s.camera()->FinishShift();
  s.StepSeconds(2.5);
  s.camera()->Freeze();
  const engine::Vec3 frozen = Cam(s)->Position();
  s.Step(5);
  EXPECT_EQ(Cam(s)->Position(), frozen);

  auto* cam = s.Find("Main Camera")->GetComponent<engine::Camera>();
  s.camera()->FieldOfViewChange();
  // The last value written is the one for the last t below 1.
  float lastT = 0;
  for (float t = 0; t < 1; t += testsupport::kFrame) lastT = t;
  for (int frame = 0; frame < 120; ++frame) {
    s.Step();
    ASSERT_TRUE(std::isfinite(Cam(s)->LocalEulerAngles().y));
  }
  EXPECT_LT(lastT, 1);
  EXPECT_NEAR(cam->fieldOfView, 60 + 50 * lastT, 1e-3);
  EXPECT_LT(cam->fieldOfView, 110);
  EXPECT_NEAR(Cam(s)->Position().z, frozen.z + 23 * lastT, 1e-3);
  EXPECT_NEAR(Cam(s)->Position().x, frozen.x + 3 * lastT, 1e-3);
  EXPECT_LT(Cam(s)->Position().x, frozen.x + 3);
}

TEST_F(MainCameraFinish, LevelWithTheCharacterTheYawIsKept) {
  s.camera()->Freeze();
  const float yaw = Cam(s)->LocalEulerAngles().y;
  s.tr("Player")->SetPosition({Cam(s)->Position().x + 2, 0, Cam(s)->Position().z});
  s.camera()->FieldOfViewChange();  // its look-at runs its first step at once
  EXPECT_FLOAT_EQ(Cam(s)->LocalEulerAngles().y, yaw);
}

TEST_F(MainCameraFinish, TurnsToTheCharacterTheShortWay) {
  // The look-at aims at 360 give or take some 20 degrees while the yaw reads near 0: the
  // short way is a turn of a few degrees, the long way a swing round past 180.
  s.camera()->FinishShift();
  for (int frame = 0; frame < 4 * 60; ++frame) {
    s.Step();
    const float yaw = std::remainder(Cam(s)->LocalEulerAngles().y, 360.0f);
    ASSERT_LE(std::fabs(yaw), 30) << "frame " << frame;
  }
}
