// Sample Config.tg: the host's system configuration for CFGVIEW, one
// record with the board's information and paths; the script path is empty.
#include <string>

#include "configviewer/configviewer.h"
#include "files/record.h"
#include "samples/board.h"

namespace {

using configviewer::ConfigRec;

// Passes width - 1 as the text's capacity, so a field's width must count one byte more than its
// longest text.
void Text(ConfigRec& rec, std::size_t offset, std::size_t width, std::string_view text) {
  files::StoreText(rec, offset, width - 1, text);
}

void WriteConfigTg(const std::string& dir) {
  namespace cv = configviewer;
  // Starts from zeroed bytes, so a field not set below goes to the file as zeros.
  ConfigRec rec{};
  rec[cv::kMinorVersionOffset] = 0;
  rec[cv::kMajorVersionOffset] = 3;
  const char* const paths[] = {"C:\\TG\\DATA\\",  "C:\\TG\\TEXT\\",   "C:\\TG\\LANG\\",
                               "C:\\TG\\MENUS\\", "C:\\TG\\LOGS\\",   "C:\\TG\\MSGS\\",
                               "C:\\TG\\SEMA\\",  "C:\\TG\\ATTACH\\", "C:\\TG\\SWAP\\",
                               "C:\\TG\\ARCS\\",  "C:\\TG\\PROTS\\",  "C:\\TG\\FILES\\"};
  // Path i goes to the i-th offset, so the list must keep the order of kPathOffsets.
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    const std::size_t offset = cv::kPathOffsets[i];
    const bool narrow = offset == cv::kArchiverPathOffset || offset == cv::kProtocolPathOffset;
    // The two narrower fields need their own width: the wider one would let a long path run past
    // the field's end.
    Text(rec, offset, narrow ? cv::kNarrowPathWidth : cv::kPathWidth, paths[i]);
  }
  rec[cv::kScriptPathOffset] = 0;  // the script path is left empty
  Text(rec, cv::kBbsNameOffset, cv::kBbsNameWidth, "The Lantern Room BBS");
  Text(rec, cv::kBbsPhoneOffset, cv::kBbsPhoneWidth, "207-555-0142");
  Text(rec, cv::kBbsLocationOffset, cv::kBbsLocationWidth, "Harbour Town, ME");
  // 36 is already the capacity; going through Text would cut it to 35.
  files::StoreText(rec, cv::kSysopNameOffset, 36, "Sysop");
  samples::WriteBytes(dir, "Config.tg", std::string(rec.begin(), rec.end()));
}

}  // namespace

SAMPLE_WRITER("Config.tg", WriteConfigTg);
