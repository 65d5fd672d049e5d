#include "utils/logger_utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

QString Logger::format(const QString &text, bool isError)
{
    return QStringLiteral("** %1. isError: [%2]").arg(text, isError ? u"true" : u"false");
}

void Logger::write(const QString &text, bool isError)
{
    QString line = format(text, isError);
    auto print = [line = std::move(line)] { qInfo().noquote() << line; };
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, print, Qt::QueuedConnection);
    else
        print();
}
