// GNU command lines: getopt_long over a program's arguments, so every form
// GNU programs take is taken (--name=value, --name value, unambiguous
// abbreviations, -ovalue, options after operands, -- before operands).
#pragma once

#include <getopt.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Takes one option: its code (the short letter, or a long option's value)
// and its value ("" for none). False with a one-line reason in `*error` to
// refuse it.
using OptionHandler = std::function<bool(int code, const std::string& value, std::string* error)>;

// Hands each option of `args` (the arguments after the program's name) to
// `handle` in turn, and appends the operands to `*operands`. False, with a
// one-line reason in `*error`, for an unknown option, one without the value
// it needs, or one `handle` refused. `short_options` starts with ':'.
bool ParseGnuOptions(std::string_view program, const std::vector<std::string>& args,
                     const char* short_options, const option* long_options,
                     const OptionHandler& handle, std::vector<std::string>* operands,
                     std::string* error);

}  // namespace console
