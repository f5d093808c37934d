#include "Platform/Http/StubTransport.hpp"

#include "Platform/Concurrency/Cancellation.hpp"

namespace platform::http {

void StubTransport::answer(const std::string& url, Answer answer) {
    std::lock_guard guard(lock_);
    answers_[url] = std::move(answer);
}

std::vector<HttpRequest> StubTransport::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

HttpResponseHead StubTransport::perform(const HttpRequest& request, const HttpHandlers& handlers, std::stop_token stop) {
    if (stop.stop_requested()) throw concurrency::CancelledError();
    Answer answer{404, {}, "", std::nullopt};
    {
        std::lock_guard guard(lock_);
        requests_.push_back(request);
        if (auto found = answers_.find(request.url); found != answers_.end()) answer = found->second;
    }
    if (answer.failure) throw HttpError(*answer.failure);
    HttpResponseHead head{answer.status, answer.headers, request.url};
    if (handlers.onHead) handlers.onHead(head);
    if (handlers.onBody && !answer.body.empty() && request.method != "HEAD") handlers.onBody(answer.body);
    return head;
}

}  // namespace platform::http
