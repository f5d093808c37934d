// A second process on one library database, for the tests that need one.
//   StateStoreHelper claim <database>        prints "ready", waits for a line
//                                            on stdin, then claims until
//                                            nothing is left and prints each
//                                            claimed guid
//   StateStoreHelper own <database> <guid>   opens a pipeline job on the guid,
//                                            prints "ready" and holds it until
//                                            stdin closes
#include <unistd.h>

#include <iostream>
#include <string>
#include <thread>

#include "QuillaryCore/State/StateStore.hpp"

namespace {

int claimAll(const std::string& database) {
    quillary::StateStore store(database, true);
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    while (auto episode = store.episodes().claimNextPending("oldest_first", std::nullopt, std::nullopt, 0,
                                                            std::chrono::system_clock::now())) {
        std::cout << episode->guid << '\n';
        // Stands for the work a worker does between claims. Without it one
        // process can take the write lock back to back while the other sleeps
        // in its busy handler, and the test would see no contention.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return 0;
}

int holdJob(const std::string& database, const std::string& guid) {
    quillary::StateStore store(database, true);
    store.jobs().beginJob(guid, static_cast<std::int32_t>(::getpid()), quillary::JobRepository::pipelineJobKind);
    std::cout << "ready" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "claim" && argc == 3) return claimAll(argv[2]);
        if (mode == "own" && argc == 4) return holdJob(argv[2], argv[3]);
        std::cerr << "usage: StateStoreHelper claim <database> | own <database> <guid>\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "StateStoreHelper: " << error.what() << '\n';
        return 1;
    }
}
