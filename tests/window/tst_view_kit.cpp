// The view kit in the started window, used by keyboard alone: Tab reaches
// the controls in reading order, Space and Return act, Escape closes the top
// popup or dialog, the focus goes into what opens and back to its opener,
// keys reach the focused control under a toast or the loading indicator
// (which holds back only the activation keys); every control of the left column, the top bar and the personal centre has
// its accessible role and name in both languages; the popups open at their
// openers after the window is resized.  Saves focus-ring-light.png and
// window-maximised.png.
#include "test_env.h"
#include "window_fixture.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>

#include <cmath>

using qev::test::UrlCatcher;
using qev::test::WindowFixture;

namespace {

// One control as the accessibility bus shows it.
struct Named
{
    QString objectName;
    QAccessible::Role role;
    const char *key; // its name's translation key, or nullptr for a fixed name
    QString fixedName;
};

} // namespace

class TstViewKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tabReachesTheControlsInReadingOrder_data();
    void tabReachesTheControlsInReadingOrder();
    void spaceAndReturnAct();
    void menusTakeTheFocusAndGiveItBack();
    void escapeClosesTheTopPopupOrDialog();
    void pressActionOfTheAccessibilityBus();
    void controlsHaveRolesAndNames_data();
    void controlsHaveRolesAndNames();
    void kitControlsOnTheirOwn();
    void boundFieldFollowsItsHolderAfterARewrite_data();
    void boundFieldFollowsItsHolderAfterARewrite();
    void closedDialogGivesTheFocusBack_data();
    void closedDialogGivesTheFocusBack();
    void keysReachTheFocusUnderTheOverlay_data();
    void keysReachTheFocusUnderTheOverlay();
    void aSpaceHeldAcrossTheIndicatorLeavesNoControlPressed_data();
    void aSpaceHeldAcrossTheIndicatorLeavesNoControlPressed();
    void viewsReachTheHelpersAndCannotWriteState();
    void cutTextsShowTheirWholeTextAsToolTip();
    void popupsOpenAtTheirOpenersAfterAResize();
    void focusRingImage();
    void modalLayersKeepTheKeyboard_data();
    void modalLayersKeepTheKeyboard();
    void tabPassesOverWhatTheNoticeBannerHides();

private:
    QString focused() const;
    void clearFocus();
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {});
    // The names Tab reaches from the start of the window, until it comes
    // back to the first one.
    QStringList tabCycle(Qt::KeyboardModifiers modifiers = {});
    QRectF sceneRect(const QString &objectName) const;
    // Whether the focused item is one a person sees.
    bool focusShows() const;
    // Whether the focused control had the focus from the keyboard (a kit
    // control shows its ring then).
    bool fromKeyboard() const;
    // Whether the focus is on a control inside the named item.
    bool focusIn(const QString &objectName) const;

    WindowFixture m_app;
    HomePageController *c = nullptr;
    UrlCatcher m_urls;
};

QString TstViewKit::focused() const
{
    QQuickItem *item = m_app.window()->activeFocusItem();
    return item ? item->objectName() : QString();
}

void TstViewKit::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_app.window(), k, modifiers);
    QTest::qWait(20);
}

QStringList TstViewKit::tabCycle(Qt::KeyboardModifiers modifiers)
{
    QStringList reached;
    for (int i = 0; i < 200; ++i) {
        key(Qt::Key_Tab, modifiers);
        const QString name = focused();
        if (!reached.isEmpty() && name == reached.first())
            break;
        reached << name;
    }
    return reached;
}

QRectF TstViewKit::sceneRect(const QString &objectName) const
{
    QQuickItem *item = m_app.item(objectName);
    return item ? QRectF(item->mapToScene(QPointF(0, 0)), item->size()) : QRectF();
}

bool TstViewKit::focusShows() const
{
    QQuickItem *item = m_app.window()->activeFocusItem();
    return item && item->isVisible() && item->isEnabled();
}

bool TstViewKit::fromKeyboard() const
{
    QQuickItem *item = m_app.window()->activeFocusItem();
    if (!item)
        return false;
    // A text field tells its focus reason only.
    const int reason = item->property("focusReason").toInt();
    return item->property("visualFocus").toBool() || reason == int(Qt::TabFocusReason)
           || reason == int(Qt::BacktabFocusReason);
}

bool TstViewKit::focusIn(const QString &objectName) const
{
    QQuickItem *layer = m_app.item(objectName);
    QQuickItem *item = m_app.window()->activeFocusItem();
    return layer && item && layer->isAncestorOf(item);
}

void TstViewKit::initTestCase()
{
    QVERIFY(m_app.start());
    c = m_app.controller();
}

void TstViewKit::init()
{
    m_app.reset();
    m_urls.opened.clear();
    c->chooseLanguage(0);
    clearFocus();
}

void TstViewKit::clearFocus()
{
    // Nothing has the focus: the next Tab starts at the top of the window.
    QQuickItem *root = m_app.window()->contentItem();
    for (int i = 0; i < 20; ++i) {
        QQuickItem *focused = m_app.window()->activeFocusItem();
        if (!focused || focused == root)
            return;
        focused->setFocus(false);
    }
}

void TstViewKit::tabReachesTheControlsInReadingOrder_data()
{
    QTest::addColumn<bool>("signedIn");
    const QStringList column{"navItem_1",   "navItem_4",         "navItem_2",    "helpDocumentation",
                             "helpVideoTutorial", "helpFeedback", "webSiteLink"};
    QTest::addColumn<QStringList>("order");
    QTest::newRow("signed out") << false
                                << column + QStringList{"billingRefresh", "balancePanel", "shopButton", "logInButton",
                                                        "registerButton", "themeToggle", "messagesButton"};
    QTest::newRow("signed in") << true
                               << column + QStringList{"billingRefresh", "balancePanel", "shopButton", "userButton",
                                                       "themeToggle", "messagesButton"};
}

void TstViewKit::tabReachesTheControlsInReadingOrder()
{
    QFETCH(bool, signedIn);
    QFETCH(QStringList, order);
    if (signedIn)
        m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    // The window's own controls come first, then those of the page shown.
    const QStringList cycle = tabCycle();
    QCOMPARE(cycle.mid(0, order.size()), order);
    // Each shows its focus ring, since the keyboard put the focus there.
    QVERIFY(m_app.item(order.first() + QStringLiteral("_focusRing"))->isVisible());

    // Shift+Tab goes the other way round.
    clearFocus();
    key(Qt::Key_Tab);
    QStringList back = tabCycle(Qt::ShiftModifier);
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, cycle);

    // A click focuses without the ring.
    QVERIFY(m_app.click(QStringLiteral("navItem_2")));
    QCOMPARE(focused(), QStringLiteral("navItem_2"));
    QVERIFY(!m_app.item(QStringLiteral("navItem_2_focusRing"))->isVisible());
}

void TstViewKit::spaceAndReturnAct()
{
    const auto focusOn = [this](const QString &name) {
        QQuickItem *item = m_app.item(name);
        QVERIFY2(item, qPrintable(name));
        item->forceActiveFocus(Qt::TabFocusReason);
    };
    // A navigation item with Space, then with Return.
    focusOn(QStringLiteral("navItem_4"));
    key(Qt::Key_Space);
    QVERIFY(c->leftNavigationViewModel()->staticSelected());
    QVERIFY(!c->showTopBarBalance());
    focusOn(QStringLiteral("navItem_1"));
    key(Qt::Key_Return);
    QVERIFY(c->leftNavigationViewModel()->rotatingSelected());
    QVERIFY(c->showTopBarBalance());

    // A link, an icon button, a text button.
    focusOn(QStringLiteral("helpDocumentation"));
    key(Qt::Key_Enter);
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(c->documentationLink())});
    focusOn(QStringLiteral("themeToggle"));
    key(Qt::Key_Return);
    QVERIFY(c->isDark());
    key(Qt::Key_Space);
    QVERIFY(!c->isDark());
    focusOn(QStringLiteral("logInButton"));
    key(Qt::Key_Space);
    QCOMPARE(DialogStack::instance().topName(), QStringLiteral("LoginPage"));
}

void TstViewKit::menusTakeTheFocusAndGiveItBack()
{
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    c->balances().applyBillingMode(true);

    // The balance panel opens its menu on the first row; Down, then Return
    // chooses traffic billing, and the focus is back on the panel.
    m_app.item(QStringLiteral("balancePanel"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    QVERIFY(c->showBalanceKindMenu());
    QTRY_COMPARE(focused(), QStringLiteral("ipBalanceRow"));
    key(Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("trafficBalanceRow"));
    key(Qt::Key_Return);
    QVERIFY(!c->showBalanceKindMenu());
    QVERIFY(!c->isIpBilling());
    QTRY_COMPARE(focused(), QStringLiteral("balancePanel"));
    FeedbackOverlay::instance().dismiss();
    c->balances().applyBillingMode(true);

    // The personal centre: its first control takes the focus; "Language"
    // opens the language menu on its first entry; a choice keeps it open.
    m_app.item(QStringLiteral("userButton"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    QVERIFY(c->showPersonalCenter());
    QTRY_COMPARE(focused(), QStringLiteral("personalCopyEmail"));
    QStringList rows;
    for (int i = 0; i < 5; ++i) {
        key(Qt::Key_Tab);
        rows << focused();
    }
    QCOMPARE(rows, (QStringList{"personalRedeem", "personalReferral", "personalPartner", "personalLanguage",
                                "personalLogOut"}));
    key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focused(), QStringLiteral("personalLanguage"));
    key(Qt::Key_Return);
    QVERIFY(c->showLanguageMenu());
    QTRY_COMPARE(focused(), QStringLiteral("languageMenu_0"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QCOMPARE(c->languageCode(), QStringLiteral("zh"));
    QVERIFY(c->showLanguageMenu());
    QCOMPARE(focused(), QStringLiteral("languageMenu_1"));
    c->chooseLanguage(0);
}

void TstViewKit::escapeClosesTheTopPopupOrDialog()
{
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    m_app.item(QStringLiteral("userButton"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    QTRY_COMPARE(focused(), QStringLiteral("personalCopyEmail"));
    m_app.item(QStringLiteral("personalLanguage"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    QTRY_COMPARE(focused(), QStringLiteral("languageMenu_0"));

    // The language menu first, then the centre, each giving the focus back.
    key(Qt::Key_Escape);
    QVERIFY(!c->showLanguageMenu());
    QVERIFY(c->showPersonalCenter());
    QTRY_COMPARE(focused(), QStringLiteral("personalLanguage"));
    key(Qt::Key_Escape);
    QVERIFY(!c->showPersonalCenter());
    QTRY_COMPARE(focused(), QStringLiteral("userButton"));

    // A dialog over an open menu: the dialog goes first.
    c->showChangIpView();
    m_app.item(QStringLiteral("helpFeedback"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    QCOMPARE(DialogStack::instance().topName(), QStringLiteral("HomeNewfeedbackView"));
    QTRY_COMPARE(focused(), QStringLiteral("feedbackName"));
    key(Qt::Key_Escape);
    QVERIFY(DialogStack::instance().topName().isEmpty());
    QVERIFY(c->showBalanceKindMenu());
    QTRY_COMPARE(focused(), QStringLiteral("helpFeedback"));
    key(Qt::Key_Escape);
    QVERIFY(!c->showBalanceKindMenu());

    // The advert is a popup too; with nothing open Escape does nothing.
    c->setShowActivePopup(true);
    key(Qt::Key_Escape);
    QVERIFY(!c->showActivePopup());
    QVERIFY(!c->closeTopLayer());
}

void TstViewKit::pressActionOfTheAccessibilityBus()
{
    for (const char *name : {"themeToggle", "navItem_4", "helpFeedback"}) {
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(m_app.item(QLatin1String(name)));
        QVERIFY2(control && control->actionInterface(), name);
        QVERIFY2(control->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()), name);
        control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(20);
    }
    QVERIFY(c->isDark());
    QVERIFY(c->leftNavigationViewModel()->staticSelected());
    QCOMPARE(DialogStack::instance().topName(), QStringLiteral("HomeNewfeedbackView"));
}

void TstViewKit::controlsHaveRolesAndNames_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Traditional Chinese") << "zh";
}

void TstViewKit::controlsHaveRolesAndNames()
{
    QFETCH(QString, language);
    c->chooseLanguage(language == QLatin1String("en") ? 0 : 1);
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    c->setAppVersion(QStringLiteral("1.0.0"));
    c->setShownBalanceKnown(true);
    c->showPersonalCenterView();
    QTRY_VERIFY(m_app.item(QStringLiteral("personalCenter")));

    using R = QAccessible::Role;
    const QList<Named> controls{
        {"logo", R::Graphic, "QEV S5 Proxy", {}},
        {"navItem_1", R::PageTab, "Rotating Residential IPs", {}},
        {"navItem_4", R::PageTab, "Static Residential IPs", {}},
        {"navItem_2", R::PageTab, "Setting", {}},
        {"helpDocumentation", R::Button, "Documentation", {}},
        {"helpVideoTutorial", R::Button, "Videotutorial", {}},
        {"helpFeedback", R::Button, "Feedback", {}},
        {"webSiteLink", R::Button, nullptr, c->webSiteHost()},
        {"appVersion", R::StaticText, nullptr, QStringLiteral("V1.0.0")},
        {"billingRefresh", R::Button, "BillingModel", {}},
        {"balancePanel", R::Button, "IP Balance:", {}},
        {"shopButton", R::Button, "Recharge", {}},
        {"userButton", R::Button, "Personal Center", {}},
        {"themeToggle", R::Button, "Switch theme", {}},
        {"messagesButton", R::Button, "My Message", {}},
        {"personalCenter", R::PopupMenu, "Personal Center", {}},
        {"personalName", R::StaticText, nullptr, QStringLiteral("alice")},
        {"personalCopyEmail", R::Button, "Copy", {}},
        {"personalRedeem", R::MenuItem, "Redeem Cdkey", {}},
        {"personalReferral", R::MenuItem, "Referral", {}},
        {"personalPartner", R::MenuItem, "Partner", {}},
        {"personalLanguage", R::MenuItem, "Language", {}},
        {"personalLogOut", R::MenuItem, "Log Out", {}},
    };
    for (const Named &want : controls) {
        QQuickItem *item = m_app.item(want.objectName);
        QVERIFY2(item, qPrintable(want.objectName));
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(item);
        QVERIFY2(control, qPrintable(want.objectName));
        QCOMPARE(control->role(), want.role);
        const QString name = want.key ? TranslationMgr::instance().text(want.key) : want.fixedName;
        QVERIFY(!name.isEmpty());
        QCOMPARE(control->text(QAccessible::Name), name);
    }
    // In Traditional Chinese the names are the Chinese texts.
    if (language == QLatin1String("zh")) {
        QCOMPARE(QAccessible::queryAccessibleInterface(m_app.item(QStringLiteral("navItem_2")))
                     ->text(QAccessible::Name),
                 QStringLiteral("設定"));
        QCOMPARE(QAccessible::queryAccessibleInterface(m_app.item(QStringLiteral("themeToggle")))
                     ->text(QAccessible::Name),
                 QStringLiteral("切換主題"));
    }
    // The selected page's item is checked; the balance is the panel's
    // description.
    QVERIFY(QAccessible::queryAccessibleInterface(m_app.item(QStringLiteral("navItem_1")))->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(m_app.item(QStringLiteral("navItem_2")))->state().checked);
    QCOMPARE(QAccessible::queryAccessibleInterface(m_app.item(QStringLiteral("balancePanel")))
                 ->text(QAccessible::Description),
             QStringLiteral("0 IPS"));
    c->chooseLanguage(0);
}

void TstViewKit::kitControlsOnTheirOwn()
{
    QQmlComponent component(m_app.engine());
    component.setData("import QtQuick\nimport QevS5Proxy\n"
                      "Column {\n"
                      "  property int toggles: 0\n"
                      "  property int sorts: 0\n"
                      "  property string lastEdit: ''\n"
                      "  KitCheckBox { objectName: 'probeCheck'; text: qsTr('Show Offline IP'); onToggled: parent.toggles++ }\n"
                      "  KitTextField { objectName: 'probeField'; label: 'Port'; inputRule: InputRules.digitsOnly;\n"
                      "                 onEdited: text => parent.lastEdit = text }\n"
                      "  KitHeaderCell { objectName: 'probeHeader'; text: 'IP'; ascending: true;\n"
                      "                  onClicked: parent.sorts++ }\n"
                      "}",
                      QUrl(QStringLiteral("qrc:/probe/Kit.qml")));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    auto *column = qobject_cast<QQuickItem *>(probe.get());
    column->setParentItem(m_app.window()->contentItem());
    column->setZ(2000);

    // The check box: Space and Return toggle it.
    QQuickItem *check = m_app.item(QStringLiteral("probeCheck"));
    check->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    QVERIFY(check->property("checked").toBool());
    key(Qt::Key_Return);
    QVERIFY(!check->property("checked").toBool());
    QCOMPARE(probe->property("toggles").toInt(), 2);
    QAccessibleInterface *checkA11y = QAccessible::queryAccessibleInterface(check);
    QCOMPARE(checkA11y->role(), QAccessible::CheckBox);
    QCOMPARE(checkA11y->text(QAccessible::Name), QStringLiteral("Show Offline IP"));

    // The field: Tab reaches it; the rule runs on what a person types, and
    // the edit hands on the ruled text; a text the program writes is not
    // an edit.
    key(Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("probeField"));
    for (const char typed : {'4', 'a', '0', 'b', '0'})
        QTest::keyClick(m_app.window(), typed);
    QQuickItem *field = m_app.item(QStringLiteral("probeField"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("400"));
    QCOMPARE(probe->property("lastEdit").toString(), QStringLiteral("400"));
    field->setProperty("text", QStringLiteral("x9"));
    QCOMPARE(probe->property("lastEdit").toString(), QStringLiteral("400"));
    QVERIFY(m_app.item(QStringLiteral("probeField_focusRing"))->isVisible());
    QAccessibleInterface *fieldA11y = QAccessible::queryAccessibleInterface(field);
    QCOMPARE(fieldA11y->role(), QAccessible::EditableText);
    QCOMPARE(fieldA11y->text(QAccessible::Name), QStringLiteral("Port"));

    // The header cell: Return asks for the next order, which it describes.
    key(Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("probeHeader"));
    key(Qt::Key_Return);
    QCOMPARE(probe->property("sorts").toInt(), 1);
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(m_app.item(QStringLiteral("probeHeader")));
    QCOMPARE(header->role(), QAccessible::Button);
    QCOMPARE(header->text(QAccessible::Description), QStringLiteral("Ascending"));
    QCOMPARE(m_app.item(QStringLiteral("probeHeader_up"))->property("name").toString(),
             QStringLiteral("images/up_blue.png"));
}

void TstViewKit::boundFieldFollowsItsHolderAfterARewrite_data()
{
    QTest::addColumn<QString>("rule");
    // Whether the owner writes each edit into the holder.
    QTest::addColumn<bool>("ownerWrites");
    QTest::addColumn<int>("cursorAt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("cursorAfter");
    QTest::newRow("letter after digits, owner writes") << "digitsOnly" << true << 2 << "a" << "12" << 2;
    QTest::newRow("digit and letter inside, owner keeps the holder")
        << "digitsOnly" << false << 1 << "7x" << "172" << 2;
    QTest::newRow("ideograph inside, owner writes") << "refuseCjk" << true << 1 << "\u4e2d" << "12" << 1;
}

void TstViewKit::boundFieldFollowsItsHolderAfterARewrite()
{
    QFETCH(QString, rule);
    QFETCH(bool, ownerWrites);
    QFETCH(int, cursorAt);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, cursorAfter);

    QQmlComponent component(m_app.engine());
    component.setData(QStringLiteral("import QtQuick\nimport QevS5Proxy\n"
                                     "Item {\n"
                                     "  property string holder: '12'\n"
                                     "  property bool ownerWrites: true\n"
                                     "  property string lastEdit: ''\n"
                                     "  width: 240; height: 40\n"
                                     "  KitTextField { objectName: 'boundField'; width: 200; label: 'Bound';\n"
                                     "    text: parent.holder; inputRule: InputRules.%1;\n"
                                     "    onEdited: text => { parent.lastEdit = text;\n"
                                     "                        if (parent.ownerWrites) parent.holder = text } }\n"
                                     "}")
                          .arg(rule)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/probe/Bound.qml")));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    probe->setProperty("ownerWrites", ownerWrites);
    auto *root = qobject_cast<QQuickItem *>(probe.get());
    root->setParentItem(m_app.window()->contentItem());
    root->setZ(2000);
    QQuickItem *field = m_app.item(QStringLiteral("boundField"));
    field->forceActiveFocus(Qt::TabFocusReason);
    field->setProperty("cursorPosition", cursorAt);

    m_app.typeText(typed);
    QCOMPARE(field->property("text").toString(), shown);
    QCOMPARE(field->property("cursorPosition").toInt(), cursorAfter);
    QCOMPARE(probe->property("lastEdit").toString(), shown);
    QCOMPARE(probe->property("holder").toString(), ownerWrites ? shown : QStringLiteral("12"));

    // The program changes the holder: the field still follows it, also
    // after a second rewrite.
    probe->setProperty("holder", QStringLiteral("345"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("345"));
    field->setProperty("cursorPosition", 3);
    m_app.typeText(rule == u"digitsOnly" ? QStringLiteral("b") : QStringLiteral("\u6587"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("345"));
    probe->setProperty("holder", QStringLiteral("6"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("6"));
}

void TstViewKit::closedDialogGivesTheFocusBack_data()
{
    // Whether what the dialog did hid the control that opened it (as a
    // sign-in hides the top bar's "Log In").
    QTest::addColumn<bool>("openerHidden");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("opener still shown") << false << "logInButton";
    QTest::newRow("opener hidden meanwhile: the first page tab") << true << "navItem_1";
}

void TstViewKit::closedDialogGivesTheFocusBack()
{
    QFETCH(bool, openerHidden);
    QFETCH(QString, focusAfter);
    m_app.item(QStringLiteral("logInButton"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    QCOMPARE(DialogStack::instance().topName(), QStringLiteral("LoginPage"));
    QTRY_COMPARE(focused(), QStringLiteral("loginEmail"));
    if (openerHidden) {
        m_app.showSignedIn(QStringLiteral("demo"), QStringLiteral("demo@qev.example"));
        QTRY_VERIFY(!m_app.shows(QStringLiteral("logInButton")));
    }
    key(Qt::Key_Escape);
    QVERIFY(DialogStack::instance().topName().isEmpty());
    QTRY_COMPARE(focused(), focusAfter);
    QVERIFY(focusShows());
    // The keyboard goes on from there: the ring shows where it is, and Tab
    // moves on to another control a person sees.
    QVERIFY(m_app.window()->activeFocusItem()->property("visualFocus").toBool());
    key(Qt::Key_Tab);
    QVERIFY(focused() != focusAfter);
    QVERIFY(focusShows());
}

void TstViewKit::keysReachTheFocusUnderTheOverlay_data()
{
    // What shows (a toast of a kind, or the loading indicator), where the
    // focus is (the gift-code dialog, the dialog opened while the overlay
    // already showed, or the page's theme toggle), the key, and whether it
    // does its work.
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<bool>("acts");
    QTest::newRow("Escape under a success toast closes the dialog") << "success" << "dialog" << int(Qt::Key_Escape) << true;
    QTest::newRow("Escape under an error toast closes the dialog") << "error" << "dialog" << int(Qt::Key_Escape) << true;
    QTest::newRow("Escape under the indicator closes the dialog") << "loading" << "dialog" << int(Qt::Key_Escape) << true;
    QTest::newRow("Escape in a dialog opened over a toast") << "info" << "dialog over" << int(Qt::Key_Escape) << true;
    QTest::newRow("Tab under a toast moves on in the dialog") << "success" << "dialog" << int(Qt::Key_Tab) << true;
    QTest::newRow("Tab under a toast moves on on the page") << "error" << "page" << int(Qt::Key_Tab) << true;
    QTest::newRow("Tab under the indicator moves on") << "loading" << "page" << int(Qt::Key_Tab) << true;
    QTest::newRow("Space under a toast acts") << "info" << "page" << int(Qt::Key_Space) << true;
    QTest::newRow("Return under a toast acts") << "success" << "page" << int(Qt::Key_Return) << true;
    QTest::newRow("Space under the indicator is held back") << "loading" << "page" << int(Qt::Key_Space) << false;
    QTest::newRow("Return under the indicator is held back") << "loading" << "page" << int(Qt::Key_Return) << false;
}

void TstViewKit::keysReachTheFocusUnderTheOverlay()
{
    QFETCH(QString, overlay);
    QFETCH(QString, place);
    QFETCH(int, pressed);
    QFETCH(bool, acts);
    const auto k = Qt::Key(pressed);
    FeedbackOverlay &feedback = FeedbackOverlay::instance();
    const auto show = [&] {
        if (overlay == u"success")
            feedback.showSuccess(QStringLiteral("Extract Ip Success"));
        else if (overlay == u"error")
            feedback.showError(QStringLiteral("Connection timed out!"));
        else if (overlay == u"info")
            feedback.showInfo(QStringLiteral("Wait"));
        else
            feedback.showLoading();
        QTRY_VERIFY(m_app.shows(QStringLiteral("feedbackLayer")));
    };
    const auto openDialog = [&] {
        c->showCdkViewAlert();
        QTRY_COMPARE(focused(), QStringLiteral("cdkCode"));
    };

    if (place == u"dialog") {
        openDialog();
        show();
    } else if (place == u"dialog over") {
        show();
        openDialog();
    } else {
        m_app.item(QStringLiteral("themeToggle"))->forceActiveFocus(Qt::TabFocusReason);
        show();
    }
    // The overlay leaves the focus where it is.
    const QString before = focused();
    QTest::qWait(50);
    QCOMPARE(focused(), before);
    QVERIFY(before == u"themeToggle" || focusIn(QStringLiteral("cdkView")));
    const bool darkBefore = c->isDark();

    key(k);
    QVERIFY(feedback.shown());
    if (k == Qt::Key_Escape) {
        QVERIFY(DialogStack::instance().topName().isEmpty());
    } else if (k == Qt::Key_Tab) {
        QVERIFY(focused() != before);
        QVERIFY(focusShows());
        if (place != u"page")
            QVERIFY(focusIn(QStringLiteral("cdkView")));
    } else {
        QCOMPARE(c->isDark() != darkBefore, acts);
    }

    // A key held back under the indicator acts once the indicator has gone.
    feedback.dismiss();
    QTRY_VERIFY(!m_app.shows(QStringLiteral("feedbackLayer")));
    if (!acts) {
        QCOMPARE(focused(), before);
        key(k);
        QVERIFY(c->isDark() != darkBefore);
    }
}

void TstViewKit::aSpaceHeldAcrossTheIndicatorLeavesNoControlPressed_data()
{
    // Whether Space goes down on the theme toggle under the indicator and
    // comes up after it has gone, or goes down before the indicator comes
    // and up under it.
    QTest::addColumn<bool>("downUnderIt");
    QTest::newRow("down under the indicator, up after it went") << true;
    QTest::newRow("down before the indicator, up under it") << false;
}

void TstViewKit::aSpaceHeldAcrossTheIndicatorLeavesNoControlPressed()
{
    QFETCH(bool, downUnderIt);
    QQuickWindow *window = m_app.window();
    QQuickItem *toggle = m_app.item(QStringLiteral("themeToggle"));
    toggle->forceActiveFocus(Qt::TabFocusReason);
    const auto send = [window](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
        QCoreApplication::sendEvent(window, &event);
    };
    // A key held down repeats as pairs of a release and a press.
    const auto held = [&] {
        for (int i = 0; i < 3; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
    };
    const auto pressed = [toggle] { return toggle->property("pressed").toBool(); };
    FeedbackOverlay &feedback = FeedbackOverlay::instance();
    const bool darkBefore = c->isDark();

    if (downUnderIt) {
        feedback.showLoading();
        send(QEvent::KeyPress, false);
        held();
        feedback.hideLoading();
        QTRY_VERIFY(!m_app.shows(QStringLiteral("feedbackLayer")));
        held();
        send(QEvent::KeyRelease, false);
        QVERIFY(!pressed());
        // Nothing acts on a press made under the indicator.
        QCOMPARE(c->isDark(), darkBefore);
    } else {
        send(QEvent::KeyPress, false);
        QVERIFY(pressed());
        feedback.showLoading();
        held();
        send(QEvent::KeyRelease, false);
        QVERIFY(!pressed());
        feedback.hideLoading();
    }
    // The key works as ever afterwards.
    QCOMPARE(focused(), QStringLiteral("themeToggle"));
    const bool darkNow = c->isDark();
    key(Qt::Key_Space);
    QCOMPARE(c->isDark(), !darkNow);
    QVERIFY(!pressed());
}

void TstViewKit::viewsReachTheHelpersAndCannotWriteState()
{
    QQmlComponent component(m_app.engine());
    component.setData("import QtQuick\nimport QevS5Proxy\n"
                      "QtObject {\n"
                      "  property string masked: ViewHelpers.maskedIp('203.0.113.7')\n"
                      "  property string flag: ViewHelpers.countryFlag('us')\n"
                      "  property string broken: ViewHelpers.breakWord('ab')\n"
                      "  property bool stored: ViewHelpers.storedIsLogin()\n"
                      "  property int days: ViewHelpers.daysRemaining(Date.now() / 1000 + 36 * 3600)\n"
                      "  property bool expired: ViewHelpers.isExpired(Date.now() / 1000 - 60)\n"
                      "  property string refused: ''\n"
                      "  function write() {\n"
                      "    try { HomePageController.isLogin = true } catch (e) { refused = e.message }\n"
                      "  }\n"
                      "  function copy() { ViewHelpers.copyWithToast('40000') }\n"
                      "}",
                      QUrl(QStringLiteral("qrc:/probe/Helpers.qml")));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QCOMPARE(probe->property("masked").toString(), QStringLiteral("203.0.***.***"));
    QCOMPARE(probe->property("flag").toString(), QStringLiteral("\U0001F1FA\U0001F1F8"));
    QCOMPARE(probe->property("broken").toString(), QStringLiteral("a\u200Bb\u200B"));
    QCOMPARE(probe->property("stored").toBool(), false);
    QCOMPARE(probe->property("days").toInt(), 1);
    QVERIFY(probe->property("expired").toBool());

    // A holder no view may write is refused, and stays as it was.
    QVERIFY(QMetaObject::invokeMethod(probe.get(), "write"));
    QVERIFY2(probe->property("refused").toString().contains(QLatin1String("read-only")),
             qPrintable(probe->property("refused").toString()));
    QVERIFY(!c->isLogin());

    QSignalSpy toasts(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed);
    QVERIFY(QMetaObject::invokeMethod(probe.get(), "copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("40000"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().at(1).toString(), QStringLiteral("Copy success!"));
    FeedbackOverlay::instance().dismiss();
}

void TstViewKit::cutTextsShowTheirWholeTextAsToolTip()
{
    const QString email = QStringLiteral("a.very.long.mailbox.name.for.testing@subdomain.qev-proxy.example");
    m_app.showSignedIn(QStringLiteral("alice"), email);
    c->showPersonalCenterView();
    QTRY_VERIFY(m_app.item(QStringLiteral("personalEmail")));
    QVERIFY(m_app.item(QStringLiteral("personalEmail"))->property("truncated").toBool());
    const auto shownTip = [this] { return m_app.shownToolTip(); };
    QVERIFY(shownTip().isEmpty());
    QVERIFY(m_app.hover(QStringLiteral("personalEmail")));
    QTRY_COMPARE(shownTip(), email);
    m_app.moveTo(WindowFixture::emptyGround());
    QTRY_VERIFY(shownTip().isEmpty());
    // A name that fits has none.
    QVERIFY(m_app.hover(QStringLiteral("personalName")));
    QTest::qWait(700);
    QVERIFY(shownTip().isEmpty());
}

void TstViewKit::popupsOpenAtTheirOpenersAfterAResize()
{
    QQuickWindow *window = m_app.window();
    m_app.showSignedIn(QStringLiteral("alice@qev.example"), QStringLiteral("alice@qev.example"));
    c->setIpBalance(1500);
    c->setTrafficBalance(20480);
    c->setShownBalance(1500);
    window->resize(1600, 1000);
    QTRY_COMPARE(window->size(), QSize(1600, 1000));

    // The balance-kind menu below its panel.
    c->showChangIpView();
    QTest::qWait(50);
    const QRectF panel = sceneRect(QStringLiteral("balancePanel"));
    QCOMPARE(sceneRect(QStringLiteral("balanceKindMenu")).topLeft(),
             QPointF(std::round(panel.x()), std::round(panel.bottom() + 8)));
    QVERIFY(!qev::test::saveWindowImage(window, QStringLiteral("window-maximised.png")).isEmpty());

    // The personal centre under the user button, which moved right with the
    // window; the language menu beside its row.
    c->showPersonalCenterView();
    c->setShowLanguageMenu(true);
    QTest::qWait(50);
    const QRectF user = sceneRect(QStringLiteral("userButton"));
    const QRectF centre = sceneRect(QStringLiteral("personalCenter"));
    QVERIFY(user.right() > 1450);
    QCOMPARE(centre.right(), user.right() - 22);
    QCOMPARE(centre.top(), user.bottom() - 1);
    const QRectF row = sceneRect(QStringLiteral("personalLanguage"));
    QCOMPARE(sceneRect(QStringLiteral("languageMenu")).topLeft(), QPointF(row.right() + 21, row.top() - 39));

    // Resized while open: the menu moves with its opener.
    c->showChangIpView();
    window->resize(1300, 800);
    QTRY_COMPARE(window->size(), QSize(1300, 800));
    QTRY_COMPARE(sceneRect(QStringLiteral("balanceKindMenu")).x(), std::round(sceneRect(QStringLiteral("balancePanel")).x()));
    c->showPersonalCenterView();
    QTRY_COMPARE(sceneRect(QStringLiteral("personalCenter")).right(), sceneRect(QStringLiteral("userButton")).right() - 22);
    window->resize(1200, 720);
    QTRY_COMPARE(window->size(), QSize(1200, 720));
}

void TstViewKit::focusRingImage()
{
    QCOMPARE(m_app.window()->size(), QSize(1200, 720));
    m_app.showSignedIn(QStringLiteral("alice@qev.example"), QStringLiteral("alice@qev.example"));
    c->setAppVersion(QStringLiteral("1.0.0"));
    QTRY_COMPARE(m_app.item(QStringLiteral("priceImage"))->property("status").toInt(), 1);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("navItem_4"));
    QQuickItem *ring = m_app.item(QStringLiteral("navItem_4_focusRing"));
    QVERIFY(ring->isVisible());
    // The ring lies just outside the item, inside the column.
    QVERIFY(sceneRect(QStringLiteral("navItem_4_focusRing")).contains(sceneRect(QStringLiteral("navItem_4"))));
    QVERIFY(sceneRect(QStringLiteral("leftColumn")).contains(sceneRect(QStringLiteral("navItem_4_focusRing"))));
    m_app.moveTo(QPoint(1199, 719));
    QTest::qWait(150);
    QVERIFY(!qev::test::saveWindowImage(m_app.window(), QStringLiteral("focus-ring-light.png")).isEmpty());
}

void TstViewKit::modalLayersKeepTheKeyboard_data()
{
    // How the layer opens: the opener's Space, or the layer's holder set
    // while the opener has the focus (the layers that the program opens).
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("layer");
    QTest::newRow("port-forward list") << "portForwardListButton" << "" << "portForwardListLayer";
    QTest::newRow("invalid list") << "invalidButton" << "" << "invalidListView";
    QTest::newRow("messages") << "messagesButton" << "" << "homeMessageView";
    QTest::newRow("remark editor") << "navItem_4" << "showNote" << "homeNoteview";
    QTest::newRow("batch confirmation") << "navItem_4" << "showBatchForwardTip" << "homeGrouptipview";
    QTest::newRow("port-check tip") << "navItem_4" << "showTip" << "portCheckTip";
    QTest::newRow("port-check result") << "navItem_4" << "showPortCheckSuccess" << "portCheckResult";
    QTest::newRow("update notice") << "navItem_4" << "showUpdate" << "homeUpdateView";
    QTest::newRow("advert") << "navItem_4" << "showActivePopup" << "activePopup";
    QTest::newRow("login dialog") << "logInButton" << "" << "dialog_LoginPage";
}

void TstViewKit::modalLayersKeepTheKeyboard()
{
    QFETCH(QString, opener);
    QFETCH(QString, holder);
    QFETCH(QString, layer);
    const auto signedOutAgain = qScopeGuard([] {
        config::saveIsLogin(false);
        config::saveLoginModel(std::nullopt);
    });
    if (opener != QLatin1String("logInButton")) {
        config::saveLoginModel(m_app.service().accountLogin());
        config::saveIsLogin(true);
        m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    }
    UpdateModel update;
    update.force_update = QStringLiteral("false");
    c->setUpdateModel(update);

    // Opened from the keyboard: its first control takes the focus, with
    // the ring.
    QTRY_VERIFY(m_app.item(opener));
    m_app.item(opener)->forceActiveFocus(Qt::TabFocusReason);
    if (holder.isEmpty())
        key(Qt::Key_Space);
    else
        QVERIFY(c->setProperty(holder.toLatin1(), true));
    QTRY_VERIFY2(focusIn(layer), qPrintable(focused()));
    QVERIFY2(fromKeyboard(), qPrintable(focused()));

    // Tab and Shift+Tab go round inside it.
    const QString first = focused();
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        QStringList reached;
        for (int i = 0; i < 40 && (reached.isEmpty() || focused() != first); ++i) {
            key(Qt::Key_Tab, modifiers);
            QVERIFY2(focusIn(layer), qPrintable(reached.join(u' ') + QLatin1String(" then ") + focused()));
            reached << focused();
        }
        QCOMPARE(focused(), first);
    }

    // The page under it takes no key, even where a control there has the
    // focus: Space on the Settings tab does not switch the page, and Tab
    // goes back into the layer.
    m_app.item(QStringLiteral("navItem_2"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    QVERIFY(c->leftNavigationViewModel()->rotatingSelected());
    key(Qt::Key_Tab);
    QVERIFY2(focusIn(layer), qPrintable(focused()));

    // Escape closes it; the focus is back on its opener, with the ring.
    key(Qt::Key_Escape);
    QTRY_VERIFY(!m_app.item(layer));
    QTRY_COMPARE(focused(), opener);
    QVERIFY(fromKeyboard());
}

void TstViewKit::tabPassesOverWhatTheNoticeBannerHides()
{
    m_app.showSignedIn(QStringLiteral("alice"), QStringLiteral("alice@qev.example"));
    c->setNoticeTitle(QStringLiteral("New locations"));
    c->setNoticeSubtitle(QStringLiteral("Exits in Tokyo and Osaka are online."));
    c->setShowNoticeBanner(true);
    QTRY_VERIFY(m_app.item(QStringLiteral("noticeKnown")));
    const QRectF banner = sceneRect(QStringLiteral("noticeBanner"));
    // Tab goes round the window both ways: it reaches the banner's own
    // controls and none that lies under it.
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        clearFocus();
        const QStringList cycle = tabCycle(modifiers);
        QVERIFY2(cycle.contains(QStringLiteral("noticeKnown")), qPrintable(cycle.join(u' ')));
        QVERIFY(cycle.contains(QStringLiteral("noticeViewDetails")));
        QStringList hidden;
        for (const QString &name : cycle) {
            QQuickItem *item = m_app.item(name);
            QQuickItem *bannerItem = m_app.item(QStringLiteral("noticeBanner"));
            if (item && !bannerItem->isAncestorOf(item)
                && banner.contains(item->mapToScene(QPointF(item->width() / 2, item->height() / 2))))
                hidden << name;
        }
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' ')));
    }
    // What lies under it is out of Tab's reach, not gone: closed, the
    // banner leaves it to Tab again.
    QVERIFY(banner.contains(sceneRect(QStringLiteral("messagesButton")).center()));
    c->setShowNoticeBanner(false);
    clearFocus();
    QVERIFY(tabCycle().contains(QStringLiteral("messagesButton")));
}

QEV_TEST_MAIN(TstViewKit)
#include "tst_view_kit.moc"
