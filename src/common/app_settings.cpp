#include "common/app_settings.h"

#include "lang/translation_mgr.h"
#include "utils/crypto_utils.h"
#include "utils/feedback_overlay.h"
#include "utils/logger_utils.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

AppSettings::AppSettings(QObject *parent) : QSettings(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(kWriteDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &AppSettings::writeOnWorker);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &AppSettings::writeOnWorker);
    m_worker.setObjectName(QStringLiteral("preference writer"));
    passScramblerTexts();

    // QSettings has read the file: what it held, and whether all of it
    // could be read.
    const QStringList keys = allKeys();
    m_startKeys = QSet<QString>(keys.cbegin(), keys.cend());
    auto start = std::make_shared<QFile>(fileName());
    if (start->size() > 0 && start->open(QIODevice::ReadOnly))
        m_startFile = std::move(start);
    if (status() == QSettings::FormatError)
        damageFound();
}

AppSettings::~AppSettings()
{
    m_retry.stop();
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

void AppSettings::store(const QString &key, const QVariant &value)
{
    // Nothing is written when nothing changed.
    if (contains(key) && QSettings::value(key) == value)
        return;
    setValue(key, value);
    keyChanged(key);
}

void AppSettings::erase(const QString &key)
{
    if (!contains(key))
        return;
    remove(key);
    keyChanged(key);
}

void AppSettings::keyChanged(const QString &key)
{
    m_stored.insert(key);
    if (key == CryptoUtils::kFirstTextKey || key == CryptoUtils::kSecondTextKey)
        passScramblerTexts();
    changed();
}

void AppSettings::changed()
{
    if (!m_delay.isActive())
        m_delay.start();
}

void AppSettings::passScramblerTexts()
{
    CryptoUtils::setTexts(value(CryptoUtils::kFirstTextKey).toString(),
                          value(CryptoUtils::kSecondTextKey).toString());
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

QObject *AppSettings::worker()
{
    if (!m_writer) {
        m_writer = new QObject;
        m_writer->moveToThread(&m_worker);
        m_worker.start();
    }
    return m_writer;
}

void AppSettings::writeOnWorker()
{
    m_retry.stop();
    const Format format = this->format();
    const Scope scope = this->scope();
    const QString organization = organizationName();
    const QString application = applicationName();
    QMetaObject::invokeMethod(worker(), [this, format, scope, organization, application] {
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
    case WriteFailure::Busy:
        return "Changes cannot be saved: another program is using the list database";
    case WriteFailure::DatabaseOther:
        return "Changes cannot be saved: the list database cannot be written";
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
    // While writes fail the file is tried again on its own, so that room
    // coming back is used within seconds, not only at the next change.
    if (status != QSettings::NoError && !m_closing)
        m_retry.start();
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
    Logger::write(QStringLiteral("%1 (%2); they are kept in memory and saved as soon as the file can be written")
                      .arg(QString::fromLatin1(text), fileName()),
                  true);
    if (!m_closing)
        toast(TranslationMgr::instance().text(text));
    emit writeFailed(failure);
}

void AppSettings::toast(const QString &text)
{
    if (m_holdToasts)
        m_heldToasts.append(text);
    else
        FeedbackOverlay::instance().showError(text);
}

void AppSettings::holdToasts(bool hold)
{
    m_holdToasts = hold;
    if (hold)
        return;
    for (const QString &text : std::exchange(m_heldToasts, {}))
        FeedbackOverlay::instance().showError(text);
}

void AppSettings::unreadable(const QString &key)
{
    if (m_startKeys.contains(key) && !m_stored.contains(key))
        damageFound();
}

QString AppSettings::damagedCopyPattern(const QString &fileName)
{
    return QFileInfo(fileName).fileName() + QStringLiteral(".damaged-*");
}

namespace {
// Copies `start` (the file as it stood at start) next to `fileName` with the
// time in its name, and removes the oldest copies past `keep`; the copy's
// path, or empty when it could not be made.
QString copyAside(QFile &start, const QString &fileName, int keep)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString copy = fileName + QStringLiteral(".damaged-") + stamp;
    QSaveFile out(copy);
    if (!start.seek(0) || !out.open(QIODevice::WriteOnly))
        return {};
    while (!start.atEnd()) {
        const QByteArray block = start.read(1 << 20);
        if (block.isEmpty() || out.write(block) != block.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (!out.commit())
        return {};
    // The stamps sort as the times do: the first names are the oldest.
    QDir folder = QFileInfo(fileName).absoluteDir();
    QStringList copies = folder.entryList({AppSettings::damagedCopyPattern(fileName)}, QDir::Files, QDir::Name);
    while (copies.size() > keep)
        folder.remove(copies.takeFirst());
    return copy;
}
} // namespace

void AppSettings::damageFound()
{
    if (std::exchange(m_damaged, true))
        return;
    // The copy is made off this thread, from the start's bytes, which no
    // write since has touched.
    std::shared_ptr<QFile> start = std::exchange(m_startFile, {});
    const QString file = fileName();
    QMetaObject::invokeMethod(worker(), [this, start, file] {
        const QString copy = start ? copyAside(*start, file, kDamagedCopies) : QString();
        QMetaObject::invokeMethod(this, [this, copy] { damageCopied(copy); }, Qt::QueuedConnection);
    });
}

void AppSettings::damageCopied(const QString &copy)
{
    if (copy.isEmpty()) {
        Logger::write(QStringLiteral("the settings file %1 was damaged: what could be read is kept, but no copy of it "
                                     "could be made")
                          .arg(fileName()),
                      true);
        toast(TranslationMgr::instance().text(kDamagedNoCopyText));
    } else {
        Logger::write(QStringLiteral("the settings file %1 was damaged: what could be read is kept, and the damaged "
                                     "file was copied to %2")
                          .arg(fileName(), copy),
                      true);
        toast(TranslationMgr::instance().text(kDamagedText).arg(copy));
    }
    emit damaged(copy);
}
