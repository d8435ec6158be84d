/*
 * Checks the way a setting takes from an ini file into the running program and back. ReadSettings
 * fills a Settings value and also changes the globals g_windowed and g_cmdLine;
 * ApplySettingsToOptions hands the values to the options, and WriteSettings merges the options
 * into the file again. IniFile, SettingsPathFor and DecimalToInt are also tested on their own,
 * without a file on disk.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/ini_file.h"
#include "fake_options.h"
#include "support/temp_folder.h"

namespace {

using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ReadSettings appends to g_cmdLine and ParseCommandLine leaves its switches in globals, so
    // without this a test would see what an earlier one set.
    ResetStartupFlags();
    g_cmdLine.clear();
  }

  // Reads a settings file holding `body` under the section header.
  Settings ReadWith(const std::string& body) {
    WriteWholeFile(path, "[VELDRAN]\r\n" + body);
    return ReadSettings(path);
  }

  TempFolder folder;
  // Declared after folder because members are initialised in that order and this one calls
  // folder.File.
  std::string path = folder.File("veldran.ini");
};

TEST_F(SettingsTest, OnlyTheText1StartsFullScreen) {
  struct Case {
    const char* line;
    int windowed;
  };
  const Case cases[] = {
      {"FullScreen=1\r\n", 0},
      {"FullScreen=01\r\n", 1},
      {"FullScreen=yes\r\n", 1},
      {"FullScreen=2\r\n", 1},
      {"FullScreen=0\r\n", 1},
      {"FullScreen=\r\n", 1},
      {"", 1},
      {"fullscreen = 1 \r\n", 0},
      {"FullScreen=\"1\"\r\n", 0},
  };
  // Nothing is reset between the cases, so each read must set g_windowed in both directions:
  // FullScreen=01 has to turn the 0 left by the first case back into 1.
  for (const Case& c : cases) {
    ReadWith(c.line);
    EXPECT_EQ(g_windowed, c.windowed) << c.line;
  }
  // -W on the command line wins over the setting.
  ReadWith("FullScreen=1\r\n");
  ParseCommandLine("-W");
  EXPECT_EQ(g_windowed, 1);
}

TEST_F(SettingsTest, NumbersTakeTheirDefaultsAndNegativeRules) {
  struct Case {
    const char* line;
    int Settings::*field;
    int expected;
  };
  // An empty SkipFrame gives the default 1, while abc reads as the number 0. Negative values
  // become 0, except that SkipFrame, StreamSize and the two message settings take their defaults.
  // MessageWait goes up to 3 and MessageSkip up to 4; anything above gives 2 and 3, even a number
  // too large for an int.
  const Case cases[] = {
      {"SkipFrame=-5", &Settings::skipFrame, 1},
      {"SkipFrame=16", &Settings::skipFrame, 16},
      {"SkipFrame=", &Settings::skipFrame, 1},
      {"SkipFrame=abc", &Settings::skipFrame, 0},
      {"EnableBgm=-1", &Settings::enableBgm, 0},
      {"EnableVoice=-7", &Settings::enableVoice, 0},
      {"StreamSize=-1", &Settings::streamSize, 4},
      {"StreamSize=8", &Settings::streamSize, 8},
      {"RefreshRate=-60", &Settings::refreshRate, 0},
      {"SoundFreq=-2", &Settings::soundFreq, 0},
      {"SoundPriority=-1", &Settings::soundPriority, 0},
      {"MessageWait=-1", &Settings::messageWait, 2},
      {"MessageWait=3", &Settings::messageWait, 3},
      {"MessageWait=4", &Settings::messageWait, 2},
      {"MessageSkip=-1", &Settings::messageSkip, 3},
      {"MessageSkip=4", &Settings::messageSkip, 4},
      {"MessageSkip=5", &Settings::messageSkip, 3},
      {"MessageSkip=99999999999", &Settings::messageSkip, 3},
      {"SkipFrame= 7 ", &Settings::skipFrame, 7},
      {"SkipFrame=\"8\"", &Settings::skipFrame, 8},
      {"SkipFrame=12abc", &Settings::skipFrame, 12},
      {"SkipFrame=+3", &Settings::skipFrame, 3},
  };
  for (const Case& c : cases) {
    Settings s = ReadWith(std::string(c.line) + "\r\n");
    EXPECT_EQ(s.*c.field, c.expected) << c.line;
  }
}

// A file that does not exist is no error. Options is empty then, and g_cmdLine must not even gain
// a space.
TEST_F(SettingsTest, AMissingFileReadsEveryDefault) {
  Settings s = ReadSettings(folder.File("none.ini"));
  EXPECT_EQ(g_windowed, 1);
  EXPECT_EQ(s.skipFrame, 1);
  EXPECT_EQ(s.refreshRate, 0);
  EXPECT_EQ(s.enableBgm, 1);
  EXPECT_EQ(s.enableVoice, 1);
  EXPECT_EQ(s.soundFreq, 0);
  EXPECT_EQ(s.soundPriority, 0);
  EXPECT_EQ(s.streamSize, 4);
  EXPECT_EQ(s.messageWait, 2);
  EXPECT_EQ(s.messageSkip, 3);
  EXPECT_EQ(s.options, "");
  EXPECT_EQ(g_cmdLine, "");
}

TEST_F(SettingsTest, ProfileRulesForNamesValuesAndLineEnds) {
  // The text mixes LF, a lone CR and CRLF, each of which ends a line. Among equal keys the first
  // one counts, so SKIPFRAME=second is passed over.
  IniFile ini = IniFile::Parse(
      "; SkipFrame=9 is a comment\n"
      "SkipFrame=8\n"  // before any section
      "[Other]\rSkipFrame=7\r"
      "  [ veldran ]  \r\n"
      "  skipframe  =   'quoted value'  \r\n"
      ";EnableBgm=0\r\n"
      "EnableBgm\r\n"  // no '=': not a key
      "SKIPFRAME=second\r\n"
      "[VELDRAN]\r\nStreamSize=5\r\n"  // a second section of the same name is never read
      "[\x83\x41]\r\nKey=double-byte A\r\n");
  EXPECT_EQ(ini.GetString("VELDRAN", "SkipFrame", "d"), "quoted value");
  EXPECT_EQ(ini.GetString("Other", "skipFRAME", "d"), "7");
  EXPECT_EQ(ini.GetString("VELDRAN", "EnableBgm", "d"), "d");
  EXPECT_EQ(ini.GetString("VELDRAN", "StreamSize", "d"), "d");
  EXPECT_EQ(ini.GetString("Missing", "SkipFrame", "d"), "d");
  EXPECT_EQ(ini.GetString("\x83\x41", "key", "d"), "double-byte A");
  // The trail byte 0x41 looks like 'A' but is part of the character: 0x83 0x61 is another one.
  EXPECT_EQ(ini.GetString("\x83\x61", "key", "d"), "d");
  // A value is cut to 255 bytes, never inside a double-byte character.
  std::string japanese;
  for (int i = 0; i < 130; ++i) japanese += "\x93\xfa";  // 260 bytes
  IniFile big = IniFile::Parse("[S]\r\nK=x" + japanese + "\r\n");
  std::string read = big.GetString("S", "K", "");
  EXPECT_EQ(read.size(), 255u);  // "x" and 127 whole characters
  EXPECT_EQ(read, "x" + japanese.substr(0, 254));
}

TEST_F(SettingsTest, WriteBackKeepsTheFileAndAddsKeysInTableOrder) {
  // The LF endings, the missing final line end and the loose spacing show what a write changes.
  // Each line comes back with CRLF, a key that is set is rewritten in place with its own spelling,
  // and Options keeps its blanks because it is not written. New keys go in front of the blank line
  // that closes the section.
  WriteWholeFile(path,
                 "; settings of the player\n"
                 "[Other]\n"
                 "a=1\n"
                 "\n"
                 "[veldran]\n"
                 "; switches added to every start\n"
                 "Options = -W -C1\n"
                 "messagewait = 2\n"
                 "Custom=keep me\n"
                 "\n"
                 "[Last]\n"
                 "z=9");
  Settings asRead = ReadSettings(path);
  test::FakeOptions options;
  // This must come before the menu changes, since it would overwrite them with what the file held.
  ApplySettingsToOptions(asRead, options);
  options.SetMessageSpeed(3);  // 200 per cent chosen in the menu
  options.SetSkipSpeed(0);
  options.SetBgmEnabled(0);
  ASSERT_TRUE(WriteSettings(path, asRead, options, /*fullScreenAtExit=*/true, /*skipFrameAtExit=*/4));
  EXPECT_EQ(ReadWholeFile(path),
            "; settings of the player\r\n"
            "[Other]\r\n"
            "a=1\r\n"
            "\r\n"
            "[veldran]\r\n"
            "; switches added to every start\r\n"
            "Options = -W -C1\r\n"
            "messagewait=3\r\n"
            "Custom=keep me\r\n"
            "FullScreen=1\r\n"
            "SkipFrame=4\r\n"
            "RefreshRate=0\r\n"
            "EnableBgm=0\r\n"
            "EnableVoice=1\r\n"
            "SoundFreq=0\r\n"
            "SoundPriority=0\r\n"
            "StreamSize=4\r\n"
            "MessageSkip=0\r\n"
            "\r\n"
            "[Last]\r\n"
            "z=9\r\n");
  EXPECT_EQ(folder.Listing(), "veldran.ini;");
  // Read back: 200 per cent again.
  Settings again = ReadSettings(path);
  EXPECT_EQ(again.messageWait, 3);
  test::FakeOptions fresh;
  ApplySettingsToOptions(again, fresh);
  EXPECT_EQ(fresh.messageSpeed, 200);
  EXPECT_EQ(fresh.skipSpeed, 0);
  EXPECT_EQ(fresh.bgm, 0);
  // The result is 0 although Options holds -W, because reading only appends the switch to
  // g_cmdLine and ParseCommandLine has not run.
  EXPECT_EQ(g_windowed, 0);
}

TEST_F(SettingsTest, WriteBackCreatesAMissingFile) {
  const std::string fresh = folder.File("new.ini");
  test::FakeOptions options;
  Settings asRead = ReadSettings(fresh);
  // The settings are not applied to the options here, so the file gets what FakeOptions starts
  // with: skipSpeed 1 is found at index 1 and gives MessageSkip=1, not the read default 3.
  ASSERT_TRUE(WriteSettings(fresh, asRead, options, false, 1));
  EXPECT_EQ(ReadWholeFile(fresh),
            "[VELDRAN]\r\nFullScreen=0\r\nSkipFrame=1\r\nRefreshRate=0\r\nEnableBgm=1\r\nEnableVoice=1\r\n"
            "SoundFreq=0\r\nSoundPriority=0\r\nStreamSize=4\r\nMessageWait=2\r\nMessageSkip=1\r\n");
  EXPECT_FALSE(WriteSettings(folder.File("no/such/folder.ini"), asRead, options, false, 1));
}

TEST_F(SettingsTest, SetStringRefusesWhatWouldBreakTheLines) {
  IniFile ini;
  // A line break in a value would start a new line and could open a section; an = in a key or a ]
  // in a section name would end the name too early when read back.
  EXPECT_FALSE(ini.SetString("VELDRAN", "Key", "1\r\n[Evil]"));
  EXPECT_FALSE(ini.SetString("VELDRAN", "K=ey", "1"));
  EXPECT_FALSE(ini.SetString("VEL]DRAN", "Key", "1"));
  EXPECT_FALSE(ini.SetString("VELDRAN", "", "1"));
  // A refused call must leave no trace, not even the section header.
  EXPECT_EQ(ini.Text(), "");
  EXPECT_TRUE(ini.SetString("VELDRAN", "Key", "\x93\xfa"));
  EXPECT_EQ(ini.Text(), "[VELDRAN]\r\nKey=\x93\xfa\r\n");
}

TEST_F(SettingsTest, OptionsFollowTheCommandLine) {
  g_cmdLine = "\"-C2\"";
  ReadWith("FullScreen=1\r\nOptions=-W -C1\r\n");
  EXPECT_EQ(g_cmdLine, "\"-C2\" -W -C1");
  ParseCommandLine(g_cmdLine);
  EXPECT_EQ(g_screenMode, 1);  // the -C of "Options" comes last and wins
  // FullScreen=1 had set this to 0; the -W from Options turns it round.
  EXPECT_EQ(g_windowed, 1);
}

TEST(SettingsPath, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(SettingsPathFor("/opt/game/veldran"), "/opt/game/veldran.ini");
  EXPECT_EQ(SettingsPathFor("/opt/game/veldran.exe"), "/opt/game/veldran.ini");
  // The dot in v1.2 belongs to a folder, so it does not start an extension.
  EXPECT_EQ(SettingsPathFor("/opt/v1.2/veldran"), "/opt/v1.2/veldran.ini");
  EXPECT_EQ(SettingsPathFor("/opt/game/veldran.bin.x"), "/opt/game/veldran.bin.ini");
}

TEST(DecimalToInt, ReadsLikeTheCLibraryWithoutOverflow) {
  EXPECT_EQ(DecimalToInt("42"), 42);
  EXPECT_EQ(DecimalToInt(" \t-17x"), -17);
  EXPECT_EQ(DecimalToInt(""), 0);
  EXPECT_EQ(DecimalToInt("-"), 0);
  EXPECT_EQ(DecimalToInt("x1"), 0);
  EXPECT_EQ(DecimalToInt("2147483647"), 2147483647);
  EXPECT_EQ(DecimalToInt("99999999999999999999"), 2147483647);
  EXPECT_EQ(DecimalToInt("-99999999999999999999"), -2147483647 - 1);
}

}  // namespace
