#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "Platform/Errors/Error.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/HubSession.hpp"

namespace tidewater {

// Fetches single auxiliary files (lexicons, voice packs, tables): one request,
// a status check, then the body is written or moved into place. No resume,
// no retry, no token.
class AssetDownloader {
public:
    class Error : public platform::Error {
    public:
        // statusCode −1: the reply was not an HTTP answer.
        static Error invalidResponse(const std::string& description, int statusCode);
        int statusCode() const { return statusCode_; }

    private:
        Error(const std::string& text, int statusCode) : platform::Error(text), statusCode_(statusCode) {}
        int statusCode_;
    };

    using DataWriter = std::function<void(const std::string& bytes, const std::filesystem::path& destination)>;
    using FileMover = std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& destination)>;

    struct TransferMode {
        enum class Kind { data, file };
        Kind kind = Kind::data;
        DataWriter writer;  // data
        FileMover mover;    // file

        static TransferMode data(DataWriter writer) { return {Kind::data, std::move(writer), {}}; }
        static TransferMode file(FileMover mover) { return {Kind::file, {}, std::move(mover)}; }
    };

    struct Descriptor {
        std::string description;
        std::string remoteURL;
        std::filesystem::path destinationURL;
        bool skipIfExists = false;
        TransferMode transferMode;
    };

    // Writes atomically: a temporary file that replaces the destination in one step.
    static void defaultDataWriter(const std::string& bytes, const std::filesystem::path& destination);
    // Removes what is at the destination, then moves the temporary file there.
    static void defaultFileMover(const std::filesystem::path& temporary, const std::filesystem::path& destination);

    static std::filesystem::path ensure(const Descriptor& descriptor, const HubSession& session,
                                        const AppLogger& logger, std::stop_token stop = {});
    static std::string fetchData(const std::string& url, const std::string& description, const HubSession& session,
                                 const AppLogger& logger, std::stop_token stop = {});
};

}  // namespace tidewater
