// game_server <script file> [time bound in ms]: plays the script (see GameServer.h) on 127.0.0.1,
// prints "port <n>" once it listens, and each flag on stderr; exits 1 when anything was flagged.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/GameServer.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: game_server <script file> [time bound in ms]\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream script;
    script << file.rdbuf();
    try {
        morvek::tools::GameServer server(script.str(),
                                         std::chrono::milliseconds(argc == 3 ? std::stoi(argv[2]) : 60000));
        std::cout << "port " << server.Port() << std::endl;
        server.Wait();
        for (const std::string& flag : server.Flags()) std::cerr << flag << "\n";
        return server.Flags().empty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
}
