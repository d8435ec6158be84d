#pragma once
// The application shell.
//
//   ini_file.h      the .ini reader and writer with the Windows profile rules
//   settings.h      the settings table, its read and write-back, the start-up flags, the options
//                   interface the settings feed
//   command_line.h  the command line from argv, `CmdLine` with response files, `ParseCommandLine`
//   text_compare.h  the blank and case rules they share
//   window.h        window and dialog wrappers: objects whose virtual handlers get a window's messages

#include "app/command_line.h"
#include "app/ini_file.h"
#include "app/settings.h"
#include "app/window.h"
