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

public:
    using QObject::QObject;

    // Sends the description with the e-mail field (an empty description
    // gives its info toast and sends nothing).  The form's `name` is the
    // feedback type's text, which no control chooses, so it goes empty; the
    // name field is not sent.  On success the toast "Feedback success" shows
    // and the feedback dialog closes when it is the topmost one.
    Q_INVOKABLE void feedback();

    static constexpr auto kDialogName = "HomeNewfeedbackView";
};
