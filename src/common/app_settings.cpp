#include "common/app_settings.h"

#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "utils/logger_utils.h"

#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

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
    delete m_writer;
    // The program is ending: a failure is said on the console only.
    m_closing = true;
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

namespace {
// What one write of the store gave: its status and errno.
struct WriteOutcome
{
    QSettings::Status status;
    int error;
};

// Writes what is pending for the store through a fresh object of it: the
// objects of one file share the changes made in memory, so its write takes
// them all, and its status is this write's alone (a settings object keeps
// its first error).
WriteOutcome writeStore(QSettings::Format format, QSettings::Scope scope, const QString &organization,
                        const QString &application)
{
    errno = 0;
    QSettings file(format, scope, organization, application);
    file.sync();
    return {file.status(), errno};
}
} // namespace

void AppSettings::writeNow()
{
    m_delay.stop();
    // Marks this object as written, so that its next change asks again; a
    // write that failed leaves its changes pending for the fresh object.
    sync();
    const WriteOutcome outcome = writeStore(format(), scope(), organizationName(), applicationName());
    written(outcome.status, outcome.error);
}

void AppSettings::writeOnWorker()
{
    if (!m_writer) {
        m_writer = new QObject;
        m_writer->moveToThread(&m_worker);
        m_worker.start();
    }
    const Format format = this->format();
    const Scope scope = this->scope();
    const QString organization = organizationName();
    const QString application = applicationName();
    QMetaObject::invokeMethod(m_writer, [this, format, scope, organization, application] {
        const WriteOutcome outcome = writeStore(format, scope, organization, application);
        QMetaObject::invokeMethod(
            this, [this, outcome] { written(outcome.status, outcome.error); }, Qt::QueuedConnection);
    });
}

const char *AppSettings::failureText(WriteFailure failure)
{
    switch (failure) {
    case WriteFailure::ReadOnly:
        return "Changes cannot be saved: the settings folder is read-only";
    case WriteFailure::DiskFull:
        return "Changes cannot be saved: the disk is full";
    case WriteFailure::Other:
        break;
    }
    return "Changes cannot be saved: the settings file cannot be written";
}

AppSettings::WriteFailure AppSettings::failureOf(int error) const
{
    if (error == ENOSPC || error == EDQUOT)
        return WriteFailure::DiskFull;
    if (error == EROFS || error == EACCES || error == EPERM)
        return WriteFailure::ReadOnly;
    // QSettings only says AccessError and errno may be gone: the file, its
    // folder and its disk tell.
    const QFileInfo file(fileName());
    const QFileInfo folder(file.absolutePath());
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isReadOnly() || !folder.isWritable() || (file.exists() && !file.isWritable()))
        return WriteFailure::ReadOnly;
    // Less room than the file takes, with some to spare, is a full disk.
    constexpr qint64 kSpare = 64 * 1024;
    if (storage.isValid() && storage.bytesAvailable() < std::max<qint64>(file.size(), 0) + kSpare)
        return WriteFailure::DiskFull;
    return WriteFailure::Other;
}

void AppSettings::written(QSettings::Status status, int error)
{
    if (status == QSettings::NoError) {
        if (std::exchange(m_failing, false)) {
            Logger::write(QStringLiteral("settings written again to %1").arg(fileName()));
            emit writeRestored();
        }
        return;
    }
    if (std::exchange(m_failing, true))
        return;
    const WriteFailure failure = failureOf(error);
    const char *text = failureText(failure);
    Logger::write(QStringLiteral("%1 (%2); they are kept in memory and saved at the next change that can be")
                      .arg(QString::fromLatin1(text), fileName()),
                  true);
    if (!m_closing)
        FeedbackOverlay::instance().showError(TranslationMgr::instance().text(text));
    emit writeFailed(failure);
}
