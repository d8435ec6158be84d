/*
 * Checks the records that carry script failures, the numbered message table and the debug printer.
 * ExceptionHandle is filled through Set or thrown by ThrowFatal, and its texts are formatted
 * printf style into fields of limited size. Message texts are CP932 bytes, so the tests compare
 * either raw byte counts or the text converted to UTF-8.
 */
#include "script/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/text_encoding.h"
#include "script/debug_printf.h"

namespace {

TEST(ExceptionHandle, SetFormatsAndCopiesTheWholeRecord) {
  ExceptionHandle record("archive", 42);
  ExceptionHandle out;
  ExceptionHandle& result = record.Set(out, ExceptionHandle::kError, nullptr, "Archive3::ReadDecode: inflate error '%s'.", "???");
  EXPECT_EQ(&result, &out);
  EXPECT_STREQ(out.Source, "archive");
  EXPECT_EQ(out.Line, 42);
  EXPECT_EQ(out.Type, 0);
  EXPECT_EQ(out.Ptr, nullptr);
  EXPECT_STREQ(out.Message, "Archive3::ReadDecode: inflate error '?\?\?'.");
}

TEST(ExceptionHandle, ThrowFatalThrowsByValue) {
  try {
    ThrowFatal("main", 7, ExceptionHandle::kQuit, "%s", "Quit");
    FAIL() << "ThrowFatal returned";
  } catch (const ExceptionHandle& e) {
    EXPECT_STREQ(e.Source, "main");
    EXPECT_EQ(e.Line, 7);
    EXPECT_EQ(e.Type, 1);
    EXPECT_STREQ(e.Message, "Quit");
  }
}

TEST(ExceptionHandle, LongTextsAreCutOnACharacterBoundary) {
  // 200 double-byte characters: 400 bytes into 255 usable bytes leaves 127 whole characters.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\x82\xa0";
  ExceptionHandle record(text.c_str(), 1);
  ExceptionHandle out;
  record.Set(out, 0, nullptr, "%s", text.c_str());
  // A plain byte cut would give 255 and end on a lone lead byte.
  EXPECT_EQ(std::strlen(out.Source), 254u);
  EXPECT_EQ(std::strlen(out.Message), 254u);

  TextScript::ScriptError2 error(3, "x%s", std::string(2000, 'a').c_str());
  // One x and 2000 single-byte letters make 2001 bytes, cut to 1023 plus the terminator.
  EXPECT_EQ(std::strlen(error.message), 1023u);
  EXPECT_EQ(error.line, 3);
}

TEST(ScriptErrors, TableHoldsTheNumberedTextsInCp932) {
  EXPECT_STREQ(g_scriptErrors[0], "0000: None");
  EXPECT_EQ(platform::Cp932ToUtf8(g_scriptErrors[15]), "0015: ゼロで割り算をしました");
  // "ゼロ" as CP932 bytes.
  EXPECT_EQ(std::string(g_scriptErrors[15]).substr(6, 4), "\x83\x5b\x83\x8d");
  EXPECT_EQ(platform::Cp932ToUtf8(g_scriptErrors[14]), "0014: パラメータの指定に間違いがあります (%s)");
  EXPECT_STREQ(g_scriptErrors[99], "0000: None");
}

TEST(ScriptException, IsADistinctTypeCaughtByType) {
  try {
    // The ExceptionHandle handler stands first, so a ScriptException derived from that type would
    // land there and fail the test.
    throw ScriptException(ScriptException::kStepBack);
  } catch (const ExceptionHandle&) {
    FAIL() << "caught as the wrong record";
  } catch (const ScriptException& e) {
    EXPECT_EQ(e.kind, ScriptException::kStepBack);
  }
}

TEST(DebugPrintf, WritesFormattedBytesToTheSink) {
  platform::DebugCapture capture;
  DebugPrintf("%s(%d): Compile Error: %s\n", "_start.txt", 12, g_scriptErrors[15]);
  EXPECT_EQ(capture.Text(), std::string("_start.txt(12): Compile Error: ") + g_scriptErrors[15] + "\n");
}

}  // namespace
