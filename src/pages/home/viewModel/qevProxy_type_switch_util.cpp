/*
 * Turns the filter saved for a list type into an ordered list of member calls on the search model,
 * then runs them. The list is built as plain data from the filter and the type, so the order can
 * be examined without a search model. Calls run at once, except a deferred one, which is queued on
 * the search model's event loop.
 */
#include "pages/home/viewModel/qevProxy_type_switch_util.h"

#include "pages/home/controller/home_controller.h"

#include <QMetaObject>

namespace {

using Call = QEVProxyTypeSwitchUtil::Call;

// The member pointer and its name come from one token, so they cannot drift apart; `deferred`
// keeps its default of false.
#define QEV_CALL(operation, text) Call{&HomeSearchViewModel::operation, #operation, (text)}

QString textOf(const std::optional<QString> &saved) { return saved.value_or(QString()); }

} // namespace

std::optional<FilterModel> QEVProxyTypeSwitchUtil::savedFilter(const HomePageController *controller, int type)
{
    switch (type) {
    case 1: return controller->proxyListFilter();
    case 2: return controller->todayListFilter();
    case 3: return controller->favoriteListFilter();
    case 4: return controller->autoProxyFilter();
    case 5: return controller->apiFilter();
    default: return std::nullopt;
    }
}

QList<Call> QEVProxyTypeSwitchUtil::restoreCalls(const FilterModel &filter, int type)
{
    QList<Call> calls;
    // A saved code is searched and picked; an empty one widens the list.
    const auto searchAndPick = [&](const Call &search, const Call &pick) {
        calls.append(search);
        // A saved state "Texas" gives searchState then selectState; with none saved, just
        // searchState("") is added.
        if (!search.text.isEmpty())
            calls.append(pick);
    };
    const QString country = textOf(filter.country);
    // This has to stay the first append, because calls.first() below marks the country search as
    // the deferred one.
    searchAndPick(QEV_CALL(searchCountry, country), QEV_CALL(selectCountry, country));
    // The empty country search waits for the stored country limit in its
    // own turn, so its list change lands after every other one.
    calls.first().deferred = country.isEmpty();
    searchAndPick(QEV_CALL(searchState, textOf(filter.state)), QEV_CALL(selectState, textOf(filter.state)));
    searchAndPick(QEV_CALL(searchCity, textOf(filter.city)), QEV_CALL(selectCity, textOf(filter.city)));
    calls.append(QEV_CALL(searchIsp, textOf(filter.ispName)));

    calls.append(QEV_CALL(setCountryController, country));
    calls.append(QEV_CALL(setStateController, textOf(filter.state)));
    calls.append(QEV_CALL(setCityController, textOf(filter.city)));
    calls.append(QEV_CALL(setIspController, textOf(filter.ispName)));
    calls.append(QEV_CALL(setZipController, textOf(filter.zip)));
    calls.append(QEV_CALL(setStartIpController, textOf(filter.startIp)));
    calls.append(QEV_CALL(setEndIpController, textOf(filter.endIp)));
    if (type == 5) {
        calls.append(QEV_CALL(setApiStartPortController, textOf(filter.port)));
        calls.append(QEV_CALL(setApiCountController, textOf(filter.num)));
    }
    return calls;
}

void QEVProxyTypeSwitchUtil::qevProxyTypeClick(HomePageController *controller, int type)
{
    const std::optional<FilterModel> filter = savedFilter(controller, type);
    // A type outside 1 to 5 ends here, before the search model is touched.
    if (!filter)
        return;
    HomeSearchViewModel *search = controller->searchViewModel();
    for (const Call &call : restoreCalls(*filter, type)) {
        if (call.deferred) {
            // The call is captured by value because the list it came from is gone when the queued
            // call runs. Passing the search model as context drops the call if that object is
            // destroyed first.
            QMetaObject::invokeMethod(
                search, [search, call] { (search->*call.operation)(call.text); }, Qt::QueuedConnection);
        } else {
            (search->*call.operation)(call.text);
        }
    }
}
