// The service messages.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "common/program_values.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "utils/local_storage.h"

#include <QPointer>

// Resets the list without carrying over read flags, and lets the first message fill the notice
// banner.
void HomePageController::XGetHomeMeeage()
{
    QPointer<HomePageController> self(this);
    request->getMessageRequest(
        rooms::toastOnly,
        [self](const QList<HomeMessageModel> &messages) {
            if (!self)
                return;
            self->messageList()->reset(messages);
            // With no messages the banner is hidden, and the return keeps first() from being
            // called on an empty list.
            if (messages.isEmpty()) {
                self->setShowNoticeBanner(false);
                return;
            }
            self->setNoticeTitle(messages.first().title.value_or(QString()));
            self->setNoticeSubtitle(messages.first().subtitle.value_or(QString()));
            self->setShowNoticeBanner(true);
        },
        kTimeoutRepeats);
}

// Refreshes the list but leaves the banner as it is. The messages are taken by value so their read
// flags can be changed before they are stored.
void HomePageController::GetHomeMeeage()
{
    QPointer<HomePageController> self(this);
    request->getMessageRequest(
        rooms::toastOnly,
        [self](QList<HomeMessageModel> messages) {
            if (!self)
                return;
            // A message read before keeps its read flag.
            GadgetListModel<HomeMessageModel> *current = self->messageList();
            for (HomeMessageModel &message : messages) {
                // Without an id there is nothing to match on, and two missing ids would wrongly
                // count as the same message.
                if (!message.id)
                    continue;
                const int row = current->indexOf([&](const HomeMessageModel &m) { return m.id == message.id; });
                if (row >= 0)
                    message.isRead = current->at(row).isRead;
            }
            // Replaces the rows only after their flags have been copied.
            current->reset(messages);
        },
        kTimeoutRepeats);
}
