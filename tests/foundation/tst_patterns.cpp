#include "test_env.h"

#include "controller_inject.h"
#include "common/holder.h"
#include "common/list_model.h"

#include <QSignalSpy>

class TstPatterns : public QObject
{
    Q_OBJECT

private slots:
    void containerCreatesOnFirstLookup();
};

void TstPatterns::containerCreatesOnFirstLookup()
{
    int made = 0;
    struct Service { int id; };
    Inject::lazyPut<Service>([&] { return new Service{++made}; });
    QCOMPARE(made, 0);
    QVERIFY(!Inject::isCreated<Service>());
    Service *a = Inject::find<Service>();
    Service *b = Inject::find<Service>();
    QCOMPARE(made, 1);
    QCOMPARE(a, b);
    Inject::clear();
}

QEV_TEST_MAIN(TstPatterns)
#include "tst_patterns.moc"
