#pragma once

#include "http/request.h"

#include <QString>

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

} // namespace rooms
