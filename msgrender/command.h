// The command-line jobs msgrender and msgimport share: their lines on
// standard error, the checks of -o and -d against the operands, the name a
// result takes under -d, and the refusal of an output that is one of the
// inputs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace msgrender {

// One line on standard error.
void Say(std::string line);

// The failure line of every program: "PROGRAM: cannot OP NAME: WHY (DOS
// error N)", the name escaped.
void SayFailure(std::string_view program, std::string_view op, std::string_view name, int code);

// -o OUT and -d DIR against the number of operands: false, with the
// one-line reason in `*error`, when both are given, or -o with more than
// one operand.
bool CheckOutputOptions(const std::string& output, const std::string& directory,
                        std::size_t operands, std::string* error);

// The name of `base` (a name without its directory) in `directory`, its
// last extension, if any, replaced by `extension`: "DIR/NAME.EXT". A name
// that only starts with a dot keeps it.
std::string NameInDirectory(std::string_view directory, std::string_view base,
                            std::string_view extension);

// The name without its last extension, a leading dot not being one.
std::string_view WithoutExtension(std::string_view base);

// Whether one of `outputs` is the file one of `inputs` is, whatever name
// reaches it: the first output that is, and the first input it is, said
// on standard error as "PROGRAM: OUT is one of the inputs (IN); nothing is
// written". Empty names and inputs that cannot be opened are no file.
bool SayOutputOverInput(std::string_view program, const std::vector<std::string>& outputs,
                        const std::vector<std::string>& inputs);

}  // namespace msgrender
