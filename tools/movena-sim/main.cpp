// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <string>
#include <vector>

#include "dccexsimoptions.h"
#include "dccexsimserver.h"
#include "simoptions.h"
#include "simserver.h"

namespace {

// The station family comes first; every other option is the family's own.
constexpr const char* FamilyHelp = R"(
Station families:
  --family velmora     the station described above (the default)
  --family dcc-ex      a DCC-EX station over USB; see movena-sim --family dcc-ex --help
)";

// Reads the family's options, then shows its help or serves the line as that family.
template <typename Options, typename Server>
int RunFamily(const std::vector<std::string>& args,
              bool (*parse)(const std::vector<std::string>&, Options&, std::string&),
              const std::string& help) {
    Options options;
    std::string error;
    if (!parse(args, options, error)) {
        std::fprintf(stderr, "movena-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    Server server(options);
    return server.Run();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string family = "velmora";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--family" && i + 1 < argc) {
            family = argv[++i];
        } else if (arg.rfind("--family=", 0) == 0) {
            family = arg.substr(9);
        } else if (arg == "--family") {
            std::fprintf(stderr, "movena-sim: --family needs velmora or dcc-ex\n");
            return 2;
        } else {
            args.push_back(arg);
        }
    }
    if (family == "velmora") {
        return RunFamily<SimOptions, SimServer>(args, ParseSimOptions, SimHelpText() + FamilyHelp);
    }
    if (family == "dcc-ex") {
        return RunFamily<DccExSimOptions, DccExSimServer>(args, ParseDccExSimOptions,
                                                          DccExSimHelpText());
    }
    std::fprintf(stderr, "movena-sim: --family needs velmora or dcc-ex, not '%s'\n",
                 family.c_str());
    return 2;
}
