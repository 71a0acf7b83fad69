// getopt_long over a copy of the arguments, which it may reorder.
#include "console/options.h"

namespace console {

// Runs getopt_long over copies of the program name and arguments, passing options to the handler
// as they are found. Operands are appended only after every option is accepted, but handler calls
// made before an error stand. The scan position is global to the process, so a handler must not
// start another parse.
bool ParseGnuOptions(std::string_view program, const std::vector<std::string>& args,
                     const char* short_options, const option* long_options,
                     const OptionHandler& handle, std::vector<std::string>* operands,
                     std::string* error) {
  std::vector<std::string> copies;
  copies.reserve(args.size() + 1);
  copies.emplace_back(program);
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken once copies is complete, as growing it could leave them dangling.
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  optind = 0;  // a full new scan, also when called again
  opterr = 0;
  for (;;) {
    int index = -1;
    const int c = ::getopt_long(argc, argv.data(), short_options, long_options, &index);
    if (c == -1) break;
    const std::string arg = argv[static_cast<std::size_t>(optind - 1)];
    // The leading ':' in short_options makes a missing value come back as ':' instead of '?'.
    if (c == ':') {
      *error = (arg.rfind("--", 0) == 0 ? arg.substr(0, arg.find('='))
                                        : "-" + std::string(1, static_cast<char>(optopt))) +
               " needs a value";
      return false;
    }
    if (c == '?') {
      *error =
          "unknown option '" +
          (optopt != 0 && arg.rfind("--", 0) != 0 ? "-" + std::string(1, static_cast<char>(optopt))
                                                  : arg) +
          "'";
      return false;
    }
    if (!handle(c, optarg ? optarg : "", error)) return false;
  }
  for (int i = optind; i < argc; ++i) operands->emplace_back(argv[static_cast<std::size_t>(i)]);
  return true;
}

}  // namespace console
