// PNG images, drawn by libansilove from msgrender's own ANSI output in the
// VGA font.
#include "msgrender/formats.h"

#ifdef SYSOPKIT_HAVE_ANSILOVE
#include <ansilove.h>
#endif

namespace msgrender {

#ifdef SYSOPKIT_HAVE_ANSILOVE

bool PngAvailable() { return true; }

bool PngImage(std::string_view ansi_body, bool ice, int bits, std::string* png,
              std::string* error) {
  ansilove_ctx ctx{};
  ansilove_options options{};
  if (ansilove_init(&ctx, &options) != 0) {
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
  const bool ok = ansilove_ansi(&ctx, &options) == 0;
  if (ok) {
    png->assign(reinterpret_cast<const char*>(ctx.png.buffer),
                static_cast<std::size_t>(ctx.png.length));
  } else {
    const char* reason = ansilove_error(&ctx);
    *error = reason ? reason : "the PNG renderer failed";
  }
  ctx.buffer = nullptr;
  ctx.length = 0;
  ansilove_clean(&ctx);
  return ok;
}

#else

bool PngAvailable() { return false; }

bool PngImage(std::string_view, bool, int, std::string*, std::string* error) {
  *error = "this build of msgrender cannot draw PNG images (built without libansilove)";
  return false;
}

#endif

}  // namespace msgrender
