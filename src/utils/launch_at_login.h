#pragma once

#include <QString>

// Starting the client when the user logs in.  On macOS a launch-agent
// property list in ~/Library/LaunchAgents, elsewhere an XDG autostart entry
// in ~/.config/autostart; the file's existence means "enabled".
class LaunchAtLogin
{
public:
    enum class Kind { LaunchAgent, XdgAutostart };

    static Kind platformKind();

    // The process-wide facility, for the platform's kind and the user's home.
    static LaunchAtLogin &shared();

    LaunchAtLogin(Kind kind, QString homeDir);

    // Records the application's name and executable; writes nothing.
    void setup(const QString &appName, const QString &appPath);

    bool enable();
    bool disable();
    bool isEnabled() const;

    QString filePath() const;
    // The text enable() writes.
    QString fileContent() const;

private:
    Kind m_kind;
    QString m_home;
    QString m_appName;
    QString m_appPath;
};
