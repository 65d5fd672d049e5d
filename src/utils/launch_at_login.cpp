/*
 * Turns starting at login on and off by writing or removing one file in the user's home: a launch
 * agent's property list or an XDG autostart entry, as the kind says. setup() has to come first,
 * since both the file's name and its text are built from the values it records. Whether it is on
 * is not stored elsewhere, so isEnabled() also notices a file that was removed by other means.
 */
#include "utils/launch_at_login.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
// Ampersands, angle brackets and double quotes become entities; a bare ampersand, as in A&B, would
// make the property list malformed.
QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// A desktop entry's Exec value: the path quoted, with the characters that
// are special inside quotes escaped.
QString execQuoted(const QString &path)
{
    QString quoted;
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // A literal percent sign is written twice in an Exec value.
    quoted.replace(u'%', QStringLiteral("%%"));
    // The outer quotes go on last, so the loop does not escape them.
    return u'"' + quoted + u'"';
}

// A desktop entry file name: the application's name, lower case, blanks as
// hyphens, other unsafe characters dropped.
QString desktopFileName(const QString &appName)
{
    QString name;
    for (QChar c : appName.toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.')
            name += c;
        else if (c.isSpace())
            name += u'-';
    }
    // My App (2) gives my-app-2.desktop; a name with no usable character gives app.desktop.
    return (name.isEmpty() ? QStringLiteral("app") : name) + QStringLiteral(".desktop");
}
} // namespace

LaunchAtLogin::Kind LaunchAtLogin::platformKind()
{
#ifdef Q_OS_MACOS
    return Kind::LaunchAgent;
#else
    return Kind::XdgAutostart;
#endif
}

LaunchAtLogin &LaunchAtLogin::shared()
{
    static LaunchAtLogin facility(platformKind(), QDir::homePath());
    return facility;
}

LaunchAtLogin::LaunchAtLogin(Kind kind, QString homeDir) : m_kind(kind), m_home(std::move(homeDir))
{
}

void LaunchAtLogin::setup(const QString &appName, const QString &appPath)
{
    m_appName = appName;
    m_appPath = appPath;
}

QString LaunchAtLogin::filePath() const
{
    if (m_kind == Kind::LaunchAgent)
        return m_home + QStringLiteral("/Library/LaunchAgents/") + m_appName + QStringLiteral(".plist");
    return m_home + QStringLiteral("/.config/autostart/") + desktopFileName(m_appName);
}

QString LaunchAtLogin::fileContent() const
{
    if (m_kind == Kind::LaunchAgent) {
        // Both markers are filled in one pass, so a %2 inside the name is not replaced by the
        // path.
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                   "<plist version=\"1.0\">\n"
                   "<dict>\n"
                   "  <key>Label</key>\n"
                   "  <string>%1</string>\n"
                   "  <key>ProgramArguments</key>\n"
                   "  <array>\n"
                   "    <string>%2</string>\n"
                   "  </array>\n"
                   "  <key>RunAtLoad</key>\n"
                   "  <true/>\n"
                   "  <key>ProcessType</key>\n"
                   "  <string>Interactive</string>\n"
                   "</dict>\n"
                   "</plist>\n")
            .arg(xmlEscaped(m_appName), xmlEscaped(m_appPath));
    }
    // A line break would end the Name line and start another key.
    QString name = m_appName;
    name.replace(u'\n', u' ');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(name, execQuoted(m_appPath));
}

bool LaunchAtLogin::enable()
{
    if (m_appName.isEmpty() || m_appPath.isEmpty())
        return false;
    const QString path = filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The text goes to a temporary file that commit() renames over the old one, so a failed write
    // leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(fileContent().toUtf8());
    return file.commit();
}

bool LaunchAtLogin::disable()
{
    const QString path = filePath();
    // Already absent counts as success.
    return !QFile::exists(path) || QFile::remove(path);
}

bool LaunchAtLogin::isEnabled() const
{
    // Without a name the path would point to a file that setup() has not named.
    return !m_appName.isEmpty() && QFile::exists(filePath());
}
