#include "pages/home/viewModel/home_feedback_viewModel.h"

#include "controller_inject.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"

void FeedbackViewModel::feedback()
{
    if (descriptionController().isEmpty()) {
        FeedbackOverlay::instance().showInfo(
            TranslationMgr::instance().text(QStringLiteral("\"Detailed description\" Can not be empty!")));
        return;
    }
    Inject::find<RequestRepository>()->feedbackRequest(QString(), descriptionController(), feedbackEmailController(), [] {
        FeedbackOverlay::instance().showInfo(QStringLiteral("Feedback success"));
        DialogStack &dialogs = DialogStack::instance();
        if (dialogs.topName() == QLatin1String(kDialogName))
            dialogs.closeTop();
    });
}
