#pragma once

#include <QByteArray>
#include <QList>
#include <QTest>

namespace qev::test {

// Header values as a service or a caller may hand them over: every one
// that could end its line (and so start a header of its own) is refused,
// a horizontal tab is a value's own.
struct HeaderValueCase
{
    const char *name;
    QByteArray value;
    bool accepted;
};

inline QList<HeaderValueCase> headerValueCases()
{
    return {
        {"CR alone", QByteArrayLiteral("s2\rX-Injected: 1"), false},
        {"LF alone", QByteArrayLiteral("s2\nX-Injected: 1"), false},
        {"CRLF", QByteArrayLiteral("s2\r\nX-Injected: 1"), false},
        {"NUL", QByteArray("s2\0X-Injected", 13), false},
        {"DEL", QByteArrayLiteral("s2\x7fX-Injected"), false},
        {"escape", QByteArrayLiteral("s2\x1b[2JX-Injected"), false},
        {"tab", QByteArrayLiteral("s2\tX-Injected"), true},
    };
}

// The cases as the rows of a data-driven test, with the columns "value"
// and "accepted".
inline void addHeaderValueRows()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("accepted");
    for (const HeaderValueCase &c : headerValueCases())
        QTest::newRow(c.name) << c.value << c.accepted;
}

} // namespace qev::test
