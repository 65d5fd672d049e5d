// The account dialogs as a user meets them in the started window, against
// the fake service: the login dialog with a wrong and a right password and
// the browser login (finished on the fake's web page, or given up by
// closing the dialog), the registration with its captcha, the gift-code
// dialog and the feedback dialog; how each closes; Tab order and names; and
// the window images of all four in both themes.
#include "test_env.h"
#include "window_fixture.h"

#include "common/config.h"
#include "pages/home/controller/home_controller.h"
#include "plugin/s5_proxy_plugin.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"
#include "utils/socket_udp_utils.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QUrlQuery>

using qev::test::FakeReply;
using qev::test::FakeService;
using qev::test::UrlCatcher;
using qev::test::WindowFixture;

namespace {

// These are the names DialogStack knows the dialogs by. The item in the window that holds a dialog
// carries the same name behind "dialog_", for example "dialog_LoginPage", which is what dialogView
// looks up.
const QString kLogin = QStringLiteral("LoginPage");
const QString kRegister = QStringLiteral("RegisterPage");
const QString kCdk = QStringLiteral("HomeCdkView");
const QString kFeedback = QStringLiteral("HomeNewfeedbackView");

// The toasts shown while it lives.
class Toasts
{
public:
    // Recording starts with the construction, so a test builds its Toasts before the first click
    // that may raise one; toasts of earlier tests are not in the count.
    Toasts() : m_spy(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed) {}
    int count(FeedbackOverlay::Kind kind, const QString &text) const
    {
        // Each recorded signal is a list with the kind at 0 and the text at 1. Both must match;
        // the comparison then adds 1, otherwise 0, so the result tells a toast shown twice from
        // one shown once.
        int n = 0;
        for (const QList<QVariant> &shown : m_spy)
            n += shown.at(0).value<FeedbackOverlay::Kind>() == kind && shown.at(1) == text;
        return n;
    }

private:
    QSignalSpy m_spy;
};

QString accessibleName(QObject *item)
{
    // An item without an accessible interface, or no item at all, gives an empty string. The Tab
    // test relies on this to see that the focus is nowhere useful.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

// One window, one controller and one fake service serve all the tests, which QTest runs in the
// order of the slots below. What a test changes in them therefore reaches the next one, unless
// init or the test itself puts it back. The tests act through clicks and keys or through the
// controller's show calls, then check three sides: the items in the window, the controller's state
// and the requests the fake received. QVERIFY and its relatives return from the function they
// stand in, so a failure within a helper ends the helper and not the test that called it.
class TstAccountDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void loginWithWrongThenRightPassword();
    void passwordFieldAndEye();
    void browserLoginFinishedOnTheWebPage();
    void browserLoginOutlivesTheDialog();
    void registrationWithWrongThenRightCaptcha();
    void brokenCaptchaShowsAnEmptyBox();
    void passwordFieldsShowTheBusOnlyDots_data();
    void passwordFieldsShowTheBusOnlyDots();
    void textFieldsTellTheLineAtAnOffset_data();
    void textFieldsTellTheLineAtAnOffset();
    void giftCodeAcceptedOnce();
    void returnMovesOnAndTheLastFieldSubmits_data();
    void returnMovesOnAndTheLastFieldSubmits();
    void feedbackSendsItsThreeFields();
    void eachDialogCloses_data();
    void eachDialogCloses();
    void tabReachesEveryControlByName_data();
    void tabReachesEveryControlByName();
    void windowImages();

private:
    bool isOpen(const QString &dialog) const { return DialogStack::instance().isOpen(dialog); }
    // The view of the open dialog, once it is built.
    QQuickItem *dialogView(const QString &dialog) const;
    // The item must exist when this is dereferenced, as textOf and typeInto do without a check, so
    // a test first waits for dialogView of the dialog that holds the field.
    QQuickItem *field(const QString &objectName) const { return m_app.item(objectName); }
    QString textOf(const QString &objectName) const { return field(objectName)->property("text").toString(); }
    // Clicks into a field and types as a person would: keys for plain
    // characters, the input method for the others.
    void typeInto(const QString &objectName, const QString &text);
    // A person waits for the loading indicator and a toast to go before
    // going on (the toast goes at once here).
    void waitForOverlay();
    // Signs in with the fake's account through the login dialog.
    void signIn();
    void signOut();
    // Opens a page the client handed to the browser, as the browser would.
    void openInBrowser(const QUrl &page);

    WindowFixture m_app;
    // Borrowed from m_app and set once in initTestCase.
    HomePageController *c = nullptr;
    // Holds the addresses the client asked the browser to open. The browser tests expect exactly
    // one and take the first, which is why init empties the list.
    UrlCatcher m_urls;
    QNetworkAccessManager m_browser;
};

void TstAccountDialogs::initTestCase()
{
    // When this fails QTest runs none of the test functions, so they can use c without a null
    // check.
    QVERIFY(m_app.start());
    c = m_app.controller();
}

void TstAccountDialogs::init()
{
    // Runs before each test and before each row of a test with data. The session ends first,
    // because signOut waits for the proxy core to stop; the requests are cleared after that, so
    // that none from the sign-out or the reset count in the test to come.
    if (c->isLogin())
        signOut();
    m_app.reset();
    m_app.service().clearReceived();
    m_urls.opened.clear();
}

void TstAccountDialogs::cleanupTestCase()
{
    SocketUDPUtils::instance().onSocketDone();
    // The wait blocks until the proxy has closed, so that the window and the fake are not
    // destroyed while the close is still under way.
    S5ProxyPlugin::instance().closeProxy().waitForFinished();
}

QQuickItem *TstAccountDialogs::dialogView(const QString &dialog) const
{
    // Null in two cases: the dialog has no item in the window, or the item is there but its
    // content is not loaded yet. Waiting for a non-null result therefore covers both the opening
    // and the loading.
    QQuickItem *loader = m_app.item(QStringLiteral("dialog_") + dialog);
    return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
}

void TstAccountDialogs::waitForOverlay()
{
    // The loading indicator comes first, since the work it stands for may end with a toast; in the
    // other order that toast would still be up on return. The dismissal is followed by a poll
    // because the toast may take a moment to go.
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    QTRY_VERIFY_WITH_TIMEOUT(!overlay.loading(), 5000);
    if (overlay.shown())
        overlay.dismiss();
    QTRY_VERIFY(!overlay.shown());
}

void TstAccountDialogs::typeInto(const QString &objectName, const QString &text)
{
    // The steps depend on each other: the overlay must be gone for the click to reach the field,
    // and the field must have the focus before any key is sent, since the window passes keys to
    // whatever item holds it.
    waitForOverlay();
    QVERIFY(m_app.click(objectName));
    QTRY_VERIFY(field(objectName)->hasActiveFocus());
    // Select all and delete, so the text replaces what the field held. A caller who wants to add
    // to a text has to send the keys itself.
    QTest::keyClick(m_app.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_app.window(), Qt::Key_Backspace);
    for (const QChar ch : text) {
        // ASCII goes as key clicks. Anything else, such as U+4E2D in the login test, is committed
        // the way an input method does it. The loop walks UTF-16 units, so each character passed
        // in has to fit in a single one.
        if (ch.unicode() < 0x80) {
            QTest::keyClick(m_app.window(), char(ch.unicode()));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(ch));
        // sendEvent delivers before it returns, so the committed character keeps its place between
        // the key clicks around it.
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
    }
}

void TstAccountDialogs::signIn()
{
    // Works from the signed-out state, which init provides, and takes the account from the fake,
    // so it follows whatever account the fake holds at the time.
    c->showLoginPage();
    QTRY_VERIFY(dialogView(kLogin));
    typeInto(QStringLiteral("loginEmail"), m_app.service().username());
    typeInto(QStringLiteral("loginPassword"), m_app.service().password());
    QVERIFY(m_app.click(QStringLiteral("loginSubmit")));
    // The login, the closing of the dialog and the start of the core are waited for one by one.
    // Returning earlier would leave the loading indicator to swallow the caller's next click.
    QTRY_VERIFY(c->isLogin());
    QTRY_VERIFY(!isOpen(kLogin));
    // The session starts the proxy core, under the loading indicator: a
    // person waits for it before the next click.
    QTRY_VERIFY_WITH_TIMEOUT(S5ProxyPlugin::instance().isRunning(), 10000);
    waitForOverlay();
}

void TstAccountDialogs::signOut()
{
    c->logout();
    // The logout returns before the core has stopped, so its end is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(!S5ProxyPlugin::instance().isRunning(), 5000);
    // The release of the ports shows the loading indicator until it ends.
    waitForOverlay();
}

void TstAccountDialogs::openInBrowser(const QUrl &page)
{
    // The macro that waits for the reply also runs the event loop, without which the request would
    // not proceed. The status has to be 200, so an address the fake does not serve fails here and
    // not later as a login that never comes.
    QNetworkReply *reply = m_browser.get(QNetworkRequest(page));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
}

void TstAccountDialogs::loginWithWrongThenRightPassword()
{
    Toasts toasts;
    QVERIFY(m_app.click(QStringLiteral("logInButton")));
    QTRY_VERIFY(dialogView(kLogin));
    // The fields take the typing; CJK ideographs are dropped as typed.
    typeInto(QStringLiteral("loginEmail"), QStringLiteral("demo@中qev.example"));
    QCOMPARE(textOf(QStringLiteral("loginEmail")), QStringLiteral("demo@qev.example"));
    // The controller must hold the filtered text too, not just the field, since the login is sent
    // from its side.
    QCOMPARE(c->emailController(), QStringLiteral("demo@qev.example"));
    typeInto(QStringLiteral("loginPassword"), QStringLiteral("wrong-pass"));
    // Typing alone sends nothing. This also sets the base for the count below, where exactly one
    // request is expected.
    QVERIFY(m_app.service().received(QStringLiteral("/api/login")).isEmpty());

    // A double click sends one login; the service's refusal shows and the
    // dialog keeps both texts.
    QTest::mouseDClick(m_app.window(), Qt::LeftButton, {}, m_app.centreOf(QStringLiteral("loginSubmit")));
    // The toast is awaited before the requests are counted, so by then the first login has been
    // answered. One toast and one request together show that the second click of the pair did
    // nothing.
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Incorrect account or password")), 1);
    QCOMPARE(m_app.service().received(QStringLiteral("/api/login")).size(), 1);
    QVERIFY(isOpen(kLogin));
    QCOMPARE(textOf(QStringLiteral("loginPassword")), QStringLiteral("wrong-pass"));
    // The button is off while an answer is pending. Without this wait the next click could fall on
    // a disabled button and be lost.
    QTRY_VERIFY(m_app.item(QStringLiteral("loginSubmit"))->isEnabled());

    typeInto(QStringLiteral("loginPassword"), m_app.service().password());
    QVERIFY(m_app.click(QStringLiteral("loginSubmit")));
    QTRY_VERIFY(c->isLogin());
    QTRY_VERIFY(!isOpen(kLogin));
    // The list now holds the refused login and the accepted one, so the last entry is the one to
    // check.
    const auto sent = m_app.service().received(QStringLiteral("/api/login"));
    QCOMPARE(sent.constLast().field(QStringLiteral("username")), m_app.service().username());
    QCOMPARE(sent.constLast().field(QStringLiteral("password")), m_app.service().password());
    // The top bar shows the account and its balance.
    QTRY_VERIFY(m_app.item(QStringLiteral("userButton"))->isVisible());
    // Polled because the balance may arrive after the sign-in itself. 100 is the balance the fake
    // starts an account with in these tests.
    QTRY_COMPARE(c->shownBalance(), 100);
    // The focus left the dialog for the window's first page tab: the top
    // bar's "Log In" that opened the dialog went with the sign-in.
    QTRY_VERIFY(m_app.window()->activeFocusItem());
    QCOMPARE(m_app.window()->activeFocusItem()->objectName(), QStringLiteral("navItem_1"));
    QVERIFY(m_app.window()->activeFocusItem()->isVisible());
}

void TstAccountDialogs::passwordFieldAndEye()
{
    // After a login and a logout the dialog holds nothing of the account:
    // the password was never kept in its field.
    signIn();
    // Checked while still signed in: the password is dropped at the login, not at the logout. The
    // e-mail is checked further down, after the logout.
    QVERIFY(c->passwordController().isEmpty());
    signOut();
    c->showLoginPage();
    QTRY_VERIFY(dialogView(kLogin));
    QVERIFY(textOf(QStringLiteral("loginEmail")).isEmpty());
    QVERIFY(textOf(QStringLiteral("loginPassword")).isEmpty());

    // Dots until the eye is pressed; the choice holds at the next opening.
    typeInto(QStringLiteral("loginPassword"), QStringLiteral("secret"));
    // This pointer belongs to the view of the present opening. After the dialog is closed and
    // opened again below, the field is looked up anew.
    QQuickItem *password = field(QStringLiteral("loginPassword"));
    QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
    // The property "text" keeps the real characters in either mode; "displayText" is what is
    // drawn. "secret" has six characters, hence six bullets.
    QCOMPARE(password->property("displayText").toString(), QString(6, QChar(0x2022)));
    QVERIFY(m_app.click(QStringLiteral("loginPassword_eye")));
    QVERIFY(!c->loginPasswordHidden());
    QCOMPARE(password->property("displayText").toString(), QStringLiteral("secret"));
    QCOMPARE(accessibleName(m_app.item(QStringLiteral("loginPassword_eye"))), QStringLiteral("Hide password"));
    DialogStack::instance().closeAll();
    c->showLoginPage();
    QTRY_VERIFY(dialogView(kLogin));
    QCOMPARE(field(QStringLiteral("loginPassword"))->property("echoMode").toInt(), 0); // TextInput.Normal
    // Besides testing the way back, this leaves the password hidden. The choice outlives the
    // dialog, and the test of the accessible text expects dots when it opens the same field.
    QVERIFY(m_app.click(QStringLiteral("loginPassword_eye")));
    QVERIFY(c->loginPasswordHidden());
    // The focus flags follow the fields.
    QVERIFY(m_app.click(QStringLiteral("loginEmail")));
    QTRY_VERIFY(c->loginEmailFocused());
    QVERIFY(!c->loginPasswordFocused());
}

void TstAccountDialogs::passwordFieldsShowTheBusOnlyDots_data()
{
    // Both password fields have to pass the same checks. The last column is the accessible name,
    // which must stay the same whether the password is hidden or shown.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("login") << kLogin << "loginPassword" << "Enter password";
    QTest::newRow("registration") << kRegister << "registerPassword" << "Minimum 6 characters";
}

void TstAccountDialogs::passwordFieldsShowTheBusOnlyDots()
{
    QFETCH(QString, dialog);
    // This local hides the member function of the same name, so the calls below are written
    // this->field(field).
    QFETCH(QString, field);
    QFETCH(QString, name);
    if (dialog == kLogin)
        c->showLoginPage();
    else
        c->showRegisterPage();
    QTRY_VERIFY(dialogView(dialog));
    const QString secret = QStringLiteral("s3cret-pw");
    // One bullet for each of the nine characters of the secret: the dots do give away its length,
    // and characterCount below is expected to agree with them.
    const QString dots(secret.size(), QChar(0x2022));
    typeInto(field, secret);
    QCOMPARE(textOf(field), secret);

    // A password field by role, name and state, whose text reads as the dots
    // the screen shows, whichever way a reader asks for it.
    QAccessibleInterface *bus = QAccessible::queryAccessibleInterface(this->field(field));
    QVERIFY(bus);
    QCOMPARE(bus->role(), QAccessible::EditableText);
    QCOMPARE(bus->text(QAccessible::Name), name);
    QVERIFY(bus->state().passwordEdit);
    QVERIFY(bus->state().focused);
    // The text interface is a second way to the same content. It is asked for a range, for a range
    // up to -1, which stands for the end, and for a line, since dots in the value alone would not
    // keep the password from a reader that uses the other calls.
    QCOMPARE(bus->text(QAccessible::Value), dots);
    QAccessibleTextInterface *text = bus->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), int(secret.size()));
    QCOMPARE(text->text(0, text->characterCount()), dots);
    QCOMPARE(text->text(0, -1), dots);
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), dots);
    // The remaining text kinds may hold anything but the secret. The failing text is printed to
    // tell which of them leaked.
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                         QAccessible::Help, QAccessible::Accelerator})
        QVERIFY2(!bus->text(kind).contains(secret), qPrintable(bus->text(kind)));

    // It stands in the tree where it stands in the dialog, its eye control
    // under it; the bus can give it the focus.
    QAccessibleInterface *parent = bus->parent();
    QVERIFY(parent);
    // Parent and child must agree in both directions, or a reader walking the tree would lose its
    // place at this field.
    QCOMPARE(parent->child(parent->indexOfChild(bus)), bus);
    QStringList shownChildren;
    // Ends up as the last visible child. The comparison after the loop demands exactly one such
    // child, so it also guarantees that eye is not null when it is used afterwards.
    QAccessibleInterface *eye = nullptr;
    for (int i = 0; i < bus->childCount(); ++i) {
        QAccessibleInterface *child = bus->child(i);
        QCOMPARE(bus->indexOfChild(child), i);
        if (child->state().invisible)
            continue;
        shownChildren << child->text(QAccessible::Name);
        eye = child;
    }
    QCOMPARE(shownChildren, QStringList{QStringLiteral("Show password")});
    QCOMPARE(eye->parent(), bus);
    QVERIFY(bus->rect().contains(eye->rect()));
    // childAt takes screen coordinates, the same ones rect reports, so the centre of the eye's own
    // rectangle has to lead back to the eye.
    QCOMPARE(bus->childAt(eye->rect().center().x(), eye->rect().center().y()), eye);
    QVERIFY(m_app.click(dialog == kLogin ? QStringLiteral("loginEmail") : QStringLiteral("registerEmail")));
    // The click on the e-mail field takes the focus away first; otherwise the focus action below
    // would pass without having done anything.
    QTRY_VERIFY(!bus->state().focused);
    QVERIFY(bus->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    bus->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QTRY_VERIFY(this->field(field)->hasActiveFocus());

    // Shown by its eye, the field reads as the screen shows it; hidden
    // again, as dots.
    QVERIFY(m_app.click(field + QStringLiteral("_eye")));
    // The same interface is asked again, so the state and the value have to follow the eye while
    // the dialog stays open.
    QCOMPARE(bus->text(QAccessible::Value), secret);
    QVERIFY(!bus->state().passwordEdit);
    QCOMPARE(bus->text(QAccessible::Name), name);
    QVERIFY(m_app.click(field + QStringLiteral("_eye")));
    QCOMPARE(bus->text(QAccessible::Value), dots);
    QVERIFY(bus->state().passwordEdit);
}

void TstAccountDialogs::textFieldsTellTheLineAtAnOffset_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const QString area = QStringLiteral("feedbackDescription");
    // The offsets count from 0. "More exits" fills 0 to 9 with its line feed at 10, so the first
    // line is 0 to 11, the end not included. "in Lyon" fills 11 to 17 with its line feed at 18,
    // giving 11 to 19. "please" has no line feed and gives 19 to 25. A line feed belongs to the
    // line it ends: offset 10 is still in the first line, 11 is in the second.
    const QString three = QStringLiteral("More exits\nin Lyon\nplease");
    QTest::newRow("first line") << area << three << 0 << "More exits\n" << 0 << 11;
    QTest::newRow("a line break") << area << three << 10 << "More exits\n" << 0 << 11;
    QTest::newRow("just after a line break") << area << three << 11 << "in Lyon\n" << 11 << 19;
    QTest::newRow("middle line") << area << three << 14 << "in Lyon\n" << 11 << 19;
    QTest::newRow("last line") << area << three << 21 << "please" << 19 << 25;
    QTest::newRow("the end of the text") << area << three << 25 << "please" << 19 << 25;
    QTest::newRow("the end, asked as -1") << area << three << -1 << "please" << 19 << 25;
    // The end of a text that ends in a line feed is on the empty line after it.
    const QString closed = QStringLiteral("More exits\nplease\n");
    // The text is 11 + 7 = 18 characters long, so 18 lies behind the last line feed, where a new
    // line has begun that is still empty: it starts and ends at 18. Offset 11 is the first
    // character of "please" and gives that whole line.
    QTest::newRow("a text ending in a line feed, at its end") << area << closed << 18 << "" << 18 << 18;
    QTest::newRow("a text ending in a line feed, its last line") << area << closed << 11 << "please\n" << 11 << 18;
    // With no text there is no line to point at, so start and end are -1 and not 0.
    QTest::newRow("an empty text") << area << QString() << 0 << "" << -1 << -1;
    QTest::newRow("a one-line field, at its end") << QStringLiteral("feedbackEmail") << "ann@qev.example" << 15
                                                  << "ann@qev.example" << 0 << 15;
}

void TstAccountDialogs::textFieldsTellTheLineAtAnOffset()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QString, line);
    QFETCH(int, start);
    QFETCH(int, end);
    c->showNewFeedbackviewAlert();
    QTRY_VERIFY(dialogView(kFeedback));
    // The dialog has taken the focus (and is done opening).
    QTRY_VERIFY(m_app.window()->activeFocusItem()
                && dialogView(kFeedback)->isAncestorOf(m_app.window()->activeFocusItem()));
    // The text goes in through the form and not by keys, so line feeds and the empty text need no
    // special typing. The wait that follows makes sure the field has taken it before a reader is
    // asked.
    FeedbackViewModel *form = c->feedbackViewModel();
    if (field == QLatin1String("feedbackEmail"))
        form->setFeedbackEmailController(text);
    else
        form->setDescriptionController(text);
    QTRY_COMPARE(textOf(field), text);

    // What a screen reader is told of the line at the offset: a text area
    // is read through the text under its box.
    QAccessibleTextInterface *reader = nullptr;
    QList<QQuickItem *> items{this->field(field)};
    // A breadth-first search that starts at the named item. Children are appended while the loop
    // runs, so the size is read again each round, and the list is walked by index because
    // appending may move its storage. The first editable text found ends the search; for a
    // one-line field that can be the item itself.
    for (qsizetype i = 0; i < items.size() && !reader; ++i) {
        QAccessibleInterface *bus = QAccessible::queryAccessibleInterface(items.at(i));
        reader = bus && bus->role() == QAccessible::EditableText ? bus->textInterface() : nullptr;
        items += items.at(i)->childItems();
    }
    QVERIFY(reader);
    int at = 0;
    int to = 0;
    // The offset is passed as it stands, -1 included, and the two numbers are compared as a pair
    // so that a failure concerns the line's range as a whole.
    QCOMPARE(reader->textAtOffset(offset, QAccessible::LineBoundary, &at, &to), line);
    QCOMPARE(std::pair(at, to), std::pair(start, end));
    // The form keeps its description between openings, so it is emptied here for the next row and
    // the tests after it.
    form->setFeedbackEmailController(QString());
    form->setDescriptionController(QString());
}

void TstAccountDialogs::browserLoginFinishedOnTheWebPage()
{
    c->showLoginPage();
    QTRY_VERIFY(dialogView(kLogin));
    QVERIFY(m_app.click(QStringLiteral("loginBrowser")));
    QTRY_COMPARE(m_urls.opened.size(), 1);
    const QUrl page = m_urls.opened.constFirst();
    QCOMPARE(page.path(), QStringLiteral("/web/googlelogin"));
    // One status request shows that the client has begun to ask. It is not signed in at this
    // point, so the login below can only come from the visit to the page.
    QTRY_VERIFY(!m_app.service().received(QStringLiteral("/api/google_login_status")).isEmpty());
    QVERIFY(!c->isLogin());

    // The user signs in on the service's page in the browser.
    openInBrowser(page);
    // Nothing in the window is touched from here on: the next status request finds the login done,
    // signs in, closes the dialog and ends the polling.
    QTRY_VERIFY_WITH_TIMEOUT(c->isLogin(), 5000);
    QTRY_VERIFY(!isOpen(kLogin));
    QVERIFY(!c->account().browserLoginPolling());
    QCOMPARE(c->emailController(), m_app.service().username());
    QVERIFY(c->passwordController().isEmpty());
}

void TstAccountDialogs::browserLoginOutlivesTheDialog()
{
    c->showLoginPage();
    QTRY_VERIFY(dialogView(kLogin));
    QVERIFY(m_app.click(QStringLiteral("loginBrowser")));
    QTRY_COMPARE(m_urls.opened.size(), 1);
    QTRY_VERIFY(!m_app.service().received(QStringLiteral("/api/google_login_status")).isEmpty());
    QVERIFY(m_app.click(QStringLiteral("loginPage_close")));
    QTRY_VERIFY(!isOpen(kLogin));
    // The poll goes on while the dialog is closed.
    QVERIFY(c->account().browserLoginPolling());
    // Counted after the dialog has closed. Only a request beyond this number proves that the
    // polling goes on, as the earlier ones could date from before the close.
    const auto asked = m_app.service().received(QStringLiteral("/api/google_login_status")).size();
    QTRY_VERIFY(m_app.service().received(QStringLiteral("/api/google_login_status")).size() > asked);
    QVERIFY(!c->isLogin());

    // Finished in the browser a few seconds later: signed in, with no
    // dialog left to close, and the poll over.
    openInBrowser(m_urls.opened.constFirst());
    QTRY_VERIFY_WITH_TIMEOUT(c->isLogin(), 5000);
    QVERIFY(!c->account().browserLoginPolling());
    QVERIFY(!isOpen(kLogin));
    QCOMPARE(c->emailController(), m_app.service().username());
    // The login's own work ends before the next test (its last step is the
    // start of the proxy core).
    QTRY_VERIFY_WITH_TIMEOUT(c->core().started(), 15000);
    waitForOverlay();
}

void TstAccountDialogs::registrationWithWrongThenRightCaptcha()
{
    Toasts toasts;
    LoginViewModel *form = c->loginViewModel();
    // Left from an earlier opening: gone at the next one.
    form->setRegisterEmailController(QStringLiteral("old@qev.example"));
    form->setCaptchaController(QStringLiteral("9999"));
    QVERIFY(m_app.click(QStringLiteral("registerButton")));
    QTRY_VERIFY(dialogView(kRegister));
    QVERIFY(textOf(QStringLiteral("registerEmail")).isEmpty());
    QVERIFY(textOf(QStringLiteral("registerCode")).isEmpty());
    QTRY_COMPARE(m_app.item(QStringLiteral("registerCaptcha"))->property("status").toInt(), 1); // Image.Ready
    // The id the form holds must be that of the latest captcha the fake made, since the code is
    // checked against an id. It is kept to tell the next captcha from this one.
    const QString firstCaptcha = form->captchaId();
    QCOMPARE(firstCaptcha, m_app.service().lastCaptchaId());

    typeInto(QStringLiteral("registerEmail"), QStringLiteral("new@qev.example"));
    typeInto(QStringLiteral("registerPassword"), QStringLiteral("new-pass"));
    typeInto(QStringLiteral("registerCode"), QStringLiteral("0000"));
    QVERIFY(m_app.click(QStringLiteral("registerSubmit")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("Verification code error")), 1);
    // A new captcha, an empty code field; the dialog stays with the rest.
    QTRY_VERIFY(form->captchaId() != firstCaptcha);
    QTRY_VERIFY(textOf(QStringLiteral("registerCode")).isEmpty());
    QCOMPARE(textOf(QStringLiteral("registerEmail")), QStringLiteral("new@qev.example"));
    QVERIFY(isOpen(kRegister));
    QVERIFY(!c->isLogin());

    // Each captcha has its own code, so the fake is asked for the one that belongs to the id the
    // form holds now, not to the first.
    typeInto(QStringLiteral("registerCode"), m_app.service().captchaCode(form->captchaId()));
    QTest::mouseDClick(m_app.window(), Qt::LeftButton, {}, m_app.centreOf(QStringLiteral("registerSubmit")));
    QTRY_VERIFY(c->isLogin());
    QTRY_VERIFY(!isOpen(kRegister));
    // One request for the wrong code and one for the double click.
    QCOMPARE(m_app.service().received(QStringLiteral("/api/register")).size(), 2);
    const auto sent = m_app.service().received(QStringLiteral("/api/register")).constLast();
    QCOMPARE(sent.field(QStringLiteral("email")), QStringLiteral("new@qev.example"));
    QCOMPARE(sent.field(QStringLiteral("password")), QStringLiteral("new-pass"));
    QCOMPARE(c->loginModel().userName(), QStringLiteral("new@qev.example"));
    // Back to the demo account for the tests that follow.
    signOut();
    // signIn and several checks read the name and password from the fake, so they follow this
    // account again.
    m_app.service().setAccount(QStringLiteral("demo@qev.example"), QStringLiteral("demo-pass"));
}

void TstAccountDialogs::brokenCaptchaShowsAnEmptyBox()
{
    c->showRegisterPage();
    QTRY_VERIFY(dialogView(kRegister));
    QQuickItem *picture = m_app.item(QStringLiteral("registerCaptcha"));
    // The picture has to be ready once before the bad one arrives; otherwise an empty box at the
    // end could just mean that none was ever loaded.
    QTRY_COMPARE(picture->property("status").toInt(), 1);

    m_app.service().setReply(QStringLiteral("/api/getCaptcha"),
                             FakeReply::ok({{"img", "data:image/png;base64,bm9jb21tYQ=="}, {"captchaId", "broken"}}));
    waitForOverlay();
    QVERIFY(m_app.click(QStringLiteral("registerNewCaptcha")));
    // The reply carries an id that only it has, so its arrival in the form tells that the bad
    // answer has been taken in. Just then is the picture's state worth reading.
    QTRY_COMPARE(c->loginViewModel()->captchaId(), QStringLiteral("broken"));
    // Null is the state of an image that has been given no source. An image that tried to load and
    // failed would report 3, Image.Error.
    QCOMPARE(picture->property("status").toInt(), 0); // Image.Null: an empty box

    // "Refresh" fetches another, which shows.
    m_app.service().resetReplies();
    waitForOverlay();
    QVERIFY(m_app.click(QStringLiteral("registerNewCaptcha")));
    QTRY_COMPARE(picture->property("status").toInt(), 1);
    QTRY_COMPARE(c->loginViewModel()->captchaId(), m_app.service().lastCaptchaId());
}

void TstAccountDialogs::giftCodeAcceptedOnce()
{
    Toasts toasts;
    signIn();
    // The balance is awaited before the code is redeemed, as the sums below start from this 100.
    QTRY_COMPARE(c->ipBalance(), 100);
    c->showPersonalCenterView();
    QTRY_VERIFY(m_app.shows(QStringLiteral("personalRedeem")));
    QVERIFY(m_app.click(QStringLiteral("personalRedeem")));
    QTRY_VERIFY(dialogView(kCdk));
    QVERIFY(!c->showPersonalCenter());
    QVERIFY(m_app.click(QStringLiteral("cdkConfirm")));
    // Compared at once, without a wait: an empty code is turned down in the client and needs no
    // answer from the service.
    QCOMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("please enter the Cdkey redeem code")), 1);

    typeInto(QStringLiteral("cdkCode"), QStringLiteral("GIFT-2026"));
    QTest::mouseDClick(m_app.window(), Qt::LeftButton, {}, m_app.centreOf(QStringLiteral("cdkConfirm")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Exchange successfully")), 1);
    // The double click redeems the code once. A second request would have come back as a used
    // code.
    QCOMPARE(m_app.service().received(QStringLiteral("/user/exchange_ent_cdk_to_ip")).size(), 1);
    QTRY_VERIFY(!isOpen(kCdk));
    QTRY_COMPARE(c->ipBalance(), 100 + FakeService::kGiftCodeIps);
    QTRY_COMPARE(m_app.item(QStringLiteral("balanceValue"))->property("text").toString(),
                 QString::number(100 + FakeService::kGiftCodeIps));

    // The next opening is empty; the same code again is refused and the
    // dialog stays with it.
    c->showCdkViewAlert();
    QTRY_VERIFY(dialogView(kCdk));
    QVERIFY(textOf(QStringLiteral("cdkCode")).isEmpty());
    typeInto(QStringLiteral("cdkCode"), QStringLiteral("GIFT-2026"));
    QVERIFY(m_app.click(QStringLiteral("cdkConfirm")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("This code has already been used")), 1);
    QVERIFY(isOpen(kCdk));
    QCOMPARE(textOf(QStringLiteral("cdkCode")), QStringLiteral("GIFT-2026"));
    // The refused second try leaves the balance with one gift added, not two.
    QCOMPARE(c->ipBalance(), 100 + FakeService::kGiftCodeIps);
    // Undoes the gift in the fake, so that a later sign-in starts from 100 again.
    m_app.service().setBalances(100, 20480);
}

void TstAccountDialogs::returnMovesOnAndTheLastFieldSubmits_data()
{
    // The fields stand in the order Return walks them; the path is the request the last one is
    // expected to send.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("path");
    QTest::newRow("login") << kLogin << QStringList{"loginEmail", "loginPassword"} << "/api/login";
    QTest::newRow("registration") << kRegister << QStringList{"registerEmail", "registerPassword", "registerCode"}
                                  << "/api/register";
    QTest::newRow("gift code") << kCdk << QStringList{"cdkCode"} << "/user/exchange_ent_cdk_to_ip";
}

void TstAccountDialogs::returnMovesOnAndTheLastFieldSubmits()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, fields);
    QFETCH(QString, path);
    FakeService &fake = m_app.service();
    // The values need not be valid, "0000" included, because the test itself decides the answer to
    // the request.
    const QHash<QString, QString> texts{{"loginEmail", fake.username()},       {"loginPassword", fake.password()},
                                        {"registerEmail", "new@qev.example"}, {"registerPassword", "new-pass"},
                                        {"registerCode", "0000"},             {"cdkCode", "GIFT-RETURN"}};
    if (dialog == kCdk) {
        signIn();
        c->showCdkViewAlert();
    } else if (dialog == kLogin) {
        c->showLoginPage();
    } else {
        c->showRegisterPage();
    }
    QTRY_VERIFY(dialogView(dialog));
    // Drops what the sign-in and the opening of the dialog sent, so the counts below start at
    // zero.
    fake.clearReceived();

    // Return in each field but the last moves to the next one and sends
    // nothing.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        typeInto(fields[i], texts[fields[i]]);
        QTest::keyClick(m_app.window(), Qt::Key_Return);
        QTRY_VERIFY(field(fields[i + 1])->hasActiveFocus());
    }
    // Holds for the gift code as well: with a single field the loop above does not run and nothing
    // has been typed yet.
    QVERIFY(fake.received(path).isEmpty());

    // Return in the last does what the dialog's button does; while that
    // button is disabled (the answer has not come), Return does nothing.
    fake.setReply(path, FakeReply::hang());
    typeInto(fields.constLast(), texts[fields.constLast()]);
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    // The request has reached the fake and is kept without an answer, which holds the dialog in
    // its waiting state for the second Return.
    QTRY_COMPARE(fake.heldCount(path), 1);
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    // That something does not happen cannot be polled for, so a fixed time passes before the count
    // is read again.
    QTest::qWait(300);
    QCOMPARE(fake.received(path).size(), 1);
    for (const QString &name : fields) {
        // The fields and the request use different names: the text of "registerCode", for
        // instance, goes out as "captcha_verify". The first request is also the only one, as just
        // checked.
        const QString sent = fake.received(path).constFirst().field(
            QHash<QString, QString>{{"loginEmail", "username"},   {"loginPassword", "password"},
                                    {"registerEmail", "email"},   {"registerPassword", "password"},
                                    {"registerCode", "captcha_verify"}, {"cdkCode", "cdk"}}[name]);
        QCOMPARE(sent, texts[name]);
    }
    // The order matters: the hanging reply is taken off first, then the held request is answered
    // with a refusal. The refusal starts no session and leaves the dialog open, so it is closed by
    // hand at the end.
    fake.resetReplies();
    fake.answerHeld(path, FakeReply::envelope(1, QStringLiteral("refused")));
    waitForOverlay();
    DialogStack::instance().closeAll();
}

void TstAccountDialogs::feedbackSendsItsThreeFields()
{
    Toasts toasts;
    signIn();
    FeedbackViewModel *form = c->feedbackViewModel();
    // The description outlives the dialog, so it is emptied to make the first "Submit" fail for
    // want of it.
    form->setDescriptionController(QString());
    QVERIFY(m_app.click(QStringLiteral("helpFeedback")));
    QTRY_VERIFY(dialogView(kFeedback));
    // Filled from the account.
    QCOMPARE(textOf(QStringLiteral("feedbackName")), m_app.service().username());
    QCOMPARE(textOf(QStringLiteral("feedbackEmail")), m_app.service().username());
    QVERIFY(m_app.clickWhenShown(QStringLiteral("feedbackSubmit")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("\"Detailed description\" Can not be empty!")), 1);

    // typeInto clears the field first, so these replace the account name that was filled in.
    typeInto(QStringLiteral("feedbackName"), QStringLiteral("Ann"));
    typeInto(QStringLiteral("feedbackEmail"), QStringLiteral("ann@qev.example"));
    // Return writes a new line; only "Submit" sends.
    typeInto(QStringLiteral("feedbackDescription"), QStringLiteral("More exits"));
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    // Sent as single keys because typeInto would select everything and delete the first line.
    for (const char ch : QByteArray("please"))
        QTest::keyClick(m_app.window(), ch);
    // Time for a request that must not come; Return in this field is not a submit, unlike in the
    // other dialogs.
    QTest::qWait(200);
    QVERIFY(m_app.service().received(QStringLiteral("/api/feedback")).isEmpty());
    QTest::mouseDClick(m_app.window(), Qt::LeftButton, {}, m_app.centreOf(QStringLiteral("feedbackSubmit")));
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("Feedback success")), 1);
    QTRY_VERIFY(!isOpen(kFeedback));
    const auto sent = m_app.service().received(QStringLiteral("/api/feedback"));
    // The double click sends one feedback, and the line written with Return arrives as a line feed
    // in the content.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.constFirst().field(QStringLiteral("name")), QStringLiteral("Ann"));
    QCOMPARE(sent.constFirst().field(QStringLiteral("email")), QStringLiteral("ann@qev.example"));
    QCOMPARE(sent.constFirst().field(QStringLiteral("content")), QStringLiteral("More exits\nplease"));

    // The description stays for the next opening.
    c->showNewFeedbackviewAlert();
    QTRY_VERIFY(dialogView(kFeedback));
    QCOMPARE(field(QStringLiteral("feedbackDescription"))->property("text").toString(),
             QStringLiteral("More exits\nplease"));
}

void TstAccountDialogs::eachDialogCloses_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("how");
    // Four dialogs closed in three ways make twelve rows, and the two links below bring them to
    // fourteen. The second column selects the branch in the test; "link" is the one its last else
    // handles.
    for (const QString &dialog : {kLogin, kRegister, kCdk, kFeedback}) {
        QTest::addRow("%s, close control", qPrintable(dialog)) << dialog << QStringLiteral("close");
        QTest::addRow("%s, Escape", qPrintable(dialog)) << dialog << QStringLiteral("escape");
        QTest::addRow("%s, a press outside", qPrintable(dialog)) << dialog << QStringLiteral("outside");
    }
    QTest::newRow("login's Register link") << kLogin << QStringLiteral("link");
    QTest::newRow("registration's Log In link") << kRegister << QStringLiteral("link");
}

void TstAccountDialogs::eachDialogCloses()
{
    QFETCH(QString, dialog);
    QFETCH(QString, how);
    // Every dialog named in the rows needs an entry here: value returns an empty function for an
    // unknown name, and calling that throws.
    const QHash<QString, std::function<void()>> openers{{kLogin, [this] { c->showLoginPage(); }},
                                                        {kRegister, [this] { c->showRegisterPage(); }},
                                                        {kCdk, [this] { c->showCdkViewAlert(); }},
                                                        {kFeedback, [this] { c->showNewFeedbackviewAlert(); }}};
    openers.value(dialog)();
    QTRY_VERIFY(dialogView(dialog));
    // The registration's captcha comes under the loading indicator; the
    // dialog takes the focus.
    waitForOverlay();
    // Escape goes to the item with the focus, so the key would miss the dialog if it were sent
    // before the focus has moved in.
    QTRY_VERIFY(dialogView(dialog)->isAncestorOf(m_app.window()->activeFocusItem()));
    // The view's own object name, such as "loginPage", differs from the name in the stack, and the
    // close control is named after it. It is read now because the view may be gone after the
    // close.
    const QString prefix = dialogView(dialog)->objectName();
    if (how == u"close") {
        QVERIFY(m_app.click(prefix + QStringLiteral("_close")));
    } else if (how == u"escape") {
        QTest::keyClick(m_app.window(), Qt::Key_Escape);
    } else if (how == u"outside") {
        // A point near the top left corner of the window, which the dialogs do not cover.
        m_app.clickAt(QPoint(60, 60));
    } else {
        // The link between the two account dialogs swaps them.
        const QString other = dialog == kLogin ? kRegister : kLogin;
        QVERIFY(m_app.click(dialog == kLogin ? QStringLiteral("loginToRegister") : QStringLiteral("registerToLogin")));
        QTRY_VERIFY(dialogView(other));
        QCOMPARE(DialogStack::instance().topName(), other);
    }
    QTRY_VERIFY(!isOpen(dialog));
    // A link leaves one dialog, the other one, which shows that it replaced the first and was not
    // laid on top of it. The other ways leave none.
    QCOMPARE(DialogStack::instance().dialogs()->count(), how == u"link" ? 1 : 0);
}

void TstAccountDialogs::tabReachesEveryControlByName_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("names");
    // The accessible names in the order Tab meets them, beginning with the control that has the
    // focus when the dialog opens. A control added to, removed from or moved within a dialog
    // changes its row.
    QTest::newRow("login") << kLogin
                           << QStringList{"Enter e-mail", "Enter password", "Show password", "Log In",
                                          "Google Login", "Register", "Close"};
    QTest::newRow("registration") << kRegister
                                  << QStringList{"Email", "Minimum 6 characters", "Show password",
                                                 "Verification Code", "Refresh", "Sign up", "Privacy Policy",
                                                 "Log In", "Close"};
    QTest::newRow("gift code") << kCdk << QStringList{"please enter the Cdkey redeem code", "Confirm", "Close"};
    QTest::newRow("feedback") << kFeedback
                              << QStringList{"Name", "Email", "Detailed description", "Submit", "Close"};
}

void TstAccountDialogs::tabReachesEveryControlByName()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, names);
    if (dialog == kLogin)
        c->showLoginPage();
    else if (dialog == kRegister)
        c->showRegisterPage();
    else if (dialog == kCdk)
        c->showCdkViewAlert();
    else
        c->showNewFeedbackviewAlert();
    QTRY_VERIFY(dialogView(dialog));
    waitForOverlay();
    // The dialog takes the focus on its first control; Tab goes round its
    // controls and stays inside it.
    QTRY_COMPARE(accessibleName(m_app.window()->activeFocusItem()), names.constFirst());
    QStringList reached;
    // One round more than there are names. For the gift code's three names the loop notes four:
    // the three controls and then the one the focus comes back to.
    for (int i = 0; i < names.size() + 1; ++i) {
        QQuickItem *focused = m_app.window()->activeFocusItem();
        QVERIFY(focused);
        // A text area's focus sits on its editor inside it.
        const QString name = accessibleName(focused);
        reached << name;
        // The name is noted before Tab is pressed, so each round records where the previous one
        // led. The poll gives the focus time to land on a control that has a name.
        QTest::keyClick(m_app.window(), Qt::Key_Tab);
        // Past the last control the focus comes round to the first.
        QTRY_VERIFY2(!accessibleName(m_app.window()->activeFocusItem()).isEmpty(),
                     qPrintable(reached.join(u',') + QDebug::toString(m_app.window()->activeFocusItem())));
    }
    // The first part must match in order and without gaps; the extra last entry must be the first
    // control again, which shows that the focus did not leave the dialog.
    QCOMPARE(reached.mid(0, names.size()), names);
    QCOMPARE(reached.constLast(), names.constFirst());
}

void TstAccountDialogs::windowImages()
{
    QQuickWindow *window = m_app.window();
    // The pointer position used below is the last pixel of a window of this size, so the size is
    // checked first.
    QCOMPARE(window->size(), QSize(1200, 720));
    const auto save = [&](const QString &name) {
        // Moves the pointer into the corner, away from the dialog, so that no control is drawn as
        // hovered; the short wait lets the window draw its final state. An empty result means that
        // no image was written.
        m_app.moveTo(QPoint(1199, 719));
        QTest::qWait(200);
        QVERIFY2(!qev::test::saveWindowImage(window, name).isEmpty(), qPrintable(name));
    };
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The theme changes before any dialog of the round is opened, so all four images of a
        // round share it.
        c->setIsDark(dark);
        DialogStack::instance().closeAll();
        c->setEmailController(QStringLiteral("demo@qev.example"));
        c->setPasswordController(QStringLiteral("demo-pass"));
        c->showLoginPage();
        QTRY_VERIFY(dialogView(kLogin));
        QVERIFY(m_app.click(QStringLiteral("loginPassword")));
        save(QStringLiteral("login-%1.png").arg(theme));

        DialogStack::instance().closeAll();
        c->showRegisterPage();
        // Waits for the captcha itself and not just for the dialog, or the image could be taken
        // with an empty box.
        QTRY_COMPARE(m_app.item(QStringLiteral("registerCaptcha"))->property("status").toInt(), 1);
        typeInto(QStringLiteral("registerEmail"), QStringLiteral("new@qev.example"));
        typeInto(QStringLiteral("registerPassword"), QStringLiteral("new-pass"));
        save(QStringLiteral("register-%1.png").arg(theme));

        // The last two dialogs are shown over the window of a signed-in user, without going
        // through a login. The end of the round takes this back, so the dark round begins signed
        // out like the light one.
        m_app.showSignedIn(QStringLiteral("demo@qev.example"), QStringLiteral("demo@qev.example"));
        DialogStack::instance().closeAll();
        c->showCdkViewAlert();
        QTRY_VERIFY(dialogView(kCdk));
        typeInto(QStringLiteral("cdkCode"), QStringLiteral("GIFT-2026"));
        save(QStringLiteral("gift-code-%1.png").arg(theme));

        DialogStack::instance().closeAll();
        c->feedbackViewModel()->setNameController(QStringLiteral("demo@qev.example"));
        c->feedbackViewModel()->setFeedbackEmailController(QStringLiteral("demo@qev.example"));
        // Long enough to be worth seeing in the text area; set through the form, like the name and
        // e-mail above it.
        c->feedbackViewModel()->setDescriptionController(
            QStringLiteral("The exits in Tokyo were slow this morning. Could you add more lines there?"));
        c->showNewFeedbackviewAlert();
        QTRY_VERIFY(dialogView(kFeedback));
        save(QStringLiteral("feedback-%1.png").arg(theme));
        c->setIsLogin(false);
        c->setLoginModel({});
    }
    // The dialogs, the texts and the theme live in shared objects, so they are put back by hand
    // once the last image is saved.
    DialogStack::instance().closeAll();
    c->setEmailController(QString());
    c->setPasswordController(QString());
    c->feedbackViewModel()->clearForm();
    c->setIsDark(false);
}

QEV_TEST_MAIN(TstAccountDialogs)
#include "tst_account_dialogs.moc"
