// Seed corpora, made by the project rather than kept as files: a seed
// program runs the sample board's writers it is linked with, and its own
// MakeSeeds turns their files (and whatever it builds itself) into seeds.
// Usage: seed_NAME DIR. Seeds are named by a hash of their bytes, so running
// the generator again adds nothing twice.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace fuzzseeds {

// The sample board's files by name, as the linked writers made them.
using Samples = std::map<std::string, std::string, std::less<>>;

// Writes one seed into the corpus directory.
void Add(std::string_view bytes);

// Defined by each seed program.
void MakeSeeds(const Samples& samples);

// The sample file `name`, or an empty text when no writer made it.
std::string Sample(const Samples& samples, std::string_view name);

}  // namespace fuzzseeds
