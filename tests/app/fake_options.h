/*
 * Keeps each option as the value in force, not as a menu position. The setters turn an index into
 * a table entry without checking its range, and the getters search the same table for the way
 * back.
 */
#pragma once
// Run-time options with the value tables the menus use, standing in for their real owner.

#include "app/settings.h"

namespace test {

class FakeOptions : public RunTimeOptions {
 public:
  static constexpr int kMessageSpeeds[] = {0, 50, 100, 200};
  static constexpr int kSkipSpeeds[] = {0, 1, 100, 600, 1000};

  void SetMessageSpeed(int index) override { messageSpeed = kMessageSpeeds[index]; }
  int GetMessageSpeedIndex() const override {
    for (int i = 0; i < 4; ++i) {
      if (kMessageSpeeds[i] == messageSpeed) return i;
    }
    // A stored value missing from the table counts as index 2, the 100 that the field starts with.
    return 2;
  }
  void SetSkipSpeed(int index) override { skipSpeed = kSkipSpeeds[index]; }
  int GetSkipSpeedIndex() const override {
    for (int i = 0; i < 5; ++i) {
      if (kSkipSpeeds[i] == skipSpeed) return i;
    }
    return 3;
  }
  void SetBgmEnabled(int on) override { bgm = on ? 1 : 0; }
  int IsBgmEnabled() const override { return bgm; }
  void SetVoiceEnabled(int on) override { voice = on ? 1 : 0; }
  int IsVoiceEnabled() const override { return voice; }

  int messageSpeed = 100;
  int skipSpeed = 1;
  int bgm = 1;
  int voice = 1;
};

}  // namespace test
