#pragma once
// The command line: the token reader `CmdLine` with its response files, and `ParseCommandLine`,
// which turns the switches into the start-up flags.
//
// The command line is CP932 text like every other text of the runtime. On Linux it comes from argv:
// the arguments are joined, each quoted so that the reader gives it back unchanged, and converted
// once; a response file's name is converted back to the file system's UTF-8 when it is opened.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// The command line with " " and the "Options" setting appended; no length limit.
extern std::string g_cmdLine;

// Quotes one argument so that the reader returns exactly it as one token.
std::string QuoteArgument(std::string_view argument);

// argv[1..] quoted and joined with blanks (UTF-8 as the system gave them).
std::string JoinArguments(int argc, const char* const* argv);

// The command line of this run: the joined arguments in CP932.
std::string CommandLineFromArgv(int argc, const char* const* argv);

class CmdLine {
 public:
  explicit CmdLine(std::string_view text);
  ~CmdLine();
  CmdLine(const CmdLine&) = delete;
  CmdLine& operator=(const CmdLine&) = delete;

  // The next token (valid until the next call), or nothing at the end. A token "@name" is not
  // returned: the tokens of the response file "name" come in its place. A response file that
  // cannot be opened shows "File not found '%s'" and ends the process with exit code 1.
  std::optional<std::string_view> Next();

 private:
  enum State : uint32_t { kEnd = 0, kText = 1, kFile = 2 };

  bool ReadTextToken();
  bool ReadFileToken();
  void OpenResponseFile(const std::string& name);

  std::string token_;
  std::string_view text_;
  size_t cursor_ = 0;
  uint32_t state_ = kText;
  std::FILE* file_ = nullptr;
  bool textEnded_ = false;  // the last command-line token ended at the end of the text
};

// Applies every switch of `text` to the start-up flags (the settings must already be read).
void ParseCommandLine(std::string_view text);
