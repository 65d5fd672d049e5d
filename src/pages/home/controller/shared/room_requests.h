#pragma once

#include "http/request.h"

#include <QString>

#include <functional>

class RequestRepository;

// What the rooms of the home controller share in their requests to the
// service.
namespace rooms {

// How often a timed-out request is repeated.
inline constexpr int kTimeoutRepeats = 3;

// The failure callback of a request whose failures only show the request
// layer's toast.
inline void toastOnly(int, const QString &) {}

// The caller's failure callback, or toastOnly when there is none.
inline Request::Fail orToast(Request::Fail fail) { return fail ? fail : Request::Fail(toastOnly); }

// What a room that only asks the service needs of the rest of the client.
struct ServiceReach
{
    // The request layer.
    std::function<RequestRepository *()> requests;
    // `fail` made quiet for a failure that met no answer while the stored
    // login waits for the service.
    std::function<Request::Fail(Request::Fail)> quietWhileConnecting;
};

} // namespace rooms
