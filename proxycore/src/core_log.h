#pragma once

#include <QLoggingCategory>

// Log lines of the proxy core.  Passwords are never written to it.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
