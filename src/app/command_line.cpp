#include "app/command_line.h"

#include "app/settings.h"
#include "app/text_compare.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

std::string g_cmdLine;

namespace {

bool IsTextSeparator(char c) {
  return c == ' ' || c == '\t';
}
// Response files are read byte for byte, so the CR of a CR LF line end separates as the LF does.
bool IsFileSeparator(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string QuoteArgument(std::string_view argument) {
  // Inside a quoted run everything is literal except the closing quote, so each quote character of
  // the argument goes between runs as \" and everything else inside runs.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"') {
      quoted += "\"\\\"\"";
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += QuoteArgument(argv[i]);
  }
  return joined;
}

std::string CommandLineFromArgv(int argc, const char* const* argv) {
  return platform::Utf8ToCp932(JoinArguments(argc, argv));
}

CmdLine::CmdLine(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

CmdLine::~CmdLine() {
  if (file_) std::fclose(file_);
}

std::optional<std::string_view> CmdLine::Next() {
  for (;;) {
    if (state_ == kEnd) return std::nullopt;
    if (state_ == kFile) {
      if (ReadFileToken()) return std::string_view(token_);
      std::fclose(file_);
      file_ = nullptr;
      state_ = textEnded_ ? kEnd : kText;
      continue;
    }
    if (!ReadTextToken()) {
      state_ = kEnd;
      return std::nullopt;
    }
    if (!token_.empty() && token_[0] == '@') {
      OpenResponseFile(token_.substr(1));
      state_ = kFile;
      continue;
    }
    if (textEnded_) state_ = kEnd;
    return std::string_view(token_);
  }
}

void CmdLine::OpenResponseFile(const std::string& name) {
  file_ = std::fopen(platform::Cp932ToUtf8(name).c_str(), "r");
  if (file_) return;
  // Nothing is shown yet: the box has no owner, and the process ends before any window exists.
  std::string text = "File not found '" + name + "'";
  platform::ShowMessageBox(nullptr, text, "Error", platform::kMbOk | platform::kMbIconWarning);
  platform::ExitProcess(1);
}

bool CmdLine::ReadTextToken() {
  while (cursor_ < text_.size() && IsTextSeparator(text_[cursor_])) ++cursor_;
  if (cursor_ >= text_.size()) return false;
  token_.clear();
  while (cursor_ < text_.size() && !IsTextSeparator(text_[cursor_])) {
    char c = text_[cursor_++];
    if (c == '\\') {
      // \" is a quote character; any other backslash stands for itself, and the character after it
      // is read normally (so it may end the token).
      if (cursor_ < text_.size() && text_[cursor_] == '"') {
        token_ += '"';
        ++cursor_;
      } else {
        token_ += '\\';
      }
    } else if (c == '"') {
      while (cursor_ < text_.size() && text_[cursor_] != '"') token_ += text_[cursor_++];
      if (cursor_ < text_.size()) ++cursor_;  // the closing quote
    } else {
      token_ += c;
    }
  }
  textEnded_ = cursor_ >= text_.size();
  return true;
}

bool CmdLine::ReadFileToken() {
  int c = std::fgetc(file_);
  while (IsFileSeparator(c)) c = std::fgetc(file_);
  if (c == EOF) return false;
  token_.clear();
  while (c != EOF && !IsFileSeparator(c)) {
    if (c == '\\') {
      c = std::fgetc(file_);
      if (c == '"') {
        token_ += '"';
        c = std::fgetc(file_);
      } else {
        token_ += '\\';
      }
    } else if (c == '"') {
      // A quoted run ends at its closing quote, and also at a line end or the end of the file.
      for (c = std::fgetc(file_); c != EOF && c != '"' && c != '\n' && c != '\r'; c = std::fgetc(file_)) {
        token_ += static_cast<char>(c);
      }
      if (c == '"') c = std::fgetc(file_);
    } else {
      token_ += static_cast<char>(c);
      c = std::fgetc(file_);
    }
  }
  return true;
}

void ParseCommandLine(std::string_view text) {
  g_debugMenu = 0;
  CmdLine reader(text);
  while (std::optional<std::string_view> token = reader.Next()) {
    if (token->size() < 2 || (*token)[0] != '-') continue;
    std::string_view rest = token->substr(2);
    switch (FoldAscii((*token)[1])) {
      case '-':
        if (EqualsNoCase(rest, "SELDRIVER")) g_selectDriver = 1;
        break;
      case 'A':
        g_archivesOnly = 1;
        break;
      case 'C':
        g_screenMode = DecimalToInt(rest);
        break;
      case 'D':
        g_debugMenu = !rest.empty() && rest[0] == '2' ? 2 : 1;
        break;
      case 'I':
        g_relativeMouse = 1;
        break;
      case 'S':
        g_soundEnabled = 0;
        break;
      case 'W':
        g_windowed = 1;
        break;
      default:
        break;  // -E, -M and -O are accepted and change nothing
    }
  }
}
