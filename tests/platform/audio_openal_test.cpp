// The OpenAL back end against OpenAL Soft's own outputs. OpenAL reads its driver
// list once per process, so each case runs in a child process of its own.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

engine::SoundBank Bank() {
  engine::SoundBank bank;
  bank.cues["a"].frequency = 440;
  bank.cues["b"].frequency = 660;
  return bank;
}

// True once `device` plays, within `ms` milliseconds.
bool Opens(engine::AudioDevice& device, int ms) {
  for (int i = 0; i < ms / 10 && !device.Playing(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return device.Playing();
}

// Every call the game makes, over a second of frames.
void PlayASecond(engine::AudioDevice& device) {
  device.SetMasterVolume(0.8f);
  device.Music(1, 1);
  for (int frame = 0; frame < 60; ++frame) {
    device.Play(frame % 2, 1, 1 + frame / 60.0f, frame % 3 - 1.0f);
    if (frame == 20) device.SetPaused(true);
    if (frame == 30) device.SetPaused(false);
    if (frame == 40) device.Music(1, engine::Audio::kDuckVolume);
    device.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  device.Music(-1, 1);
}

#ifndef AR_AUDIO_OPENAL
#define SKIP_WITHOUT_OPENAL() GTEST_SKIP() << "this build has no OpenAL back end"
#else
#define SKIP_WITHOUT_OPENAL() (void)0
#endif

TEST(OpenAlDevice, WithoutADeviceTheGameGoesOnAndOneLineSaysSo) {
  SKIP_WITHOUT_OPENAL();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        auto device = engine::OpenAudioDevice();
        device->Prepare(Bank());
        if (Opens(*device, 300)) std::exit(3);
        PlayASecond(*device);
        device.reset();  // the worker stops while it waits to try again
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^\\[audio\\] no audio device \\([^\n]*\\); the game plays on silently\n$");
}

TEST(OpenAlDevice, ThroughTheNullOutputEverythingPlaysAndNothingIsSaid) {
  SKIP_WITHOUT_OPENAL();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "null", 1);
        auto device = engine::OpenAudioDevice();
        device->Prepare(Bank());
        if (!Opens(*device, 5000)) std::exit(3);
        PlayASecond(*device);
        const bool playing = device->Playing();
        // Closed before exit: OpenAL tears down its locks at exit, and a worker still
        // checking the device then trips OpenAL Soft's own assertion.
        device.reset();
        std::exit(playing ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
