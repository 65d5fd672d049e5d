#include "test_env.h"
#include "toast_log.h"

#include "common/app_settings.h"
#include "common/config.h"
#include "utils/crypto_utils.h"
#include "common/json_fields.h"
#include "store/local_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <sys/stat.h>

#include <functional>

using qev::test::ConsoleLines;
using qev::test::ToastLog;

namespace {

constexpr qint64 kNow = 1'700'000'000;

// The preference file as it stands on disk: each write puts a new file (a
// new inode) in its place.
struct FileState
{
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    qint64 size = -1;
    bool operator==(const FileState &) const = default;
};

FileState stateOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

// The preference file's path, taken once: asking the settings object for it
// would start a new one.
QString settingsPath()
{
    static const QString path = config::settings().fileName();
    return path;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copies of damaged files next to the preference file, oldest first.
QStringList damagedCopies()
{
    const QFileInfo file(settingsPath());
    return file.absoluteDir().entryList({AppSettings::damagedCopyPattern(file.fileName())}, QDir::Files, QDir::Name);
}

QString copyPath(const QString &name) { return QFileInfo(settingsPath()).absolutePath() + u'/' + name; }

void removeDamagedCopies()
{
    for (const QString &name : damagedCopies())
        QFile::remove(copyPath(name));
}

// Ends the application's settings object as the end of a run does.
void stopSettings()
{
    config::writeSettingsNow();
    delete &config::settings();
}

// Puts `bytes` in place of the preference file, as a run that ended finds
// it; the old time stamp makes sure that Qt reads it anew.
bool putFile(const QByteArray &bytes)
{
    QFile file(settingsPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && file.flush()
           && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

TodayListModel todayEntry(int i)
{
    return TodayListModel(QStringLiteral("sn-%1").arg(i), QStringLiteral("10.1.0.%1:7000").arg(i),
                          QStringLiteral("10.1.0.%1").arg(i), QString::number(kNow), QStringLiteral("US"),
                          QStringLiteral("Texas"), QStringLiteral("Austin"), QStringLiteral("73301"));
}

// A sound preference file of a run: a count, a device identifier, the
// stored models, and a today list of ten entries as the version before the
// list database kept it there (its next start moves it out).
QByteArray soundFile()
{
    qev::test::clearSettings();
    config::saveEXNum(7);
    config::saveUUID(QStringLiteral("device-7"));
    SettingLanguageModel language;
    language.name = QStringLiteral("English");
    language.languageCode = QStringLiteral("en");
    config::saveLanguageModel(language);
    config::saveAutoRefreshModel(AutoRefreshModel(true, 20));
    json_fields::Json today = json_fields::Json::array();
    for (int i = 9; i >= 0; --i)
        today.push_back(todayEntry(i).toJson());
    config::storeValue(QString::fromLatin1(local_storage::kTodayListData), json_fields::dump(today));
    config::writeSettingsNow();
    return bytesOf(settingsPath());
}

// Where the today list's text lies in the file: from its key to the end of
// its line.
std::pair<qsizetype, qsizetype> todayLine(const QByteArray &file)
{
    const qsizetype from = file.indexOf("TodayListData=");
    const qsizetype to = file.indexOf('\n', from);
    return {from, to < 0 ? file.size() : to};
}

} // namespace

using Damage = std::function<QByteArray(const QByteArray &)>;
Q_DECLARE_METATYPE(Damage)

class TstSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { settingsPath(); }
    void init()
    {
        qev::test::clearSettings();
        removeDamagedCopies();
    }
    void cleanup()
    {
        removeDamagedCopies();
        QFile::remove(settingsPath() + QStringLiteral(".before-lists"));
    }

    void onlyTheWriterWritesTheFile_data();
    void onlyTheWriterWritesTheFile();
    void damagedFileIsCopiedAsideAndSaid_data();
    void damagedFileIsCopiedAsideAndSaid();
    void unreadableValueInASoundFile_data();
    void unreadableValueInASoundFile();
    void damagedCopiesAreBounded();
    void scramblerTextsComeFromTheFileAtStart();
};

void TstSettingsFile::onlyTheWriterWritesTheFile_data()
{
    QTest::addColumn<bool>("scramble");
    QTest::newRow("scrambled requests on two threads") << true;
    QTest::newRow("freeze time saved") << false;
}

void TstSettingsFile::onlyTheWriterWritesTheFile()
{
    QFETCH(bool, scramble);
    // A large file, whose every write would cost the caller real disk time.
    config::storeValue(QStringLiteral("Padding"), QString(4 * 1024 * 1024, u'p'));
    config::writeSettingsNow();
    const QString path = settingsPath();
    const FileState before = stateOf(path);
    QVERIFY(before.size > 4 * 1024 * 1024);

    // A change waits for the writer's moment; scrambling, here and on
    // another thread (as the proxy core's control thread does), must not
    // write it, nor anything else.
    if (scramble) {
        config::saveEXNum(9);
        const auto scrambleMany = [] {
            bool same = true;
            for (int i = 0; i < 50; ++i) {
                const QString text = QStringLiteral("127.0.0.1:%1").arg(1000 + i);
                same = same && CryptoUtils::tavrinDecrypto(CryptoUtils::tavrinEncrypto(text)) == text;
            }
            return same;
        };
        bool otherThread = false;
        QThread *core = QThread::create([&] { otherThread = scrambleMany(); });
        core->start();
        QVERIFY(scrambleMany());
        QVERIFY(core->wait(30000));
        delete core;
        QVERIFY(otherThread);
    } else {
        config::saveFreezeTime(QStringLiteral("12"));
    }
    QCOMPARE(stateOf(path), before);

    // The writer writes the change once, a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(!(stateOf(path) == before), 10000);
    const QByteArray written = bytesOf(path);
    QVERIFY(written.contains(scramble ? QByteArray("Exnum=9") : QByteArray("FreezeTime=12")));
    const FileState after = stateOf(path);
    QTest::qWait(AppSettings::kWriteDelayMs + 200);
    QCOMPARE(stateOf(path), after);
}

void TstSettingsFile::damagedFileIsCopiedAsideAndSaid_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("uuidKept");
    QTest::addColumn<bool>("todayKept");
    QTest::newRow("sound file") << Damage() << true << true;
    // Qt reports a format error and reads the rest.
    QTest::newRow("cut short in a section's name") << Damage([](const QByteArray &file) {
        return file + "\n[Cor";
    }) << true << true;
    QTest::newRow("cut short in the today list") << Damage([](const QByteArray &file) {
        const auto [from, to] = todayLine(file);
        return file.left((from + to) / 2);
    }) << false << false;
    QTest::newRow("random bytes in the today list") << Damage([](const QByteArray &file) {
        const auto [from, to] = todayLine(file);
        QByteArray damaged = file;
        QRandomGenerator random(20240611);
        for (qsizetype i = (from + to) / 2; i < (from + to) / 2 + 64; ++i)
            damaged[i] = char(random.bounded(256));
        return damaged;
    }) << true << false;
    QTest::newRow("NUL bytes over the today list") << Damage([](const QByteArray &file) {
        const auto [from, to] = todayLine(file);
        QByteArray damaged = file;
        damaged.replace(from + 40, 512, QByteArray(512, '\0'));
        return damaged;
    }) << true << false;
}

void TstSettingsFile::damagedFileIsCopiedAsideAndSaid()
{
    QFETCH(Damage, damage);
    QFETCH(bool, uuidKept);
    QFETCH(bool, todayKept);
    const QByteArray sound = soundFile();
    const QByteArray file = damage ? damage(sound) : sound;
    QVERIFY(file != sound || !damage);

    stopSettings();
    QVERIFY(putFile(file));
    ToastLog toasts;
    ConsoleLines console;
    // The start reads the file; a change is written before anything reads
    // the today list, so the copy must be of the file as the start found it.
    QCOMPARE(config::getEXNum(), 7);
    config::saveLimitCountry(QStringLiteral("US"));
    config::writeSettingsNow();
    QCOMPARE(config::getStorageUUID(), uuidKept ? std::optional(QStringLiteral("device-7")) : std::nullopt);
    const std::optional<QList<TodayListModel>> today = local_storage::getTodayList(kNow);
    QCOMPARE(today.value_or(QList<TodayListModel>()).size(), todayKept ? 10 : 0);

    if (!damage) {
        QTest::qWait(300);
        QCOMPARE(toasts.count(FeedbackOverlay::Error), 0);
        QVERIFY(damagedCopies().isEmpty());
        return;
    }
    QTRY_COMPARE(damagedCopies().size(), 1);
    const QString copy = copyPath(damagedCopies().first());
    QCOMPARE(bytesOf(copy), file);
    const QString said = QString::fromLatin1(AppSettings::kDamagedText).arg(copy);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, said), 1);
    QTRY_COMPARE(console.containing(copy).size(), 1);

    // What could be read stays, in memory and in the file; nothing more is
    // said.
    local_storage::getTodayList(kNow);
    config::saveEXNum(8);
    config::writeSettingsNow();
    QVERIFY(bytesOf(settingsPath()).contains("Exnum=8"));
    QCOMPARE(config::getLimitCountry(), std::optional(QStringLiteral("US")));
    QTest::qWait(300);
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QCOMPARE(damagedCopies().size(), 1);
}

using Reader = std::function<bool()>;

void TstSettingsFile::unreadableValueInASoundFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Reader>("read");
    const Reader language([] { return config::getLanguageModel().has_value(); });
    const Reader autoRefresh([] { return config::getAutoRefreshModel().has_value(); });
    QTest::newRow("language not JSON") << "LanguageModel" << "{\"name\":" << language;
    QTest::newRow("language of another shape") << "LanguageModel" << "{\"name\":7}" << language;
    QTest::newRow("auto refresh not JSON") << "AutoRefreshModel" << "isAutoRefresh" << autoRefresh;
    QTest::newRow("auto refresh of another shape") << "AutoRefreshModel" << "[true,20]" << autoRefresh;
    // A stored login cut in the middle of its value.
    QTest::newRow("login cut short") << "LoginModel" << "{\"info\":{\"username\":\"ali"
                                     << Reader([] { return config::getLoginModel().has_value(); });
}

void TstSettingsFile::unreadableValueInASoundFile()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(Reader, read);
    // One value the program cannot read, in a file Qt reads whole.
    soundFile();
    config::storeValue(key, text);
    config::writeSettingsNow();
    const QByteArray file = bytesOf(settingsPath());
    stopSettings();
    QVERIFY(putFile(file));

    ToastLog toasts;
    QVERIFY(!read());
    QCOMPARE(config::settings().status(), QSettings::NoError);
    QTRY_COMPARE(damagedCopies().size(), 1);
    const QString copy = copyPath(damagedCopies().first());
    QCOMPARE(bytesOf(copy), file);
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QString::fromLatin1(AppSettings::kDamagedText).arg(copy)), 1);

    // The rest reads as it was; the damage is said once.
    QCOMPARE(config::getEXNum(), 7);
    QCOMPARE(config::getStorageUUID(), std::optional(QStringLiteral("device-7")));
    QCOMPARE(local_storage::getTodayList(kNow).value_or(QList<TodayListModel>()).size(), 10);
    QVERIFY(!read());
    QVERIFY(local_storage::writeListsNow());
    QCOMPARE(toasts.count(FeedbackOverlay::Error), 1);
    QCOMPARE(damagedCopies().size(), 1);
}

void TstSettingsFile::damagedCopiesAreBounded()
{
    const QByteArray sound = soundFile();
    const auto [from, to] = todayLine(sound);
    QStringList made;
    for (int run = 0; run <= AppSettings::kDamagedCopies; ++run) {
        stopSettings();
        QVERIFY(putFile(sound.left(from + 20 + run)));
        const ToastLog toasts;
        local_storage::getTodayList(kNow);
        // Said once the copy is made and the oldest past the bound gone.
        QTRY_COMPARE_WITH_TIMEOUT(toasts.count(FeedbackOverlay::Error), 1, 30000);
        QCOMPARE(damagedCopies().size(), std::min(run + 1, AppSettings::kDamagedCopies));
        QVERIFY(!made.contains(damagedCopies().last()));
        made.append(damagedCopies().last());
        QTest::qWait(2); // the copies' names differ by their time
    }
    // The oldest went; the newest holds the last start's file.
    QCOMPARE(damagedCopies(), made.mid(1));
    QCOMPARE(bytesOf(copyPath(made.last())), sound.left(from + 20 + AppSettings::kDamagedCopies));
}

void TstSettingsFile::scramblerTextsComeFromTheFileAtStart()
{
    const QString fromFile = CryptoUtils::tavrinEncrypto(QStringLiteral("hello"));
    stopSettings();
    QVERIFY(putFile("[Scrambler]\nSecondText=other.example\n"));
    config::settings();
    QCOMPARE(CryptoUtils::secondText(), QStringLiteral("other.example"));
    QVERIFY(CryptoUtils::tavrinDecrypto(fromFile) != QStringLiteral("hello"));
    config::removeValue(CryptoUtils::kSecondTextKey);
    QCOMPARE(CryptoUtils::tavrinDecrypto(fromFile), QStringLiteral("hello"));
}

QEV_TEST_MAIN(TstSettingsFile)
#include "tst_settings_file.moc"
