#include "TidewaterAudio/Shared/Download/ModelHub.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/Errors/ErrorText.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Http/Origin.hpp"
#include "Platform/XDG/XDGPaths.hpp"
#include "TidewaterAudio/ModelNames.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Download/CachePath.hpp"
#include "TidewaterAudio/Shared/Download/DownloadConfig.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/Download/FileDownloader.hpp"
#include "TidewaterAudio/Shared/Download/HFClient.hpp"
#include "TidewaterAudio/Shared/Download/HFTreeLister.hpp"
#include "TidewaterAudio/Shared/Download/ModelCache.hpp"
#include "TidewaterAudio/Shared/Download/ProgressReporter.hpp"
#include "TidewaterAudio/Shared/Download/RetryPolicy.hpp"
#include "TidewaterAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TidewaterAudio/Shared/SystemInfo.hpp"

namespace tidewater {
namespace {

namespace fs = std::filesystem;

const AppLogger& logger() {
    static const AppLogger instance("DownloadUtils");
    return instance;
}

void report(const DownloadProgressHandler& handler, double fraction, DownloadPhase phase) {
    if (handler) handler(DownloadProgress{fraction, std::move(phase)});
}

bool isBundleName(const std::string& name) { return name.ends_with(".mlmodelc") || name.ends_with(".mlpackage"); }

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool startsWithAny(const std::string& path, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& q) { return path.starts_with(q); });
}

bool onTheWayTo(const std::string& folder, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& q) { return folder.starts_with(q) || q.starts_with(folder + "/"); });
}

// Descends only into folders on the way to the required bundles.
HFTreeLister::Include repositoryIncludeRule(const std::optional<std::string>& subPath,
                                            const std::vector<std::string>& prefixes) {
    return [subPath, prefixes](const std::string& p, bool isDirectory) {
        if (isDirectory) {
            if (subPath && (p == *subPath || p.starts_with(*subPath + "/"))) return true;
            if (!subPath && prefixes.empty()) return true;
            return onTheWayTo(p, prefixes);
        }
        if (subPath) {
            const bool under = p.starts_with(*subPath + "/");
            if (p.ends_with(".json") || p.ends_with(".model")) return under;
            return under && (prefixes.empty() || startsWithAny(p, prefixes) || p.ends_with(".bin"));
        }
        if (prefixes.empty() || startsWithAny(p, prefixes)) return true;
        return p.ends_with(".json") || p.ends_with(".txt");
    };
}

std::string relativePath(const RemoteFile& file, const std::optional<std::string>& subPath) {
    if (subPath && file.path.starts_with(*subPath + "/")) return file.path.substr(subPath->size() + 1);
    return file.path;
}

std::int64_t totalBytes(const std::vector<RemoteFile>& files) {
    std::int64_t total = 0;
    for (const RemoteFile& file : files) total += std::max<std::int64_t>(file.size, 0);
    return total;
}

double byteFraction(std::int64_t done, std::int64_t total, std::size_t index, std::size_t count) {
    const double fraction = total >= 1 ? static_cast<double>(done) / static_cast<double>(total)
                                       : static_cast<double>(index + 1) / static_cast<double>(count);
    return std::min(1.0, fraction);
}

// Root files a variant repository needs but keeps outside its sub-path.
std::vector<RemoteFile> rootCompanions(const Repo& repo, const std::vector<RemoteFile>& listed, const std::set<std::string>& required,
                                       const HFTreeLister::PageFetcher& fetch) {
    std::set<std::string> listedNames;
    for (const RemoteFile& file : listed) listedNames.insert(lastComponent(file.path));
    std::set<std::string> wanted;
    for (const std::string& name : required) {
        if (!isBundleName(name) && !listedNames.contains(lastComponent(name))) wanted.insert(lastComponent(name));
    }
    if (wanted.empty()) return {};
    return HFTreeLister::listTree(
        repo.remotePath(), "", [wanted](const std::string& p, bool isDirectory) {
            return !isDirectory && wanted.contains(lastComponent(p));
        },
        fetch);
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "]";
}

// Failures that a purge and a fresh download would only repeat: the executor
// lacks an operation, or the hub client refused an address or a path.
bool freshDownloadCannotMend(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::coreml::CoreMLError& load) {
        return load.kind() == platform::coreml::CoreMLError::Kind::unsupportedOperation;
    } catch (const DownloadError& download) {
        return download.kind() == DownloadError::Kind::unsafePath || download.kind() == DownloadError::Kind::refusedURL;
    } catch (...) {
        return false;
    }
}

}  // namespace

void ModelHub::download(Repo repo, const fs::path& directory, const std::optional<std::string>& variant,
                        const std::set<std::string>& additionalModelNames,
                        const DownloadProgressHandler& progressHandler, const HubSession* session,
                        std::stop_token stop) {
    const std::string folderName = repo.folderName();
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("download(" + folderName + ")");
    logger().info("Downloading " + folderName + " from HuggingFace...");
    const HubSession& hub = session ? *session : HFClient::session();
    const fs::path repositoryFolder = directory / folderName;
    platform::files::createFolders(repositoryFolder);

    std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
    required.insert(additionalModelNames.begin(), additionalModelNames.end());
    const std::optional<std::string> subPath = repo.subPath();
    std::vector<std::string> prefixes;
    for (const std::string& name : required) {
        CachePath::check(name);
        prefixes.push_back(subPath ? *subPath + "/" + name + "/" : name + "/");
    }

    report(progressHandler, 0.0, DownloadPhase::listing());
    const auto fetch = HFTreeLister::fetch(hub, stop);
    std::vector<RemoteFile> files =
        HFTreeLister::listTree(repo.remotePath(), subPath.value_or(""), repositoryIncludeRule(subPath, prefixes), fetch);
    if (subPath) {
        const auto companions = rootCompanions(repo, files, required, fetch);
        files.insert(files.end(), companions.begin(), companions.end());
    }
    logger().info("Found " + std::to_string(files.size()) + " files to download");

    // Every destination is checked before the first file is written.
    std::vector<fs::path> destinations;
    for (const RemoteFile& file : files) destinations.push_back(CachePath::inside(repositoryFolder, relativePath(file, subPath)));

    const std::int64_t total = totalBytes(files);
    std::int64_t done = 0;
    const ProgressReporter reporter{progressHandler, 0.5};
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i) {
        const RemoteFile& file = files[static_cast<std::size_t>(i)];
        const auto outcome = FileDownloader::ensure(file, repo.remotePath(), destinations[static_cast<std::size_t>(i)],
                                                    repositoryFolder, &hub,
                                                    reporter.liveBytesCallback(done, total, i, count), stop);
        done += std::max<std::int64_t>(file.size, 0);
        if (outcome != FileDownloader::Outcome::downloaded) continue;
        if ((i + 1) % 10 == 0 || i == count - 1) {
            logger().info("Downloaded " + std::to_string(i + 1) + "/" + std::to_string(count) + " files");
        }
        report(progressHandler, 0.5 * byteFraction(done, total, static_cast<std::size_t>(i), files.size()),
               DownloadPhase::downloading(i + 1, count));
    }
    ModelCache::verifyModelsPresent(repositoryFolder, required);
    logger().info("Downloaded all required models for " + folderName);
}

void ModelHub::downloadSubdirectory(Repo repo, const std::string& subdirectory, const fs::path& target,
                                    const DownloadProgressHandler& progressHandler,
                                    const std::function<bool(const std::string&)>& shouldSkip,
                                    const HubSession* session, std::stop_token stop) {
    const std::string folderName = repo.folderName();
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("download(" + folderName + "/" + subdirectory + ")");
    const HubSession& hub = session ? *session : HFClient::session();
    report(progressHandler, 0.0, DownloadPhase::listing());
    const std::vector<RemoteFile> files = HFTreeLister::listTree(
        repo.remotePath(), subdirectory,
        [shouldSkip](const std::string& p, bool) { return !shouldSkip || !shouldSkip(p); },
        HFTreeLister::fetch(hub, stop));
    const int count = static_cast<int>(files.size());
    logger().info("Found " + std::to_string(count) + " files in " + subdirectory);
    std::vector<fs::path> destinations;
    for (const RemoteFile& file : files) destinations.push_back(CachePath::inside(target, file.path));
    const std::int64_t total = totalBytes(files);
    report(progressHandler, count == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, count));

    std::int64_t done = 0;
    const ProgressReporter reporter{progressHandler, 1.0};
    for (int i = 0; i < count; ++i) {
        const RemoteFile& file = files[static_cast<std::size_t>(i)];
        const ByteCallback onBytes = file.size > 0 ? reporter.liveBytesCallback(done, total, i, count) : ByteCallback{};
        const auto outcome = FileDownloader::ensure(file, repo.remotePath(), destinations[static_cast<std::size_t>(i)],
                                                    std::nullopt, &hub, onBytes, stop);
        done += std::max<std::int64_t>(file.size, 0);
        report(progressHandler, byteFraction(done, total, static_cast<std::size_t>(i), files.size()),
               DownloadPhase::downloading(i + 1, count));
        if (outcome != FileDownloader::Outcome::alreadyPresent && ((i + 1) % 5 == 0 || i == count - 1)) {
            logger().info("Downloaded " + std::to_string(i + 1) + "/" + std::to_string(count) + " " + subdirectory +
                          " files");
        }
    }
    logger().info("Downloaded " + subdirectory + " from " + folderName);
}

ModelHub::Models ModelHub::loadModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                                      platform::coreml::MLComputeUnits computeUnits,
                                      const std::optional<std::string>& variant,
                                      const DownloadProgressHandler& progressHandler, const HubSession* session,
                                      std::stop_token stop) {
    SystemInfo::logOnce(logger());
    try {
        return loadModelsOnce(repo, modelNames, directory, computeUnits, variant, progressHandler, session, stop);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const std::string description = platform::errorText(error);
        if (HFClient::offlineMode()) {
            logger().warning("Offline mode: load failed and re-download blocked. " + description);
            throw;
        }
        if (RetryPolicy::isCancellation(error)) {
            logger().info("Load cancelled; preserving model cache. " + description);
            throw;
        }
        if (!freshDownloadCanMend(error)) {
            logger().warning("Load failed and a fresh download cannot mend it; keeping the model cache. " + description);
            throw;
        }
        logger().warning("First load failed: " + description);
        logger().info("Deleting cache and re-downloading\u2026");
    }
    ModelCache::purgeCorruptedCache(directory / repo.folderName());
    return loadModelsOnce(repo, modelNames, directory, computeUnits, variant, progressHandler, session, stop);
}

bool ModelHub::freshDownloadCanMend(const std::exception_ptr& error) { return !freshDownloadCannotMend(error); }

ModelHub::Models ModelHub::loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames,
                                          const fs::path& directory, platform::coreml::MLComputeUnits computeUnits,
                                          const std::optional<std::string>& variant,
                                          const DownloadProgressHandler& progressHandler, const HubSession* session,
                                          std::stop_token stop) {
    SystemInfo::logOnce(logger());
    platform::files::createFolders(directory);
    const std::string folderName = repo.folderName();
    const fs::path repositoryFolder = directory / folderName;
    const std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
    std::set<std::string> extra;
    for (const std::string& name : modelNames) {
        if (!required.contains(name)) extra.insert(name);
    }
    std::set<std::string> all = required;
    all.insert(extra.begin(), extra.end());

    const std::vector<std::string> missing = ModelCache::missingModels(repositoryFolder, all);
    if (missing.empty()) {
        logger().info("Found " + folderName + " locally, no download needed");
        report(progressHandler, 0.5, DownloadPhase::downloading(0, 0));
    } else if (HFClient::offlineMode()) {
        logger().error("Offline mode: required models missing at " + repositoryFolder.string() + ": " +
                       quotedList(missing));
        throw DownloadError::modelMissing(folderName, missing);
    } else {
        logger().info("Models not found in cache at " + repositoryFolder.string());
        download(repo, directory, variant, extra, progressHandler, session, stop);
    }

    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    Models models;
    const std::size_t count = modelNames.size();
    for (std::size_t k = 0; k < count; ++k) {
        platform::concurrency::throwIfStopped(stop);
        const std::string& name = modelNames[k];
        const fs::path bundle = CachePath::inside(repositoryFolder, name);
        ModelCache::validateCompiledModelLayout(bundle, name);
        report(progressHandler, 0.5 + 0.5 * static_cast<double>(k) / static_cast<double>(count),
               DownloadPhase::compiling(name));
        const auto started = std::chrono::steady_clock::now();
        models[name] = platform::coreml::MLModel::load(bundle, configuration);
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        logger().info(fmt::format("Compiled model {} in {:.2f} ms :: {}", name, elapsed, SystemInfo::summary()));
    }
    report(progressHandler, 1.0, DownloadPhase::compiling(""));
    return models;
}

std::string ModelHub::fetchFile(const std::string& url, const std::string& description, int maxAttempts,
                                double minBackoff, const HubSession* session, std::stop_token stop) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    const HubSession& hub = session ? *session : HFClient::session();
    platform::http::HttpRequest request;
    request.url = url;
    request.requestTimeoutSeconds = DownloadConfig::defaultConfig().timeout;
    return RetryPolicy::withRetry<std::string>(
        description, maxAttempts, minBackoff, logger(), hub.clock(), stop,
        [&](int) { return FileDownloader::fetchDataAttempt(request, description, hub, stop); });
}

HubSession::Reply ModelHub::fetchWithAuth(const std::string& url, const HubSession* session, std::stop_token stop) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchWithAuth(" + platform::http::redactedURL(url) + ")");
    const HubSession& hub = session ? *session : HFClient::session();
    platform::http::HttpRequest request;
    request.url = url;
    request.requestTimeoutSeconds = DownloadConfig::defaultConfig().timeout;
    return hub.fetch(request, HubSession::Credentials::hubToken, platform::http::redactedURL(url), stop);
}

const HubSession& ModelHub::session() { return HFClient::session(); }

bool ModelHub::offlineMode() { return HFClient::offlineMode(); }

void ModelHub::setOfflineMode(bool on) { HFClient::setOfflineMode(on); }

void ModelHub::clearCache(Repo repo, const fs::path& directory) {
    std::error_code ignored;
    fs::remove_all(directory / repo.folderName(), ignored);
}

void ModelHub::clearAllCaches() {
    std::error_code ignored;
    fs::remove_all(MLModelConfigurationUtils::defaultModelsDirectory(), ignored);
    fs::remove_all(platform::xdg::homeDir() / ".cache" / "tidewateraudio", ignored);
    logger().info("All model caches cleared");
}

}  // namespace tidewater
