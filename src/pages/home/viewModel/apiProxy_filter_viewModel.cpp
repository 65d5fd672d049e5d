/*
 * Applies the edits made in the extraction-link panel and keeps the link in step with them. An
 * edit puts its text or choice into the search view model, changes a copy of the controller's API
 * filter, stores that copy back and then has the link rebuilt from the stored filter. The code
 * keeps no state of its own; its functions share the controller's filter and search view model.
 * Copying and opening take the link text as it stands, and the example list is built independently
 * of the filter.
 */
#include "pages/home/viewModel/apiProxy_filter_viewModel.h"

#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "pages/home/controller/home_controller.h"
#include "pages/home/manager_utils/input_rules.h"
#include "utils/constant_utils.h"
#include "utils/feedback_overlay.h"
#include "utils/logger_utils.h"
#include "utils/view_helpers.h"

#include <QVariantMap>

// Reads the filter back from the controller, so it has to run after setApiFilter; called earlier
// it would build the link from the previous values.
void ApiProxyFilterViewModel::rebuildLink(HomePageController *controller)
{
    controller->searchViewModel()->updateApiURL(controller->apiFilter(), program_values::linkIpBilling);
}

void ApiProxyFilterViewModel::editLocation(HomePageController *controller, int kind, const QString &text)
{
    // Box and filter both get the text the rule returns, not the typed one, so the link matches
    // what the panel shows.
    const QString shown = InputRules::refuseCjk(text);
    controller->searchViewModel()->editLocation(kind, shown);
    FilterModel filter = controller->apiFilter();
    switch (kind) {
    case HomeSearchViewModel::Country: filter.country = shown; break;
    case HomeSearchViewModel::State: filter.state = shown; break;
    case HomeSearchViewModel::City: filter.city = shown; break;
    case HomeSearchViewModel::Isp:
        // Typed text is not an entry of the ISP list and has no code, so the pair from an earlier
        // pick is emptied; pick is what fills it.
        filter.ispCode = QString();
        filter.ispName = QString();
        break;
    case HomeSearchViewModel::Postal: filter.zip = shown; break;
    default: return;
    }
    controller->setApiFilter(filter);
    rebuildLink(controller);
}

namespace {

// A numeric field of the panel: the rule's text goes into the field's
// holder and into the filter's field, then the link is rebuilt.
void editNumber(HomePageController *controller, const QString &shown,
                void (HomeSearchViewModel::*setHolder)(const QString &),
                std::optional<QString> FilterModel::*field)
{
    (controller->searchViewModel()->*setHolder)(shown);
    // The change is made on a copy and reaches the controller only through setApiFilter, which
    // therefore has to come before the rebuild.
    FilterModel filter = controller->apiFilter();
    filter.*field = shown;
    controller->setApiFilter(filter);
    ApiProxyFilterViewModel::rebuildLink(controller);
}

} // namespace

// The setter and the filter field must belong to the same input: the start port and the count have
// the same types, so a mixed pair would still compile.
void ApiProxyFilterViewModel::editStartPort(HomePageController *controller, const QString &text)
{
    editNumber(controller, InputRules::beginPort(text), &HomeSearchViewModel::setApiStartPortController,
               &FilterModel::port);
}

void ApiProxyFilterViewModel::editCount(HomePageController *controller, const QString &text)
{
    editNumber(controller, InputRules::extractCount(text), &HomeSearchViewModel::setApiCountController,
               &FilterModel::num);
}

// Type 1 selects "txt" and 2 "json". Another number, or the type already chosen, returns before
// the filter, the link or the log is touched.
void ApiProxyFilterViewModel::chooseDataType(HomePageController *controller, int type)
{
    HomeSearchViewModel *search = controller->searchViewModel();
    if ((type != 1 && type != 2) || search->apiDataType() == type)
        return;
    search->setApiDataType(type);
    FilterModel filter = controller->apiFilter();
    filter.format = type == 1 ? QStringLiteral("txt") : QStringLiteral("json");
    controller->setApiFilter(filter);
    rebuildLink(controller);
    // arg replaces both %1 markers, so type 2 logs "Radio2.value == 2".
    Logger::write(QStringLiteral("Radio%1.value == %1").arg(type));
}

// Applies a dropdown choice to the filter. Postal codes are ignored here and reach the filter
// through editLocation; an index without a valid entry leaves the filter and the link as they
// were.
void ApiProxyFilterViewModel::pick(HomePageController *controller, int kind, int index)
{
    HomeSearchViewModel *search = controller->searchViewModel();
    if (kind == HomeSearchViewModel::Postal)
        return;
    const QVariant entry = search->pickAt(kind, index);
    if (!entry.isValid())
        return;
    FilterModel filter = controller->apiFilter();
    if (kind == HomeSearchViewModel::Isp) {
        const IspModel isp = entry.value<IspModel>();
        filter.ispCode = isp.code;
        filter.ispName = isp.name;
    } else {
        // The pick has filled the boxes (and emptied those below it).
        filter.country = search->countryController();
        // State and city are copied even when a country was picked: their boxes are empty by then,
        // and the filter must not keep a state or city of the previous country.
        filter.state = search->stateController();
        filter.city = search->cityController();
        if (kind == HomeSearchViewModel::Country)
            filter.ispCode = search->ispController();
    }
    controller->setApiFilter(filter);
    rebuildLink(controller);
}

// Only shows the message; the link has already been rebuilt as the edits and picks came in.
void ApiProxyFilterViewModel::generateLink()
{
    FeedbackOverlay::instance().showSuccess(QStringLiteral("Successfully generated"));
}

void ApiProxyFilterViewModel::copyLink(HomePageController *controller)
{
    ViewHelpers::copyWithToast(controller->searchViewModel()->apiLinkController());
}

// The connection check comes first, so when it refuses, neither the browser nor the login page
// opens.
void ApiProxyFilterViewModel::openLink(HomePageController *controller)
{
    if (controller->account().refuseWhileConnecting())
        return;
    if (config::getIsLogin())
        controller->jumpBrowser(controller->searchViewModel()->apiLinkController());
    else
        controller->showLoginPage();
}

// Builds one map per example. The link joins address, path and query, while the parameters stay
// separate: the US example has a link ending in "?num=1&" and the parameters "country=US".
QVariantList ApiProxyFilterViewModel::examples(const QString &localAddress)
{
    struct Example
    {
        const char *description;
        const char *path;
        // Empty for the port-freeing examples, whose path already holds the whole request.
        const char *query;
        const char *parameters;
    };
    const char *extraction = constant_utils::extractionPath;
    const Example table[] = {
        {"Use a random proxy from any countries", extraction, "?num=1&port=40000&", "country=random"},
        {"Use a random proxy from US", extraction, "?num=1&", "country=US"},
        {"Use a random proxy from US, State: NewYork", extraction, "?num=1&", "country=US&state=NewYork"},
        {"Use a random proxy from US, state: NewYork, city: New York", extraction, "?num=1&",
         "country=US&state=NewYork&city=NewYork"},
        {"Use the proxy of the specified isp operator, such as 000", extraction, "?num=1&", "isp=000"},
        {"Use a random proxy zip code is 000", extraction, "?num=1&", "zip=000"},
        {"Use random proxy from port 40010", extraction, "?num=1&", "port=40010"},
        {"If you want to free the port, you can use the free_port API", "/api/free_port?port=40000,40001", "", ""},
        {"Free all port", "/api/free_all_port", "", ""},
    };
    const QString start = QStringLiteral("- http://%1:%2").arg(localAddress).arg(Macro::coreApiPort());
    QVariantList out;
    for (const Example &example : table)
        out.append(QVariantMap{
            {QStringLiteral("description"), QString::fromLatin1(example.description)},
            {QStringLiteral("link"), start + QLatin1String(example.path) + QLatin1String(example.query)},
            {QStringLiteral("parameters"), QString::fromLatin1(example.parameters)},
        });
    return out;
}
