#pragma once

#include "http/request.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/filter_model.h"
#include "pages/home/model/home_message_model.h"
#include "pages/home/model/home_partner_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/popup_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"
#include "pages/home/model/update_model.h"
#include "pages/login/model/login_model.h"
#include "utils/public_methods.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

// The filter of one line-list request, as its form sends it.
struct LineListQuery
{
    QString user; // the scrambled account name
    QString country;
    QString state;
    QString city;
    QString isp;
    QString postal;
    QString startip;
    QString endip;
    int num = 100;
};

// The ISP list of the service with the packaged ASN list, for matching.
struct IspListReply
{
    nlohmann::ordered_json ispMap;
    public_methods::AsnList ansList;
};

// One method per endpoint of the service.  Each builds its form, posts it
// through the envelope layer, reads the payload into models and hands them
// to `success`.  Failures go to `fail` (with an error toast) where the
// method takes one; "toast only" methods show the toast alone; silent ones
// show nothing.  Every returned task finishes once the reply is handled and
// gives the method's result where it has one.  A method with `repeats`
// repeats a timed-out call up to that many times (Request::postRepeating).
class RequestRepository : public QObject
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;
    using Fail = Request::Fail;
    template <typename T>
    using Success = std::function<void(const T &)>;
    using Done = std::function<void()>;

    explicit RequestRepository(QObject *parent = nullptr);

    // The stored login's user name, scrambled; the scrambled empty text when
    // nobody is signed in.
    static QString scrambledAccountName();
    // The stored login's session id; empty when none is stored.
    static QString loginSessionId();
    // The line-list query of a filter, for the signed-in account: one end of
    // the IP range alone stands for "from the start" or "to the end",
    // neither for no range.
    static LineListQuery lineListQuery(const FilterModel &filter);

    // Account.
    // With the loading indicator unless `isLoading` is false.
    QCoro::Task<> login(QString username, QString password, Fail fail, Success<LoginModel> success, int repeats = 0,
                        Request::Repeat repeat = Request::Repeat::TimeOuts, bool isLoading = true);
    QCoro::Task<> userRegister(QString email, QString password, QString code, QString captchaId,
                               Success<LoginModel> success);
    QCoro::Task<> GetPicCode(Success<Json> success);
    QCoro::Task<> cheakGoogleLogingRequest(QString device, Fail fail, Success<LoginModel> success);
    QCoro::Task<> logout();
    QCoro::Task<> exchangeCdkRequest(QString cdk, Done success);
    QCoro::Task<std::optional<qint64>> getIpsNumberRequest(Fail fail, bool isLoading, Success<qint64> success,
                                                           int repeats = 0);
    QCoro::Task<std::optional<qint64>> getFlowNumberRequest(Fail fail, Success<qint64> success, int repeats = 0);

    // Service content.
    QCoro::Task<> configRequest(Fail fail, Success<ConfigModel> success, int repeats = 0);
    QCoro::Task<> checkUpdateRequest(Fail fail, Success<std::optional<UpdateModel>> success, QString version,
                                     int repeats = 0);
    QCoro::Task<> popupRequest(Fail fail, Success<std::optional<PopupModel>> success, int repeats = 0);
    // Messages, partners and static IPs take a payload of null as no
    // entries; a payload that is neither null nor a list fails as a bad
    // response (the caller's list stays as it was).
    QCoro::Task<std::optional<QList<HomeMessageModel>>> getMessageRequest(Fail fail,
                                                                          Success<QList<HomeMessageModel>> success,
                                                                          int repeats = 0);
    QCoro::Task<std::optional<QList<HomePartnerModel>>> getPatren(Fail fail, Success<QList<HomePartnerModel>> success,
                                                                  int repeats = 0);
    QCoro::Task<> feedbackRequest(QString name, QString content, QString email, Done success);
    QCoro::Task<> checkIpRequest(Fail fail, bool isLoading, Success<QString> success, int repeats = 0);

    // Lines.
    QCoro::Task<std::optional<QList<LineModel>>> SgetLineListRequest(LineListQuery query, Fail fail, bool isLoading,
                                                                     Success<QList<LineModel>> success,
                                                                     int repeats = 0);
    QCoro::Task<std::optional<QList<LineModel>>> BatchgetLineListRequest(LineListQuery query, Fail fail,
                                                                         bool isLoading,
                                                                         Success<QList<LineModel>> success,
                                                                         int repeats = 0);
    QCoro::Task<> getIspListRequest(Success<IspListReply> success);
    QCoro::Task<> getCountryListRequest(Done success);
    QCoro::Task<> SgetTodayListRequest(QString username, Fail fail, bool isLoading,
                                       Success<QList<TodayListModel>> success, int type, int repeats = 0);
    QCoro::Task<> MianAddTodayListRequest(QString ip, QString sn, QString server, QString country, QString state,
                                          QString city, QString sessionId);
    QCoro::Task<> returnIpRequest(QString ip, QString sn, Fail fail, Success<Json> success);
    QCoro::Task<> getStaticLineRequest(bool isLoading, Success<QList<StaticIPModel>> success);

    // Favourites.
    QCoro::Task<> getCollectListRequest(QString username, Fail fail, bool isLoading,
                                        Success<QList<FavoriteListModel>> success, int repeats = 0);
    QCoro::Task<> addCollectRequest(QString ip, QString sn, Success<Json> success);
    QCoro::Task<> delCollectRequest(QString ip, QString sn, Success<Json> success);
    QCoro::Task<> addCollectRemarkRequest(QString ip, QString remark, QString sn, Success<Json> success);
};
