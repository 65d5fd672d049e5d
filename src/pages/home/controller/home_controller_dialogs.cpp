// The messages overlay, the update notice, the partner panel, the
// batch-forward confirmation and the remark editor.
#include "pages/home/controller/home_controller.h"

#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"

// Shows the message's description and marks it as read in the local list only; no request is sent.
// A row outside the list is ignored, which covers a click that arrives after the list has shrunk.
void HomePageController::chooseMessage(int row)
{
    GadgetListModel<HomeMessageModel> &messages = *messageList();
    if (row < 0 || row >= messages.count())
        return;
    HomeMessageModel message = messages.at(row);
    setSelectedMessageText(message.describe.value_or(QString()));
    if (!message.isRead) {
        message.isRead = true;
        messages.set(row, message);
    }
}

void HomePageController::readAllMessages()
{
    GadgetListModel<HomeMessageModel> &messages = *messageList();
    for (int row = 0; row < messages.count(); ++row) {
        // Rows already read are skipped, so only rows that really change are written back to the
        // model.
        if (messages.at(row).isRead)
            continue;
        HomeMessageModel message = messages.at(row);
        message.isRead = true;
        messages.set(row, message);
    }
}

// The service sends the flag as text. " True " counts as forced, while "1", an empty text or a
// missing value does not.
bool HomePageController::isForcedUpdate() const
{
    const std::optional<QString> &forced = updateModel().force_update;
    return forced && forced->trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// A forced update cannot be put off: the notice stays open and a message says so. Otherwise the
// notice closes.
void HomePageController::remindUpdateLater()
{
    if (isForcedUpdate())
        FeedbackOverlay::instance().showInfo(TranslationMgr::instance().text("Please update it before using"));
    else
        setShowUpdate(false);
}

// Goes through remindUpdateLater first, so a forced update keeps its notice on screen while the
// browser opens. A missing download link becomes an empty text, which jumpBrowser ignores.
void HomePageController::updateAndRestart()
{
    remindUpdateLater();
    jumpBrowser(updateModel().down_url.value_or(QString()));
}

// Partners are requested only while the list is empty, so reopening the panel reuses what was
// loaded, and a load that brought nothing is tried again.
void HomePageController::partnerPanelShown()
{
    if (partnerList()->isEmpty())
        m_startup.GetHomepatren();
}

void HomePageController::confirmBatchForward()
{
    setShowBatchForwardTip(false);
    // A count of 0 closes the tip without binding anything.
    if (m_popups.batchPortCount() >= 1)
        BatchStarBind(m_popups.batchBeginPort(), m_popups.batchPortCount());
}

void HomePageController::editFavoriteRemark(const QVariant &favorite)
{
    // The type must match exactly; otherwise value() could yield a default favourite and the
    // editor would open with blank fields.
    if (favorite.metaType() != QMetaType::fromType<FavoriteListModel>())
        return;
    const FavoriteListModel f = favorite.value<FavoriteListModel>();
    const QString remark = f.remark.value_or(QString());
    setNoteRemark(remark);
    setNoteIp(f.ip);
    setNoteSn(f.sn);
    setNoteServer(f.server);
    setNoteCountry(f.country);
    setNoteState(f.state);
    setNoteCity(f.city);
    setNotePostal(f.postal);
    setNoteBindTime(f.bind_time);
    // What the field shows is what Confirm sends.
    settingViewModel()->setRemarkController(remark);
    setShowNote(true);
}

// Only the IP, remark and serial argument sn are passed on; the unnamed parameters are accepted
// but not used.
void HomePageController::MianaddCollectRemarkRequest(const QString &ip, const QString &remark, const QString &sn,
                                                     const QString &, const QString &, const QString &,
                                                     const QString &, const QString &, const QString &)
{
    m_loads.saveFavoriteRemark(ip, remark, sn);
}
