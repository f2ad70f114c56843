#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvanta::cli {

// A subcommand gets its arguments (after its name) and returns the exit status.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command
{
    std::string name;
    std::string usage; // one line, shown by `corvanta-cli help`
    CommandFn run;
};

// Adds a subcommand; called from a static initialiser in each *_command.cpp.
bool registerCommand(Command c);

} // namespace corvanta::cli
