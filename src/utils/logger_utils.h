#pragma once

#include <QString>

// The program's console log.  A line is printed on a later turn of the event
// loop, after the code that wrote it has finished its current step.
class Logger
{
public:
    static void write(const QString &text, bool isError = false);

    // The exact line write() prints for the text and flag.
    static QString format(const QString &text, bool isError);
};
