#include "QuillaryCore/Pipeline/Engines/ResumeDecision.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quillary {

bool Validator::matches(const Validator& other) const {
    if (etag && other.etag) return *etag == *other.etag;
    if (lastModified && other.lastModified) return *lastModified == *other.lastModified;
    return false;
}

std::string DownloadMeta::encoded() const {
    nlohmann::json validatorObject = nlohmann::json::object();
    if (validator.etag) validatorObject["etag"] = *validator.etag;
    if (validator.lastModified) validatorObject["lastModified"] = *validator.lastModified;
    nlohmann::json object = {{"url", url}, {"validator", validatorObject}};
    if (expectedLength) object["expectedLength"] = *expectedLength;
    return object.dump();
}

std::optional<DownloadMeta> DownloadMeta::decoded(const std::string& json) {
    nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    auto url = object.find("url");
    auto validator = object.find("validator");
    if (url == object.end() || !url->is_string() || validator == object.end() || !validator->is_object()) {
        return std::nullopt;
    }
    DownloadMeta meta;
    meta.url = url->get<std::string>();
    if (auto etag = validator->find("etag"); etag != validator->end() && etag->is_string()) {
        meta.validator.etag = etag->get<std::string>();
    }
    if (auto date = validator->find("lastModified"); date != validator->end() && date->is_string()) {
        meta.validator.lastModified = date->get<std::string>();
    }
    if (auto length = object.find("expectedLength"); length != object.end() && length->is_number_integer()) {
        meta.expectedLength = length->get<std::int64_t>();
    }
    return meta;
}

std::optional<DownloadMeta> DownloadMeta::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return decoded(text.str());
}

bool DownloadMeta::writeAtomically(const std::filesystem::path& file) const {
    const std::string text = encoded();
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = ::close(fd) == 0 && written;
    std::error_code error;
    if (written) std::filesystem::rename(temporary, file, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

ResumeAction resumeDecision(std::int64_t partSize, int statusCode, const std::optional<Validator>& serverValidator,
                            const std::optional<Validator>& storedValidator,
                            std::optional<std::int64_t> expectedLength) {
    if (expectedLength && *expectedLength < partSize) return ResumeAction::restart();
    if (statusCode == 416) {
        return expectedLength && partSize >= *expectedLength ? ResumeAction::finalizeAlreadyComplete()
                                                              : ResumeAction::restart();
    }
    if (statusCode == 206) {
        if (!storedValidator) return ResumeAction::appendFrom(partSize);
        if (!serverValidator) return ResumeAction::restart();
        return storedValidator->matches(*serverValidator) ? ResumeAction::appendFrom(partSize) : ResumeAction::restart();
    }
    return ResumeAction::restart();
}

}  // namespace quillary
