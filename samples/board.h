// The sample board generator: each data file of the sample board has a
// writer, registered from its own source file.
#pragma once

#include <string>
#include <string_view>

namespace samples {

using Writer = void (*)(const std::string& dir);

// Registers a writer at start-up; `name` is what it writes, for the listing.
struct Registration {
  Registration(const char* name, Writer writer);
};

// Writes the failure line for `op` on `path` to standard error, the cause
// taken from errno (`otherwise` when errno names no DOS error).
void SayFailure(std::string_view op, const std::string& path, int otherwise);

// Writes `bytes` to dir/name exactly; exits with a message on failure.
void WriteBytes(const std::string& dir, std::string_view name, std::string_view bytes);

}  // namespace samples

#define SAMPLES_CONCAT2(a, b) a##b
#define SAMPLES_CONCAT(a, b) SAMPLES_CONCAT2(a, b)
// SAMPLE_WRITER("users.dat", WriteUsers);
#define SAMPLE_WRITER(name, fn) \
  static const ::samples::Registration SAMPLES_CONCAT(sample_registration_, __LINE__)(name, fn)
