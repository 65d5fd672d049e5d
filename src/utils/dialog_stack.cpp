/*
 * Keeps the window's open dialogs as a list model whose last row is the topmost one, and finds QML
 * views by name. Both ways of opening go through append(), which takes a name only if viewNames()
 * lists it and viewUrl() finds a file for it. The methods that change the model emit topChanged
 * afterwards, so that a binding to topName reads the new state. The one instance serves C++ and
 * QML alike.
 */
#include "utils/dialog_stack.h"

#include "utils/logger_utils.h"

#include <QDirIterator>
#include <QHash>
#include <QQmlEngine>

namespace {
const QString kModuleRoot = QStringLiteral(":/qt/qml/QevS5Proxy");
}

DialogStack &DialogStack::instance()
{
    static DialogStack stack;
    return stack;
}

DialogStack *DialogStack::create(QQmlEngine *, QJSEngine *)
{
    // The engine would otherwise take ownership of what a singleton factory returns and delete a
    // static object at its end.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QUrl DialogStack::viewUrl(const QString &name)
{
    // Built by the first call and kept: the resource tree is walked once, and a view is found by
    // its file name whatever folder it is in. Of two files with the same base name, the one met
    // later wins.
    static const QHash<QString, QUrl> views = [] {
        QHash<QString, QUrl> found;
        QDirIterator it(kModuleRoot, {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A path :/a/B.qml becomes qrc:/a/B.qml, the URL form of the same resource.
            found.insert(it.fileInfo().completeBaseName(), QUrl(QStringLiteral("qrc") + path));
        }
        return found;
    }();
    // An unknown name gives an empty URL, which append() and missingViews() test for.
    return views.value(name);
}

const QStringList &DialogStack::viewNames()
{
    static const QStringList names{
        // Modal dialogs.
        QStringLiteral("LoginPage"), QStringLiteral("RegisterPage"), QStringLiteral("HomeCdkView"),
        QStringLiteral("HomeNewfeedbackView"), QStringLiteral("ReturnIPSuccessWidget"),
        QStringLiteral("ReturnIPFailedWidget"),
        // Panels of the home page, bottom first.
        QStringLiteral("HomePortForwardListView"), QStringLiteral("HomeInvalidlistView"),
        QStringLiteral("HomeMessageView"), QStringLiteral("HomeCheakipsuccessView"), QStringLiteral("HomeNoteview"),
        QStringLiteral("HomeGrouptipview"),
        QStringLiteral("HomeTipview"), QStringLiteral("HomeUpdateView"), QStringLiteral("HomePartnerView"),
        // Pages of the page area.
        QStringLiteral("IspProxyRightView"), QStringLiteral("StaticIPsRightView"), QStringLiteral("SettingRightView"),
        // The rotating page's list-type pages, by list type, and its bottom
        // bar.
        QStringLiteral("IspProxyListWidget"), QStringLiteral("IspProxyTodayListWidget"),
        QStringLiteral("IspProxyFavoriteListView"), QStringLiteral("IspproxyAutoproxyWidget"),
        QStringLiteral("ApiProxyWidget"), QStringLiteral("IspProxyBottomWidget")};
    return names;
}

bool DialogStack::isKnownView(const QString &name) { return viewNames().contains(name); }

QStringList DialogStack::missingViews()
{
    QStringList missing;
    for (const QString &name : viewNames())
        if (viewUrl(name).isEmpty())
            missing << name;
    return missing;
}

QString DialogStack::topName() const
{
    return m_dialogs.isEmpty() ? QString() : m_dialogs.items().constLast().name;
}

bool DialogStack::isOpen(const QString &name) const
{
    return m_dialogs.indexOf([&](const DialogEntry &e) { return e.name == name; }) >= 0;
}

bool DialogStack::open(const QString &name, int width, int height) { return append(name, width, height, true); }

bool DialogStack::openFixed(const QString &name, int width, int height) { return append(name, width, height, false); }

bool DialogStack::topDismissible() const { return m_dialogs.isEmpty() || m_dialogs.items().constLast().dismissible; }

bool DialogStack::append(const QString &name, int width, int height, bool dismissible)
{
    // A QML file that exists but is not in viewNames() is refused as well.
    const QUrl source = isKnownView(name) ? viewUrl(name) : QUrl();
    if (source.isEmpty()) {
        Logger::write(QStringLiteral("no dialog view named %1").arg(name), true);
        return false;
    }
    m_dialogs.append({name, source, width, height, dismissible});
    emit topChanged();
    return true;
}

void DialogStack::closeTop()
{
    if (m_dialogs.isEmpty())
        return;
    m_dialogs.remove(m_dialogs.count() - 1);
    emit topChanged();
}

void DialogStack::closeAll()
{
    if (m_dialogs.isEmpty())
        return;
    m_dialogs.clear();
    emit topChanged();
}

void DialogStack::closeNamed(const QString &name)
{
    const QList<DialogEntry> &open = m_dialogs.items();
    // Searched from the top, so of two dialogs of one view the upper one closes. The loop ends
    // after the removal, as the rows above have moved down.
    for (qsizetype row = open.size() - 1; row >= 0; --row) {
        if (open.at(row).name != name)
            continue;
        m_dialogs.remove(int(row));
        emit topChanged();
        return;
    }
}
