/*
 * Keeps a name-sorted table of subcommands that registerCommand fills from other files' static
 * initialisers; main looks up the first argument in it and runs the match.
 */
#include "cli/command.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace corvanta::cli {

static std::map<std::string, Command>& commands()
{
    // A function-local static is built on first use, so registrations that run before main still
    // find the table constructed.
    static std::map<std::string, Command> table;
    return table;
}

bool registerCommand(Command c)
{
    // The name is copied first because c is moved into the map in the same call; an existing name
    // is kept and the new entry dropped.
    auto name = c.name;
    commands().emplace(std::move(name), std::move(c));
    return true;
}

} // namespace corvanta::cli

int main(int argc, char** argv)
{
    using namespace corvanta::cli;
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    const std::string name = argc >= 2 ? argv[1] : "";
    auto it = commands().find(name);
    if (it == commands().end()) {
        std::fprintf(stderr, "usage: corvanta-cli COMMAND ...\n");
        for (const auto& [n, c] : commands())
            std::fprintf(stderr, "  %s\n", c.usage.c_str());
        return name == "help" || name == "--help" ? 0 : 2;
    }
    return it->second.run(args);
}
