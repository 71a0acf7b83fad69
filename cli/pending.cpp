// Commands still to come.
#include "cli/commands.h"

namespace cli {

int Pack(Words) { return UsageError("unknown command 'pack'"); }

}  // namespace cli
