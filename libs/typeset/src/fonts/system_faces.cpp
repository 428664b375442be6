/*
 * Finds installed fonts for characters through fontconfig and keeps the loaded faces for the life
 * of the process. system_face_for returns an index, which system_face turns into a face;
 * find_system_face searches the same list by name. Answers are remembered per character and faces
 * per file, failures included, in one registry behind one lock. Faces are only appended, so an
 * index stays valid.
 */
#include "vmr/typeset/fonts/system_faces.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "vmr/typeset/fonts/font_file.hpp"
#include "vmr/typeset/fonts/font_probe.hpp"

namespace vmr::typeset {
namespace {

// Switches off answers from system_face_for alone; faces already loaded can still be fetched.
// Relaxed order is enough because no other data is published through the flag.
std::atomic<bool> enabled{true};

// The deleters let unique_ptr free the fontconfig objects on early returns.
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* f) const { FcFontSetDestroy(f); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};

// The faces found, the answer for every character asked about, and the
// files already read (one face per file).
struct Registry {
  std::mutex lock;
  std::vector<SharedFace> faces;
  std::map<char32_t, std::optional<std::size_t>> answers;
  std::map<std::string, std::optional<std::size_t>> files;
};

Registry& registry() {
  static auto* r = new Registry;  // pool threads may end after the statics
  return *r;
}

// The value belongs to the pattern, so it is copied into a string; a missing property gives an
// empty one.
std::string pattern_string(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
    return {};
  return reinterpret_cast<const char*>(value);
}

// Loads the face of one file, once; the caller holds the registry's lock.
std::optional<std::size_t> load_file(Registry& r, const std::string& path) {
  if (const auto it = r.files.find(path); it != r.files.end()) return it->second;
  std::optional<std::size_t> index;
  if (auto bytes = read_font_file(path)) {
    if (auto probed = inspect_font_file(*bytes, "SystemFont"); probed && probed->face->shaping) {
      const FontAnalysis& a = probed->analysis;
      auto face = std::make_shared<FontFace>(*probed->face);
      // Same naming as in register_font_data, so a bold "Foo" becomes "Foo Bold".
      face->name = a.is_bold && !a.family_name.ends_with(" Bold") ? a.family_name + " Bold"
                                                                 : a.family_name;
      // Two files of one family (its upright and its oblique) keep apart.
      const auto taken = [&](const std::string& name) {
        return std::any_of(r.faces.begin(), r.faces.end(),
                           [&](const SharedFace& f) { return f->name == name; });
      };
      // find_system_face returns the first match, so a second "Foo", read from b.ttf, becomes "Foo
      // (b)" to be reachable by name.
      if (taken(face->name)) face->name += " (" + std::filesystem::path(path).stem().string() + ")";
      r.faces.push_back(std::move(face));
      index = r.faces.size() - 1;
    }
  }
  // A file that failed is stored with no index, so it is not read again.
  r.files.emplace(path, index);
  return index;
}

// Fontconfig's best serif face for the character, in its own order of
// preference, among the faces this program can embed.
std::optional<std::size_t> ask_fontconfig(Registry& r, char32_t cp) {
  if (!FcInit()) return std::nullopt;
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  std::unique_ptr<FcCharSet, CharSetDeleter> wanted(FcCharSetCreate());
  if (!pattern || !wanted || !FcCharSetAddChar(wanted.get(), cp)) return std::nullopt;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("serif"));
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // FcFontSort expects a pattern that has been through both substitutions, the configuration's
  // rules first and then the defaults.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
      FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return std::nullopt;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
        !FcCharSetHasChar(charset, cp))
      continue;
    // load_file keeps one face per path and is given no face index, so faces after the first in a
    // collection are passed over.
    int face_index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &face_index) == FcResultMatch && face_index != 0)
      continue;
    if (pattern_string(font, FC_FONTFORMAT) != "TrueType") continue;
    const std::string file = pattern_string(font, FC_FILE);
    if (file.empty()) continue;
    const auto index = load_file(r, file);
    // Fontconfig's charset only narrows the list; the loaded face must itself have a glyph for the
    // character.
    if (index && r.faces[*index]->shaping->glyph_for(cp)) return index;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> system_face_for(char32_t cp) {
  if (!enabled.load(std::memory_order_relaxed)) return std::nullopt;
  Registry& r = registry();
  // Held through the fontconfig search and the file reads. The helpers must not lock again, since
  // std::mutex is not recursive.
  const std::lock_guard guard(r.lock);
  if (const auto it = r.answers.find(cp); it != r.answers.end()) return it->second;
  const auto answer = ask_fontconfig(r, cp);
  r.answers.emplace(cp, answer);
  return answer;
}

SharedFace system_face(std::size_t index) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  return index < r.faces.size() ? r.faces[index] : nullptr;
}

SharedFace find_system_face(std::string_view name) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  for (const SharedFace& face : r.faces)
    if (face->name == name) return face;
  return nullptr;
}

void set_system_faces_enabled(bool on) { enabled.store(on, std::memory_order_relaxed); }

bool system_faces_enabled() { return enabled.load(std::memory_order_relaxed); }

}  // namespace vmr::typeset
