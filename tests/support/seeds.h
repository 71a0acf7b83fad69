// A fuzz target's seed corpus made in memory, for tests that run code over
// it: the test links the target's seed program source (its MakeSeeds) and
// the sample board's writers it needs, and this library in place of the
// seed program's own file writing.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Every seed the linked MakeSeeds makes from the linked writers' files.
const std::vector<std::string>& FuzzSeeds();

}  // namespace testsupport
