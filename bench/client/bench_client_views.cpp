// The proxy list as a person sees it, in the whole window with the real
// controller (the fake service stands in for the service): a line-list
// reply decoded, sorted and shown up to the first frame with its rows
// painted, and the list scrolled from top to bottom with every frame timed.
//
// Frames are made on this thread, one after the other (the basic render
// loop), so a frame's time is all the work of that frame: what the change
// sets off at once, the posted events, polish (where the list makes and
// recycles its rows), sync and render.
#include "line_list_reply.h"
#include "test_env.h"
#include "window_fixture.h"

#include "common/config.h"
#include "common/json_fields.h"
#include "http/request.h"
#include "pages/home/controller/home_controller.h"
#include "pages/home/model/line_model.h"
#include "pages/home/viewModel/proxyList_sort_viewModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

qev::test::WindowFixture *app = nullptr;

// Ping, the second column of the proxy list's header.
constexpr int kPingColumn = 2;
// A scroll step: three rows, as one notch of a fast wheel.
constexpr qreal kStep = 3 * 44;

HomePageController *controller() { return app->controller(); }

QQuickItem *rows() { return app->item(QStringLiteral("proxyRows")); }

// One frame of the window, made now.
void frameNow()
{
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(app->window(), &request);
}

// Lets everything that is pending run, and draws what it changed.  The
// benchmark calls the controller from outside any event loop, where Qt
// keeps the objects given to deleteLater (the rows a list drops) until a
// loop runs; the client's event loop deletes them after the event that
// dropped them, so this does too.  Kept, they would pile up run after run
// and make every garbage collection of the QML engine slower.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frameNow();
    }
}

// Whether the list has `count` entries and shows its first row.
bool rowsPainted(int count)
{
    QQuickItem *list = rows();
    if (!list || list->property("count").toInt() != count)
        return false;
    QQuickItem *first = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    return count == 0 || (first && first->isVisible());
}

void showLines(const QByteArray &body)
{
    ReplyBody reply;
    reply.status = 200;
    reply.raw = body;
    reply.json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    Request::handleData(reply, QStringLiteral("/i/get_line_list"), [](const Json &payload) {
        QList<LineModel> lines = json_fields::readList<LineModel>(payload);
        controller()->loads().showLineList(lines);
        // As a click on the Ping title does.
        controller()->proxyListSortViewModel()->proxyListSort(controller()->proxyLineList(), kPingColumn, true);
    }, {});
}

void clearLines()
{
    QList<LineModel> none;
    controller()->loads().showLineList(none);
    settle();
}

// A reply of N lines decoded, sorted and shown, to the end of the first
// frame with the rows painted.
void lineListShown(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray body = lineListReply(count);
    for (auto _ : state) {
        clearLines();
        QElapsedTimer clock;
        clock.start();
        showLines(body);
        QCoreApplication::sendPostedEvents();
        frameNow();
        const qint64 elapsed = clock.nsecsElapsed();
        if (!rowsPainted(count)) {
            state.SkipWithError("the first frame did not show the rows");
            break;
        }
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    state.counters["lines"] = count;
}
BENCHMARK(lineListShown)->Arg(10)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The list of N lines scrolled from top to bottom, three rows a frame, as a
// fast wheel moves it; with few lines (nothing to scroll) the same number of
// frames is made at the top.  The time is the sum of the frames; the
// counters are the longest frame, the 99th percentile, the mean, and how many
// frames took more than 16 ms.
void scrollFrames(benchmark::State &state)
{
    const int count = int(state.range(0));
    clearLines();
    showLines(lineListReply(count));
    settle();
    QQuickItem *list = rows();
    if (!list || !rowsPainted(count)) {
        state.SkipWithError("the list did not show its rows");
        return;
    }
    const qreal origin = list->property("originY").toReal();
    const qreal bottom = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
    // The frames of a scroll through 1,000 rows, at least.
    const int frames = std::max(int(bottom / kStep) + 1, int(1000 * 44 / kStep) + 1);
    std::vector<double> all;
    // QEV_BENCH_FRAME_LOG=1 names every frame over 8 ms (which pass, which
    // frame of it), to find what makes a frame long.
    const bool frameLog = !qEnvironmentVariableIsEmpty("QEV_BENCH_FRAME_LOG");
    int pass = 0;
    for (auto _ : state) {
        ++pass;
        list->setProperty("contentY", origin);
        settle();
        double total = 0;
        for (int f = 1; f <= frames; ++f) {
            QElapsedTimer clock;
            clock.start();
            list->setProperty("contentY", origin + std::min(bottom, f * kStep));
            QCoreApplication::sendPostedEvents();
            frameNow();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            all.push_back(ms);
            total += ms;
            if (frameLog && ms > 8)
                std::fprintf(stderr, "scroll pass %d frame %d: %.1f ms\n", pass, f, ms);
        }
        state.SetIterationTime(total / 1e3);
    }
    std::sort(all.begin(), all.end());
    double sum = 0;
    for (double ms : all)
        sum += ms;
    state.counters["lines"] = count;
    state.counters["frames"] = frames;
    state.counters["max_ms"] = all.empty() ? 0 : all.back();
    state.counters["p99_ms"] = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    state.counters["mean_ms"] = all.empty() ? 0 : sum / double(all.size());
    state.counters["over_16ms"] = double(std::count_if(all.begin(), all.end(), [](double ms) { return ms > 16; }));
}
BENCHMARK(scrollFrames)->Arg(10)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qev::test::prepareEnvironment();
    // Every frame on this thread, where the benchmark times it.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication application(argc, argv);
    qev::test::prepareApplication();
    qev::test::WindowFixture fixture;
    if (!fixture.start())
        return 1;
    app = &fixture;
    fixture.reset();
    // Signed in, the proxy list shown.
    config::saveLoginModel(fixture.service().accountLogin());
    config::saveIsLogin(true);
    fixture.showSignedIn(fixture.service().username(), fixture.service().username());
    fixture.controller()->ispProxyTopNavigationClick(1, false);
    for (int i = 0; i < 100 && !rows(); ++i)
        settle();
    if (!rows())
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app = nullptr;
    return 0;
}
