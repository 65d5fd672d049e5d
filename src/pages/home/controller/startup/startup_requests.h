#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "http/request.h"
#include "http/request_repository.h"
#include "pages/home/controller/shared/room_holder.h"
#include "pages/home/controller/shared/room_requests.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/home_message_model.h"
#include "pages/home/model/home_partner_model.h"
#include "pages/home/model/popup_model.h"
#include "pages/home/model/update_model.h"
#include "utils/retry_pacer.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

class PageState;

// The holders of the class below, each X(kind, room, Type, name, ...): the
// class keeps them (QEV_ROOM_OWN), the hub shows them (QEV_ROOM_FACE).
#define QEV_STARTUP_REQUESTS_HOLDERS(X, room)                                             \
    X(READONLY_HOLDER, room, ConfigModel, configModel, setConfigModel, )                  \
    X(READONLY_HOLDER, room, UpdateModel, updateModel, setUpdateModel, )                  \
    X(READONLY_HOLDER, room, PopupModel, popupModel, setPopupModel, )                     \
    X(CONSTANT, room, GadgetListModel<HomeMessageModel>, messageList)                     \
    X(CONSTANT, room, GadgetListModel<HomePartnerModel>, partnerList)

// What the start-up asks of the service, and what it holds of the answers:
// the configuration (asked again after no answer until one comes), the
// partners, the update check, the advert, the public IP and the messages.
// A small request whose last try met no answer is asked again with the next
// configuration or login (askUnansweredAgain).
class StartupRequests : public QObject
{
    Q_OBJECT
    QEV_STARTUP_REQUESTS_HOLDERS(QEV_ROOM_OWN, )

public:
    // What it asks of the rest of the client.
    using Reach = rooms::ServiceReach;

    // The public IP, the application's build and the notice banner are
    // `page`'s.
    StartupRequests(PageState &page, Reach reach);

    // The service configuration, asked again after no answer until one
    // comes, whoever signs in or out meanwhile.
    void configRequest();
    // Whether a configuration came.
    bool hasConfig() const { return m_hasConfig; }
    // The machine came online: a configuration still missing is asked at
    // once.
    void networkOnline() { m_configRetry.now(); }
    // Nothing more is asked again (the program quits).
    void stop() { m_configRetry.stop(); }
    // The small requests whose last try met no answer, asked again.
    void askUnansweredAgain();

    // The partners, the update check and the advert.
    void GetHomepatren();
    void checkUpdateRequest();
    void activePopupRequest();
    // The public IP; with the indicator, a success toast too.
    void checkIp(bool isLoading = false);
    // The messages with the notice banner (after a login).
    void XGetHomeMeeage();
    // The messages again, each keeping its read flag.
    void GetHomeMeeage();
    // Reloads the country tree and the ISP list (the ISPs matched to the
    // countries are stored).
    void refreshLocationData();

signals:
    // The country tree or the matched ISPs were stored afresh.
    void locationDataStored();
    // A configuration came (configModel holds it).
    void configured();
    // The update check or the advert answered: whether there is one to show.
    void updateAnswered(bool available);
    void advertAnswered(bool available);

private:
    enum Unanswered : unsigned { PartnersUnanswered = 1, UpdateUnanswered = 2, AdvertUnanswered = 4,
                                 PublicIpUnanswered = 8 };
    // A failure callback that marks `request` unanswered on no answer;
    // quiet while the stored login waits for the service.
    Request::Fail markUnanswered(Unanswered request, bool quiet = true);
    QCoro::Task<> storeMatchedIsps(IspListReply reply);

    PageState &m_page;
    Reach m_reach;
    bool m_hasConfig = false;
    unsigned m_unanswered = 0;
    RetryPacer m_configRetry{[this] { configRequest(); }};
};
