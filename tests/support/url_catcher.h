#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace qev::test {

// Catches the links the client hands to the system opener while it lives:
// the web schemes and the others a link from the service may carry (files,
// shares, mail), so that a link the client should refuse is seen here
// instead of opening on the machine.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher();
    ~UrlCatcher() override;

    // The schemes it catches.
    static const QStringList &schemes();

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace qev::test
