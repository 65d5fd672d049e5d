#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class HomePageController;
Q_MOC_INCLUDE("pages/home/controller/home_controller.h")

// The link panel of the extraction-link page: every edit of its boxes and
// fields writes one field of the controller's apiFilter and rebuilds the
// extraction link at once, from the filter as it is after the edit; its
// buttons copy or open the link.  No state of its own: the boxes are the
// shared location texts of HomeSearchViewModel and its own four fields.
class ApiProxyFilterViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

public:
    using QObject::QObject;

    // A person edited a location or postal box (HomeSearchViewModel::
    // LocationKind): ideographs are dropped, the box's list is narrowed, the
    // filter takes the text (an edited ISP box empties the ISP code and
    // name: a typed name carries no code), the link is rebuilt.
    Q_INVOKABLE void editLocation(HomePageController *controller, int kind, const QString &text);
    // The start port and the extract number as typed: their input rule
    // gives what the field shows, and the filter takes that same text, so
    // the link always carries the value the field shows.
    Q_INVOKABLE void editStartPort(HomePageController *controller, const QString &text);
    Q_INVOKABLE void editCount(HomePageController *controller, const QString &text);
    // TXT (1) or JSON (2); choosing the one already chosen does nothing.
    Q_INVOKABLE void chooseDataType(HomePageController *controller, int type);
    // A row chosen in one of the page's four dropdowns: the entry at `index`
    // of the kind's visible list is picked, the filter takes the boxes'
    // location (or the ISP's code and name) and the link is rebuilt.
    Q_INVOKABLE void pick(HomePageController *controller, int kind, int index);

    // "Generate Link": the link is always current; only the toast shows.
    Q_INVOKABLE void generateLink();
    // "Copy Link": the link to the clipboard, with the success toast.
    Q_INVOKABLE void copyLink(HomePageController *controller);
    // "Open Link": the link in the browser while the stored login flag is
    // set, else the login dialog.
    Q_INVOKABLE void openLink(HomePageController *controller);

    // The link from apiFilter, for the billing mode in use.
    static void rebuildLink(HomePageController *controller);

    // The example links on `localAddress`: nine entries, each with its
    // `description` (a translation key), its `link` (address, port, path
    // and the fixed start of the query) and its `parameters` (the part the
    // example is about; empty for the two free links).
    Q_INVOKABLE static QVariantList examples(const QString &localAddress);
};
