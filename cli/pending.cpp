// Commands still to come.
#include "cli/commands.h"

namespace cli {

int Pack(Words) { return UsageError("unknown command 'pack'"); }
int Check(Words) { return UsageError("unknown command 'check'"); }

}  // namespace cli
