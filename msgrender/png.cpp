// PNG images, drawn by libansilove from msgrender's own ANSI output in the
// VGA font. The library is loaded only when an image is asked for: it
// brings some fifty shared libraries with it, whose loading would
// otherwise cost every run of the text formats more than its rendering.
#include <dlfcn.h>

#include "msgrender/formats.h"

#ifdef SYSOPKIT_HAVE_ANSILOVE
#include <ansilove.h>
#endif

namespace msgrender {

#ifdef SYSOPKIT_HAVE_ANSILOVE

namespace {

constexpr const char* kLibrary = "libansilove.so.1";

struct Library {
  decltype(&ansilove_init) init = nullptr;
  decltype(&ansilove_ansi) ansi = nullptr;
  decltype(&ansilove_error) error = nullptr;
  decltype(&ansilove_clean) clean = nullptr;
  bool loaded = false;
};

template <typename F>
void Bind(void* handle, const char* name, F* f) {
  *f = reinterpret_cast<F>(::dlsym(handle, name));
}

const Library& Ansilove() {
  static const Library library = [] {
    Library l;
    void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return l;
    Bind(handle, "ansilove_init", &l.init);
    Bind(handle, "ansilove_ansi", &l.ansi);
    Bind(handle, "ansilove_error", &l.error);
    Bind(handle, "ansilove_clean", &l.clean);
    l.loaded = l.init && l.ansi && l.error && l.clean;
    return l;
  }();
  return library;
}

}  // namespace

bool PngAvailable() { return Ansilove().loaded; }

bool PngImage(std::string_view ansi_body, bool ice, int bits, std::string* png,
              std::string* error) {
  const Library& lib = Ansilove();
  if (!lib.loaded) {
    *error = std::string("cannot load ") + kLibrary + " (Debian: libansilove1) to draw PNG images";
    return false;
  }
  ansilove_ctx ctx{};
  ansilove_options options{};
  if (lib.init(&ctx, &options) != 0) {
    *error = "cannot start the PNG renderer";
    return false;
  }
  options.icecolors = ice;
  options.bits = static_cast<std::uint8_t>(bits);
  options.columns = console::kColumns;
  options.font = ANSILOVE_FONT_CP437;
  // The library reads the bytes where they are; it only unmaps what it
  // mapped itself (maplen stays 0).
  std::string bytes(ansi_body);
  if (bytes.empty()) bytes = "\r\n";  // an empty image still has one row
  ctx.buffer = reinterpret_cast<std::uint8_t*>(bytes.data());
  ctx.length = bytes.size();
  const bool ok = lib.ansi(&ctx, &options) == 0;
  if (ok) {
    png->assign(reinterpret_cast<const char*>(ctx.png.buffer),
                static_cast<std::size_t>(ctx.png.length));
  } else {
    const char* reason = lib.error(&ctx);
    *error = reason ? reason : "the PNG renderer failed";
  }
  ctx.buffer = nullptr;
  ctx.length = 0;
  lib.clean(&ctx);
  return ok;
}

#else

bool PngAvailable() { return false; }

bool PngImage(std::string_view, bool, int, std::string*, std::string* error) {
  *error = "this build of msgrender cannot draw PNG images (built without libansilove-dev)";
  return false;
}

#endif

}  // namespace msgrender
