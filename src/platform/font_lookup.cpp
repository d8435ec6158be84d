#include "platform/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/text_encoding.h"

namespace platform {
namespace {

struct SystemFace {
  const char* name;    // the name titles use (UTF-8)
  const char* family;  // the installed stand-in
};

constexpr SystemFace kSystemFaces[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
};

// The family every face name without an installed face of its own falls back to.
constexpr const char* kJapaneseDefault = "IPAGothic";

class Resolver;
Resolver& TheResolver();

class Resolver {
 public:
  std::optional<FaceChoice> Find(std::string_view cp932FaceName) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key(cp932FaceName);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    std::optional<FaceChoice> choice = Resolve(Cp932ToUtf8(cp932FaceName));
    cache_.emplace(std::move(key), choice);
    return choice;
  }

 private:
  std::optional<FaceChoice> Resolve(const std::string& name) {
    if (finished_) return std::nullopt;  // after exit began: only names already looked up are known
    if (!initialised_) {
      if (!FcInit()) return std::nullopt;
      initialised_ = true;
      // Give fontconfig's own state back at exit, so that leak checks see only our leaks.
      std::atexit([] { TheResolver().Finish(); });
    }
    for (const SystemFace& face : kSystemFaces) {
      if (name == face.name) {
        std::optional<FaceChoice> choice = Match(face.family, true);
        if (!choice) choice = Match(kJapaneseDefault, false);
        if (!choice) choice = MatchJapanese();
        if (choice) choice->emIsCell = true;
        return choice;
      }
    }
    if (!name.empty()) {
      if (std::optional<FaceChoice> own = Match(name.c_str(), true)) return own;
    }
    if (std::optional<FaceChoice> fallback = Match(kJapaneseDefault, true)) return fallback;
    return MatchJapanese();
  }

  // The best face for the family; with `exact`, only when the match really is that family (fontconfig
  // answers every request with something).
  static std::optional<FaceChoice> Match(const char* family, bool exact) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    std::optional<FaceChoice> choice = MatchPattern(pattern, exact ? family : nullptr);
    FcPatternDestroy(pattern);
    return choice;
  }

  static std::optional<FaceChoice> MatchJapanese() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:scalable=true"));
    if (!pattern) return std::nullopt;
    std::optional<FaceChoice> choice = MatchPattern(pattern, nullptr);
    FcPatternDestroy(pattern);
    return choice;
  }

  static std::optional<FaceChoice> MatchPattern(FcPattern* pattern, const char* requiredFamily) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (!match) return std::nullopt;
    std::optional<FaceChoice> choice;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        (!requiredFamily || HasFamily(match, requiredFamily))) {
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      choice = FaceChoice{reinterpret_cast<const char*>(file), index, false};
    }
    FcPatternDestroy(match);
    return choice;
  }

  static bool HasFamily(FcPattern* match, const char* family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    }
    return false;
  }

  // At exit: fontconfig is shut down, and later lookups find only what was already looked up.
  void Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    FcFini();
  }

  std::mutex mutex_;
  bool initialised_ = false;
  bool finished_ = false;
  std::map<std::string, std::optional<FaceChoice>> cache_;
};

Resolver& TheResolver() {
  static Resolver* resolver = new Resolver;  // lives for the whole run: fonts may outlive statics
  return *resolver;
}

}  // namespace

std::optional<FaceChoice> FindFace(std::string_view cp932FaceName) {
  return TheResolver().Find(cp932FaceName);
}

}  // namespace platform
