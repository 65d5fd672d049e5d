#pragma once

#include "common/holder.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The feedback dialog's form.  Its texts stay between openings and after
// sending; the controller fills the name and e-mail from the account.
class FeedbackViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    QEV_HOLDER(QString, descriptionController, setDescriptionController, QString())
    QEV_HOLDER(QString, feedbackEmailController, setFeedbackEmailController, QString())
    QEV_HOLDER(QString, nameController, setNameController, QString())
    // A sending is under way: the dialog's "Submit" is disabled.
    QEV_READONLY_HOLDER(bool, feedbackPending, setFeedbackPending, false)

public:
    using QObject::QObject;

    // Sends the name, the description and the e-mail as the dialog shows
    // them (an empty description gives its info toast and sends nothing;
    // nothing is sent while a sending is under way).  On success the toast
    // "Feedback success" shows and the feedback dialog closes when it is
    // still open; the texts stay.
    Q_INVOKABLE void feedback();
    // Empties the three fields (at logout).
    void clearForm();

    static constexpr auto kDialogName = "HomeNewfeedbackView";
};
