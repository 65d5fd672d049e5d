#pragma once

#include "test_env.h"

#include "pages/home/model/country_model.h"
#include "pages/home/model/isp_model.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QSignalSpy>
#include <QStringList>

#include <optional>

namespace workspace_test {

inline CountryModel country(const QString &code, const QList<StateModel> &states)
{
    CountryModel c;
    c.code = code;
    c.name = code;
    c.state_list = states;
    return c;
}

inline StateModel state(const QString &code, const QStringList &cities)
{
    StateModel s;
    s.code = code;
    s.name = code;
    for (const QString &cityCode : cities) {
        CityModel city;
        city.code = cityCode;
        s.city_list.append(city);
    }
    return s;
}

inline IspModel isp(const QString &code, const QString &name)
{
    IspModel i;
    i.code = code;
    i.name = name;
    return i;
}

inline PostalModel postal(const QString &name)
{
    PostalModel p;
    p.name = name;
    return p;
}

// A small location table.  The city code LA stands under US/CA and under
// DE/BY; AU has no states; GB has an ISP entry that holds none; AU has no ISP
// entry at all.
inline QList<CountryModel> locations()
{
    return {country("US", {state("CA", {"LA", "SF"}), state("NY", {"NYC", "BUF"})}),
            country("DE", {state("BE", {"BER"}), state("BY", {"MUC", "LA"})}),
            country("GB", {state("ENG", {"LON"})}),
            country("AU", {})};
}

inline local_storage::CountryTable<IspModel> isps()
{
    return {{"US", {isp("c1", "Comcast"), isp("a1", "AT&T Telecom")}},
            {"DE", {isp("dt", "Deutsche TELEKOM")}},
            {"GB", {}}};
}

inline local_storage::CountryTable<PostalModel> postals()
{
    return {{"US", {postal("90001"), postal("10001")}}, {"DE", {postal("10115")}}};
}

// The codes (or names) of a list's entries, joined by ",".
template <typename T>
QString joined(const QList<T> &list, QString T::*field)
{
    QStringList out;
    for (const T &entry : list)
        out << entry.*field;
    return out.join(u',');
}

// The toasts shown while it lives, as "kind:text".
class ToastRecorder
{
public:
    ToastRecorder() : m_spy(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed) {}

    QStringList shown() const
    {
        QStringList out;
        for (const QList<QVariant> &args : m_spy)
            out << kindName(args.at(0).value<FeedbackOverlay::Kind>()) + u':' + args.at(1).toString();
        return out;
    }

    static QString kindName(FeedbackOverlay::Kind kind)
    {
        switch (kind) {
        case FeedbackOverlay::Success: return QStringLiteral("success");
        case FeedbackOverlay::Info: return QStringLiteral("info");
        case FeedbackOverlay::Error: return QStringLiteral("error");
        case FeedbackOverlay::Plain: return QStringLiteral("plain");
        case FeedbackOverlay::Loading: return QStringLiteral("loading");
        case FeedbackOverlay::None: break;
        }
        return QStringLiteral("none");
    }

private:
    QSignalSpy m_spy;
};

// A text column whose value may be absent: "-" stands for no value.
inline std::optional<QString> optionalCell(const QString &cell)
{
    return cell == QLatin1String("-") ? std::nullopt : std::optional(cell);
}

} // namespace workspace_test
