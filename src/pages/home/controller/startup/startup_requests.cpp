/*
 * Sends the start-up's requests to the service and keeps the replies in this object's holders, or
 * in the page state for the public IP and the notice banner. A configuration request that met no
 * answer is handed to its retry pacer, while the partner, update, advert and IP requests leave a
 * mark in m_unanswered. A configuration reply then sends the marked ones again. Replies can arrive
 * after this object is gone, so the callbacks hold it through a QPointer and test it first.
 */
#include "pages/home/controller/startup/startup_requests.h"

#include "http/http_exception.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/page/page_state.h"
#include "pages/home/controller/session/account_session.h"
#include "pages/home/controller/shared/room_requests.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"
#include "utils/public_methods.h"

#include <QPointer>

#include <utility>

namespace {
// The reply of a request that may hold something to show: what it holds is
// kept with `hold`, and `answered` says whether there is one.
template <typename Model>
auto heldAnswer(StartupRequests *room, void (StartupRequests::*hold)(const Model &),
                void (StartupRequests::*answered)(bool))
{
    QPointer<StartupRequests> self(room);
    return [self, hold, answered](const std::optional<Model> &reply) {
        if (!self)
            return;
        // Stored before the signal goes out, so that a slot reading the holder finds the new
        // value. An empty reply leaves the earlier value in place and is still signalled, with
        // false.
        if (reply)
            (self.data()->*hold)(*reply);
        emit(self.data()->*answered)(reply.has_value());
    };
}
} // namespace

StartupRequests::StartupRequests(PageState &page, Reach reach) : m_page(page), m_reach(std::move(reach)) {}

void StartupRequests::configRequest()
{
    QPointer<StartupRequests> self(this);
    m_reach.requests()->configRequest(Request::Untoasted{[self](int code, const QString &msg) {
                                          // Only a failure without an answer is tried again;
                                          // askAgainAfter has already shown a refusal, which ends
                                          // the tries.
                                          if (self && AccountSession::askAgainAfter(code, msg))
                                              self->m_configRetry.failed();
                                      }},
                                      [self](const ConfigModel &config) {
                                          if (!self)
                                              return;
                                          // A reply proves that the service can be reached, so the
                                          // requests that met no answer before go out now.
                                          self->askUnansweredAgain();
                                          self->m_configRetry.stop();
                                          self->setConfigModel(config);
                                          // Set before configured is emitted, so that its slots
                                          // already find it true.
                                          self->m_hasConfig = true;
                                          emit self->configured();
                                      });
}

// Builds a failure callback that sets the request's bit when no answer came; any other failure
// leaves the mask as it is. With `quiet` the callback also goes through quietWhileConnecting,
// which holds back the error toast while the stored login is waiting.
Request::Fail StartupRequests::markUnanswered(Unanswered request, bool quiet)
{
    QPointer<StartupRequests> self(this);
    Request::Fail mark = [self, request](int code, const QString &) {
        if (self && NetCode::isNoAnswer(code))
            self->m_unanswered |= request;
    };
    return quiet ? m_reach.quietWhileConnecting(std::move(mark)) : mark;
}

void StartupRequests::askUnansweredAgain()
{
    // Emptied before anything is sent, so that a request failing once more can set its bit anew
    // without it being wiped here. With the partner and IP bits set, for example, just
    // GetHomepatren and checkIp run.
    const unsigned unanswered = std::exchange(m_unanswered, 0u);
    if (unanswered & PartnersUnanswered)
        GetHomepatren();
    if (unanswered & UpdateUnanswered)
        checkUpdateRequest();
    if (unanswered & AdvertUnanswered)
        activePopupRequest();
    if (unanswered & PublicIpUnanswered)
        checkIp();
}

void StartupRequests::GetHomepatren()
{
    QPointer<StartupRequests> self(this);
    m_reach.requests()->getPatren(
        markUnanswered(PartnersUnanswered),
        [self](const QList<HomePartnerModel> &partners) {
            if (self)
                self->partnerList()->reset(partners);
        },
        rooms::kTimeoutRepeats);
}

void StartupRequests::checkUpdateRequest()
{
    // A failure emits no updateAnswered; when it met no answer, the signal can still come from the
    // repeat after the configuration reply.
    m_reach.requests()->checkUpdateRequest(
        markUnanswered(UpdateUnanswered),
        heldAnswer(this, &StartupRequests::setUpdateModel, &StartupRequests::updateAnswered),
        m_page.appBuildNumber(), rooms::kTimeoutRepeats);
}

void StartupRequests::activePopupRequest()
{
    m_reach.requests()->popupRequest(
        markUnanswered(AdvertUnanswered),
        heldAnswer(this, &StartupRequests::setPopupModel, &StartupRequests::advertAnswered),
        rooms::kTimeoutRepeats);
}

void StartupRequests::checkIp(bool isLoading)
{
    QPointer<StartupRequests> self(this);
    // A lookup with isLoading set is not made quiet, so its failure is shown even while the client
    // is connecting, just as its success is.
    m_reach.requests()->checkIpRequest(
        markUnanswered(PublicIpUnanswered, !isLoading), isLoading,
        [self, isLoading](const QString &ip) {
            if (!self)
                return;
            if (isLoading)
                FeedbackOverlay::instance().showSuccess(
                    TranslationMgr::instance().text("The local IP address is refreshed successfully"));
            self->m_page.setPublicIp(ip);
        },
        rooms::kTimeoutRepeats);
}

// Takes the list as the service sent it, read flags included, and sets the banner from the first
// message. GetHomeMeeage keeps the local read flags and leaves the banner alone.
void StartupRequests::XGetHomeMeeage()
{
    QPointer<StartupRequests> self(this);
    m_reach.requests()->getMessageRequest(
        rooms::toastOnly,
        [self](const QList<HomeMessageModel> &messages) {
            if (!self)
                return;
            self->messageList()->reset(messages);
            PageState &page = self->m_page;
            if (messages.isEmpty()) {
                page.setShowNoticeBanner(false);
                return;
            }
            // The texts are written before the banner is shown, so it does not appear with those
            // of an earlier message.
            page.setNoticeTitle(messages.first().title.value_or(QString()));
            page.setNoticeSubtitle(messages.first().subtitle.value_or(QString()));
            page.setShowNoticeBanner(true);
        },
        rooms::kTimeoutRepeats);
}

void StartupRequests::GetHomeMeeage()
{
    QPointer<StartupRequests> self(this);
    m_reach.requests()->getMessageRequest(
        rooms::toastOnly,
        [self](QList<HomeMessageModel> messages) {
            if (!self)
                return;
            // A message read before keeps its read flag.
            GadgetListModel<HomeMessageModel> *current = self->messageList();
            for (HomeMessageModel &message : messages) {
                // Two messages without an id would compare equal, and one would take over the
                // other's read flag.
                if (!message.id)
                    continue;
                const int row = current->indexOf([&](const HomeMessageModel &m) { return m.id == message.id; });
                // If message 7 was read here, the fresh copy of 7 stays read; a message not yet in
                // the list keeps the flag it came with.
                if (row >= 0)
                    message.isRead = current->at(row).isRead;
            }
            // Replaced only after the loop, which still reads the old flags from this list.
            current->reset(messages);
        },
        rooms::kTimeoutRepeats);
}

// The two requests run independently, so locationDataStored can come twice, in either order.
void StartupRequests::refreshLocationData()
{
    QPointer<StartupRequests> self(this);
    m_reach.requests()->getCountryListRequest([self] {
        if (self)
            emit self->locationDataStored();
    });
    m_reach.requests()->getIspListRequest([self](const IspListReply &reply) {
        if (self)
            self->storeMatchedIsps(reply);
    });
}

// The reply is taken by value because the coroutine outlives the callback that passes it; a
// reference would dangle after the co_await.
QCoro::Task<> StartupRequests::storeMatchedIsps(IspListReply reply)
{
    QPointer<StartupRequests> self(this);
    const nlohmann::ordered_json matched = co_await public_methods::getDataByIsolate(reply.ispMap, reply.ansList);
    // Stored even when the room is gone by now; past the co_await, members may be reached only
    // through `self`.
    local_storage::saveIspJson(matched);
    if (self)
        emit self->locationDataStored();
}
