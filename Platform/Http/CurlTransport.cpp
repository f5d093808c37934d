#include "Platform/Http/CurlTransport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/HttpError.hpp"
#include "Platform/Http/Url.hpp"

namespace platform::http {
namespace {

// State shared with libcurl's callbacks for one transfer.
struct Transfer {
    const HttpHandlers* handlers = nullptr;
    std::stop_token stop;
    HttpResponseHead head;
    bool headDelivered = false;
    bool stoppedByHandler = false;
    std::exception_ptr failure;

    bool deliverHead() {
        if (headDelivered) return true;
        headDelivered = true;
        try {
            if (handlers->onHead) handlers->onHead(head);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }
};

std::string trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->head.headers.clear();
        size_t space = line.find(' ');
        transfer->head.status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (trimmed(line).empty()) {
        bool interim = transfer->head.status >= 100 && transfer->head.status < 200;
        if (!interim && !transfer->deliverHead()) return 0;
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        transfer->head.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

size_t onBodyBytes(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    if (!transfer->deliverHead()) return 0;
    if (!transfer->handlers->onBody) return size * count;
    try {
        if (!transfer->handlers->onBody(std::string_view(data, size * count))) {
            transfer->stoppedByHandler = true;
            return 0;
        }
    } catch (...) {
        transfer->failure = std::current_exception();
        return 0;
    }
    return size * count;
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

HttpError::Code codeFor(CURLcode result) {
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT: return HttpError::Code::timedOut;
        case CURLE_COULDNT_RESOLVE_HOST: return HttpError::Code::cannotFindHost;
        case CURLE_COULDNT_CONNECT: return HttpError::Code::cannotConnectToHost;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING: return HttpError::Code::networkConnectionLost;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return HttpError::Code::unsupportedURL;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return HttpError::Code::secureConnectionFailed;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING: return HttpError::Code::badServerResponse;
        default: return HttpError::Code::other;
    }
}

long milliseconds(double seconds) { return static_cast<long>(std::llround(std::max(0.0, seconds) * 1000.0)); }

// "host:port:address,address" for CURLOPT_RESOLVE; IPv6 addresses in brackets.
std::string resolveEntry(const Url& url, const std::vector<std::string>& addresses) {
    std::string entry = url.host + ":" + std::to_string(url.port) + ":";
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0) entry += ",";
        entry += addresses[i].find(':') != std::string::npos ? "[" + addresses[i] + "]" : addresses[i];
    }
    return entry;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using List = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

CurlTransport::CurlTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResponseHead CurlTransport::perform(const HttpRequest& request, const HttpHandlers& handlers, std::stop_token stop) {
    if (stop.stop_requested()) throw concurrency::CancelledError();
    auto url = Url::parse(request.url);
    if (!url || (url->scheme != "http" && url->scheme != "https")) throw HttpError(HttpError::Code::unsupportedURL);

    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) throw HttpError(HttpError::Code::other, "libcurl could not start a transfer");
    CURL* handle = easy.get();
    Transfer transfer;
    transfer.handlers = &handlers;
    transfer.stop = stop;
    transfer.head.url = request.url;

    List headers(nullptr, &curl_slist_free_all);
    for (const auto& [name, value] : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), (name + ": " + value).c_str());
        headers.release();
        headers.reset(grown);
    }
    List resolve(nullptr, &curl_slist_free_all);
    if (!request.pinnedAddresses.empty()) {
        resolve.reset(curl_slist_append(nullptr, resolveEntry(*url, request.pinnedAddresses).c_str()));
    }

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    const std::string proxy = request.proxy.empty() ? "" : "http://" + request.proxy;
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.requestTimeoutSeconds));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, milliseconds(request.requestTimeoutSeconds) / 1000));
    if (request.resourceTimeoutSeconds > 0) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, milliseconds(request.resourceTimeoutSeconds));
    }
    if (resolve) curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBodyBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    CURLcode result = curl_easy_perform(handle);
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (result == CURLE_WRITE_ERROR && transfer.stoppedByHandler) return transfer.head;
    if (result == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) throw concurrency::CancelledError();
    if (result != CURLE_OK) throw HttpError(codeFor(result), curl_easy_strerror(result));
    if (!transfer.deliverHead() && transfer.failure) std::rethrow_exception(transfer.failure);
    return transfer.head;
}

}  // namespace platform::http
