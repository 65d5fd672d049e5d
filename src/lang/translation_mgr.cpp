/*
 * Loads the JSON tables from the resources when the singleton is first used and answers Qt's
 * translation requests from them. attach() installs a single translator on the application; its
 * translate() comes back to text(), which searches the tables through lookup(). setLocale() and
 * clearLocale() write the locale fields first and retranslate afterwards, because the engines read
 * those fields through the translator while they refresh their texts.
 */
#include "lang/translation_mgr.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

namespace {
const char *const kTableNames[] = {"en", "zh_tw", "vi", "id"};

TranslationMgr::Table loadTable(const QString &name)
{
    QFile file(QStringLiteral(":/qt/qml/QevS5Proxy/lang/tables/%1.json").arg(name));
    TranslationMgr::Table table;
    // A table that cannot be opened stays empty but keeps its place in the list, so its keys fall
    // through to the later steps of the lookup.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("translation table %s is missing", qPrintable(name));
        return table;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    table.reserve(object.size());
    // A value that is not a string is stored as an empty text, and lookup() still counts it as
    // found.
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

// Answers every translation request of the application from the tables.
class TableTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        if (!sourceText)
            return {};
        // Context, disambiguation and plural count are ignored: one source text has one
        // translation throughout the application.
        return TranslationMgr::instance().text(QString::fromUtf8(sourceText));
    }

    // An empty translator is not announced to the views when installed.
    bool isEmpty() const override { return false; }
};
} // namespace

TranslationMgr &TranslationMgr::instance()
{
    static TranslationMgr mgr;
    return mgr;
}

TranslationMgr::TranslationMgr()
{
    for (const char *name : kTableNames)
        m_tables.emplace_back(QString::fromLatin1(name), loadTable(QString::fromLatin1(name)));
}

const TranslationMgr::Table *TranslationMgr::table(const QString &name) const
{
    for (const auto &[tableName, table] : m_tables)
        if (tableName == name)
            return &table;
    return nullptr;
}

QString TranslationMgr::lookup(const Tables &tables, const QString &key, const QString &language,
                               const QString &country)
{
    // A matching table that lacks the key does not end the search. The result points into the
    // tables, so it is copied out before they could change.
    auto find = [&](auto matches) -> const QString * {
        for (const auto &[name, table] : tables) {
            if (!matches(name))
                continue;
            auto it = table.constFind(key);
            if (it != table.constEnd())
                return &it.value();
        }
        return nullptr;
    };
    const QString full = language + u'_' + country;
    if (!country.isEmpty())
        if (const QString *text = find([&](const QString &name) { return name == full; }))
            return *text;
    // Language "zh" without a country skips the step above and finds "zh_tw" here, since the part
    // before its underscore is "zh".
    if (const QString *text = find([&](const QString &name) {
            return name.section(u'_', 0, 0) == language;
        }))
        return *text;
    if (const QString *text = find([](const QString &name) { return name == u"en"; }))
        return *text;
    return key;
}

QString TranslationMgr::text(const QString &key) const
{
    if (!m_hasLocale)
        return key;
    return lookup(m_tables, key, m_language, m_country);
}

void TranslationMgr::setLocale(const QString &languageCode, const QString &countryCode)
{
    // Setting the same locale again neither retranslates nor emits localeChanged().
    if (m_hasLocale && m_language == languageCode && m_country == countryCode)
        return;
    m_hasLocale = true;
    m_language = languageCode;
    m_country = countryCode;
    retranslate();
}

void TranslationMgr::clearLocale()
{
    if (!m_hasLocale)
        return;
    m_hasLocale = false;
    m_language.clear();
    m_country.clear();
    retranslate();
}

void TranslationMgr::attach(QQmlEngine *engine)
{
    // The translator belongs to the application object, which must therefore exist before the
    // first call; later engines only join the list.
    if (!m_translator) {
        m_translator = new TableTranslator(QCoreApplication::instance());
        QCoreApplication::installTranslator(m_translator);
    }
    m_engines.append(engine);
}

void TranslationMgr::retranslate()
{
    // An engine destroyed since attach() has left a null pointer, which must go before the loop
    // dereferences it.
    m_engines.removeAll(nullptr);
    for (const auto &engine : std::as_const(m_engines))
        engine->retranslate();
    emit localeChanged();
}
