#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <utility>
#include <vector>

class QQmlEngine;

// The translation tables and the current locale.  Every text a view shows
// is a key looked up in the current language:
//   1. the table named <language>_<country>, when it has the key;
//   2. else the table whose name up to its first underscore is <language>;
//   3. else the fallback table "en";
//   4. else the key itself.
// Without a current locale the key itself is shown.
class TranslationMgr : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY localeChanged)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY localeChanged)

public:
    using Table = QHash<QString, QString>;
    using Tables = std::vector<std::pair<QString, Table>>;

    static TranslationMgr &instance();

    // The four tables in their order: "en", "zh_tw", "vi", "id".
    const Tables &keys() const { return m_tables; }
    const Table *table(const QString &name) const;

    static QString lookup(const Tables &tables, const QString &key, const QString &language,
                          const QString &country);
    // The key's text in the current locale.  (Not named tr: QObject's static
    // tr() would take a literal key and bypass the tables.)
    QString text(const QString &key) const;
    QString text(const char *key) const { return text(QString::fromUtf8(key)); }

    bool hasLocale() const { return m_hasLocale; }
    QString languageCode() const { return m_language; }
    QString countryCode() const { return m_country; }

    // Switches the locale; every view attached through attach() shows its
    // texts in the new language at once.
    void setLocale(const QString &languageCode, const QString &countryCode);
    void clearLocale();

    // Routes every qsTr()/tr() of the application through the tables and
    // retranslates `engine` on every locale switch.
    void attach(QQmlEngine *engine);

signals:
    void localeChanged();

private:
    TranslationMgr();
    void retranslate();

    Tables m_tables;
    bool m_hasLocale = false;
    QString m_language;
    QString m_country;
    QList<QPointer<QQmlEngine>> m_engines;
    QTranslator *m_translator = nullptr;
};
