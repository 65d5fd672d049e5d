/*
 * Sends the feedback form, one request at a time: the pending flag goes up before the three texts
 * are handed to the repository and comes down in the continuation.
 */
#include "pages/home/viewModel/home_feedback_viewModel.h"

#include "controller_inject.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"

#include <QPointer>

void FeedbackViewModel::feedback()
{
    // One sending at a time: a double click sends the feedback once.
    if (feedbackPending())
        return;
    if (descriptionController().isEmpty()) {
        FeedbackOverlay::instance().showInfo(
            TranslationMgr::instance().text(QStringLiteral("\"Detailed description\" Can not be empty!")));
        return;
    }
    setFeedbackPending(true);
    // The continuation can run after this form is gone, and a QPointer turns null on deletion. The
    // success callback uses only the two singletons, so it needs no such check and still shows its
    // toast.
    QPointer<FeedbackViewModel> self(this);
    Inject::find<RequestRepository>()
        ->feedbackRequest(nameController(), descriptionController(), feedbackEmailController(),
                          [] {
                              FeedbackOverlay::instance().showInfo(QStringLiteral("Feedback success"));
                              DialogStack::instance().closeNamed(QLatin1String(kDialogName));
                          })
        .then([self] {
            if (self)
                self->setFeedbackPending(false);
        });
}

void FeedbackViewModel::clearForm()
{
    setNameController(QString());
    setFeedbackEmailController(QString());
    setDescriptionController(QString());
}
