// Seeds for fuzz_msgshow: the sample board's display files and files built
// here around every code form, each with each key script: all colour codes
// and invalid pairs, every macro code, modifiers in every order, pages of
// lines with paging and abort switched, codes taking line ends and 26s.
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "fuzz/viewer/keyscripts.h"
#include "viewer/macrotable.h"

namespace fuzzseeds {
namespace {

std::string Lines(int count, const std::string& each) {
  std::string text;
  for (int i = 0; i < count; ++i) text += each + "\r\n";
  return text;
}

}  // namespace

void MakeSeeds(const Samples& samples) {
  std::vector<std::string> files;
  for (const auto& [name, bytes] : samples) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".msg") files.push_back(bytes);
  }
  std::string colours;
  const char* hex = "0123456789ABCDEFabcdef|`~ \r";
  for (const char* a = hex; *a; ++a) {
    for (const char* b = hex; *b; b += 3)
      colours += std::string("`") + *a + *b + "|" + *b + *a + "x";
  }
  files.push_back(colours);
  std::string values;
  for (const auto& entry : viewer::kMacroDefaults) values += std::string("~") + entry.key + " ";
  files.push_back(values);
  files.push_back("~SD ~ST ~SC~SG~SH~SI~SM~SR~SW~SP~DA~DD~DP~Sx~sd");
  files.push_back(
      "~EC20~SA|~EE99~SA|~EL10~UF~ER10~UF~EM~EN~EP _~UR~EU~EW~ES~UF~ECab~EC00~EP\r\n~UF");
  files.push_back("~EU~EM~EN~EW~ER30~EL30~EC30~EE30~EP Z~ES" + Lines(30, "L") + "~UF");
  files.push_back(Lines(23, "line") + "~DD" + Lines(30, "off") + "~DP" + Lines(30, "on"));
  files.push_back("~DA" + Lines(60, "x|07`1E") + "~SP");
  files.push_back(Lines(24, "a|1") + Lines(24, "~") + Lines(24, "`0") +
                  "\n\n\n\x1A"
                  "after");
  files.push_back(
      "ab~\x1A\x1A"
      "cd|\x1A"
      "`\x1A"
      "~E");
  files.push_back("");
  for (const std::string& f : files) {
    for (std::size_t k = 0; k < viewerfuzz::kKeyScripts.size(); ++k) {
      Add(std::string(1, static_cast<char>(k)) + f);
    }
  }
}

}  // namespace fuzzseeds
