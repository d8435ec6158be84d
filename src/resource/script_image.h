#pragma once
// The script-side picture loader: a base name without extension becomes a 32 bits-per-pixel surface
// by trying ".jpg", ".tif", ".png" and ".bmp" in turn through the script search paths.

#include <cstdint>
#include <functional>
#include <memory>

class Archive;
class DibSurface;

// Where recorded pictures go: the seen-histories install their AddPicHistory here (tests a fake).
// Without one, nothing is recorded.
using PicHistoryRecorder = std::function<void(const char* path)>;
PicHistoryRecorder SetPicHistoryRecorder(PicHistoryRecorder recorder);

// The surface of the first candidate the source holds; null only when none exists and `quiet` is
// set. With `record` set the resolved name goes to the picture history before the picture is
// decoded. Throws ExceptionHandle (source "script\scr_gui") when nothing is found or decoding fails.
std::unique_ptr<DibSurface> LoadScriptImage(Archive* source, const char* baseName, int32_t quiet,
                                            int32_t record);

// A surface of `bpp` bits per pixel from the entry `name`: PNG data when its extension is ".PNG"
// (any case), a BMP file image otherwise.
std::unique_ptr<DibSurface> LoadSurfaceArchive_Qv(Archive* source, const char* name, int32_t bpp);
