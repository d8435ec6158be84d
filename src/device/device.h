#pragma once
// The devices the frame step drives.
//
//   input.h  keyboard and mouse reduced to the per-frame input words, auto-repeat, relative mouse

#include "device/input.h"
