/*
 * Turns a method, a URL text and parameters into a running operation in three steps: the request
 * serializer builds the request, an operation wraps it with the response serializer, and the queue
 * runs it. All entry points end in run, which also takes the build error, so a request that could
 * not be built follows the same reporting path as one that failed on the network. The caller gets
 * an operation back in both cases.
 */
#include "platform/foundation/net/HTTPRequestManager.h"

HTTPRequestManager::HTTPRequestManager()
    : requestSerializer_(HTTPRequestSerializer::serializer()),
      responseSerializer_(JSONResponseSerializer::serializer()),
      operationQueue_(std::make_shared<HTTPOperationQueue>()) {}

std::shared_ptr<HTTPRequestManager> HTTPRequestManager::manager() {
    return std::make_shared<HTTPRequestManager>();
}

HTTPRequestOperationPtr HTTPRequestManager::GET(const std::string& URLString, const Json& parameters, Success success,
                                                Failure failure) {
    NSErrorPtr error;
    auto request = requestSerializer_->requestWithMethod("GET", URLString, parameters, &error);
    return run(request, error, std::move(success), std::move(failure));
}

HTTPRequestOperationPtr HTTPRequestManager::POST(const std::string& URLString, const Json& parameters, Success success,
                                                 Failure failure) {
    NSErrorPtr error;
    auto request = requestSerializer_->requestWithMethod("POST", URLString, parameters, &error);
    return run(request, error, std::move(success), std::move(failure));
}

HTTPRequestOperationPtr HTTPRequestManager::POST(const std::string& URLString, const Json& parameters,
                                                 const BodyBuilder& build, Success success, Failure failure) {
    NSErrorPtr error;
    auto request = requestSerializer_->multipartFormRequestWithMethod("POST", URLString, parameters, build, &error);
    return run(request, error, std::move(success), std::move(failure));
}

HTTPRequestOperationPtr HTTPRequestManager::HTTPRequestOperationWithRequest(const NSURLRequestPtr& request,
                                                                            Success success, Failure failure) {
    // Nothing is built here, so no build error goes along; a null request would reach failure with
    // a null error.
    return run(request, nullptr, std::move(success), std::move(failure));
}

HTTPRequestOperationPtr HTTPRequestManager::run(const NSURLRequestPtr& request, const NSErrorPtr& buildError,
                                                Success success, Failure failure) {
    // Created before the null check because failure receives an operation even when there is no
    // request to run.
    auto operation = std::make_shared<HTTPRequestOperation>(request, responseSerializer_);
    if (!request) {
        // No request could be built: report it like any failure, after the call returned.
        dispatch_async(dispatch_get_main_queue(), [operation, buildError, failure = std::move(failure)] {
            if (failure) failure(operation, buildError);
        });
        return operation;
    }
    // The handlers must be in place before the queue gets the operation, which it may start at
    // once.
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    operationQueue_->addOperation(operation);
    return operation;
}
