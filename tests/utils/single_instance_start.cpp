// One start of the client's guard in a process of its own, as the program
// makes it at its start; its one argument is the settings folder.  Once it
// holds the folder it prints "runs", then "asked to show" whenever a later
// start asks for its window, until it is killed.  A start that may not run
// prints "refused: " and why, then "shown" or "not shown" after asking the
// running client for its window, and ends with status 1.
#include "utils/single_instance.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    SingleInstance single(app.arguments().at(1));
    QString whyNot;
    if (!single.claim(&whyNot)) {
        say(QStringLiteral("refused: ") + whyNot);
        say(single.askToShow() ? QStringLiteral("shown") : QStringLiteral("not shown"));
        return 1;
    }
    QObject::connect(&single, &SingleInstance::showRequested, [] { say(QStringLiteral("asked to show")); });
    say(QStringLiteral("runs"));
    return app.exec();
}
