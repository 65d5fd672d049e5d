#pragma once

#include <QByteArrayView>

// What may go into a header line of an HTTP request: a name is a token,
// and a value holds no control character but the horizontal tab (no CR,
// LF, NUL or DEL), so that no value can end its line and start a header of
// its own.  The core checks what it sends to the service with these, and
// the client checks with them what the service hands it for its own
// request headers.
namespace HeaderText {
bool isName(QByteArrayView name);
bool isValue(QByteArrayView value);
} // namespace HeaderText
