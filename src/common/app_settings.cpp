#include "common/app_settings.h"

#include <QEvent>
#include <QMetaObject>

AppSettings::AppSettings(QObject *parent) : QSettings(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(kWriteDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &AppSettings::writeOnWorker);
    m_worker.setObjectName(QStringLiteral("preference writer"));
}

AppSettings::~AppSettings()
{
    m_worker.quit();
    m_worker.wait();
    delete m_file;
    writeNow();
}

bool AppSettings::event(QEvent *event)
{
    // QSettings asks to be written on the next turn of the event loop after
    // its first change; the worker writes it instead (and is asked again at
    // every change, through changed()).
    if (event->type() == QEvent::UpdateRequest) {
        changed();
        return true;
    }
    return QSettings::event(event);
}

void AppSettings::changed()
{
    if (!m_delay.isActive())
        m_delay.start();
}

void AppSettings::writeNow()
{
    m_delay.stop();
    // Also marks this object as written, so that its next change asks again.
    sync();
}

void AppSettings::writeOnWorker()
{
    if (!m_file) {
        // The same store as this object: the objects of one file share the
        // changes made in memory, so the worker's write takes them all.
        m_file = new QSettings(format(), scope(), organizationName(), applicationName());
        m_file->moveToThread(&m_worker);
        m_worker.start();
    }
    QSettings *file = m_file;
    QMetaObject::invokeMethod(file, [file] { file->sync(); });
}
