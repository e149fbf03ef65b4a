// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "webchannel_client.h"

#include "constants.h"
#include "local_http_server.h"
#include "log_capture.h"
#include "test_environment.h"
#include "web_view.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QSet>
#include <QSignalSpy>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QtTest>

#include <memory>

namespace {

// Log messages are looked up under this category name, which the filter rules and a few later
// checks also spell out in full.
const QString Category = QStringLiteral("org.orvane.kal.shell.qr-auth");
// A distinctive text, so that a search of the whole captured log finds it if the client ever lets
// it through. It holds only letters, digits and a hyphen, so it can be put into a URL query or a
// quoted JavaScript string unescaped.
const QString RecheckKey = QStringLiteral("rk-7Hq2xP9vLm4Zt8Wc");

// Stand-ins in the tables for the client's session states.
const QString CurrentState = QStringLiteral("<current>");
// The angle brackets matter: session states are drawn from letters and digits only, so neither
// placeholder can occur inside a real state.
const QString EarlierState = QStringLiteral("<earlier>");

// The data tables are built before the client under test exists, and its states are random, so the
// rows carry placeholders that are filled in here once the real values are known. Text without a
// placeholder comes back unchanged, and the second replacement cannot hit the state put in by the
// first.
QString substituteStates(QString text, const QString& current, const QString& earlier)
{
    return text.replace(CurrentState, current).replace(EarlierState, earlier);
}

// The page's side of the contract: reaches "client" once the channel is up,
// reports its QR code and then leaves the client in window.pvoClient.
const QByteArray ChannelPage = R"(<!DOCTYPE html>
<html><body>
<script>
window.pvoEvents = [];
new QWebChannel(qt.webChannelTransport, function (channel) {
    var client = channel.objects.client;
    window.pvoClient = client;
    window.pvoAuthStates = client.AuthState;
    client.qrcodeLoadFinished();
    client.qrcodeChanged();
    client.qrcodeChanged();
    var query = new URLSearchParams(window.location.search);
    client.authCallback({ authState: "AS_SUCCESSFUL", sessionState: query.get("state"),
                          key: query.get("key"), message: "confirmed on the phone" });
});
</script>
</body></html>
)";

} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds each test the rows of
// the matching "_data" slot. Most tests call a fresh WebChannelClient directly and check its
// signals with a QSignalSpy and its log lines with a LogCapture; the last one drives the same
// slots from a real page. Since each test makes its own client, no session state carries over
// between tests or rows.
class TestWebChannelClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void metaObjectInterface();
    void authCallback_data();
    void authCallback();
    void debugLineMasksTheKey_data();
    void debugLineMasksTheKey();
    void successBeforeAnyPageLoad();
    void pageTextsAreBounded();
    void qrcodeSignals();
    void refreshSessionStateFormat();
    void refreshSessionStateDistinct();
    void refreshSessionStateUsesWholeAlphabetEvenly();
    void pageReachesClientOverWebChannel();

private:
    // Serves the page for the one test that loads a URL; it is a member so that it keeps listening
    // from initTestCase() until the test object goes.
    PvoTest::LocalHttpServer m_server;
};

void TestWebChannelClient::initTestCase()
{
    // Debug lines on, so that the masking of the key in them is tested too.
    QLoggingCategory::setFilterRules(QStringLiteral("org.orvane.kal.shell.qr-auth.debug=true"));
    // A failure here makes Qt Test skip all the test functions, so none of them runs without its
    // server.
    QVERIFY(m_server.listen());
    m_server.setPage(QStringLiteral("/qrcode.html"), ChannelPage);
}

void TestWebChannelClient::cleanup()
{
    // Qt calls this after every row as well as after every plain test. setFilterRules() replaces
    // the whole rule set, so the debug lines are on again whatever the test did to the rules;
    // tests that expect exactly one debug line depend on it.
    QLoggingCategory::setFilterRules(QStringLiteral("org.orvane.kal.shell.qr-auth.debug=true"));
}

// The web channel publishes the signals, the public slots and the enumeration to the page, and the
// login view connects by name: nothing else may be reachable, so that the page can neither draw nor
// read a session state, nor start a binding lookup.
void TestWebChannelClient::metaObjectInterface()
{
    const QMetaObject& meta = WebChannelClient::staticMetaObject;
    QCOMPARE(meta.className(), "WebChannelClient");
    QCOMPARE(meta.superClass(), &QObject::staticMetaObject);

    QList<QByteArray> signalSignatures;
    QList<QByteArray> slotSignatures;
    QList<QByteArray> otherMethods;
    // Starting at methodOffset() leaves out what QObject itself brings, such as deleteLater(), so
    // only the members declared by the client are compared.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            signalSignatures << method.methodSignature();
        } else if (method.methodType() == QMetaMethod::Slot) {
            // The meta-object lists protected and private slots too, so the access is checked
            // separately from the signature.
            QCOMPARE(method.access(), QMetaMethod::Public);
            slotSignatures << method.methodSignature();
        } else {
            // Methods marked Q_INVOKABLE would land here, and the web channel would offer them to
            // the page as well; the list must stay empty.
            otherMethods << method.methodSignature();
        }
    }
    // Both authStateChanged entries stem from one signal whose second parameter has a default: the
    // meta-object records a shortened signature for it. The lists are compared in declaration
    // order, so moving a signal or slot in the header fails the test too.
    QCOMPARE(signalSignatures,
             (QList<QByteArray> { "authStateChanged(int,QString)", "authStateChanged(int)",
                                  "notifyQRCodeLoadFinished()", "notifyqrcodeChanged()" }));
    QCOMPARE(slotSignatures,
             (QList<QByteArray> { "authCallback(QVariantMap)", "qrcodeLoadFinished()", "qrcodeChanged()" }));
    QCOMPARE(otherMethods, QList<QByteArray>());
    // Equal numbers mean that the class adds no property of its own. A property would be published
    // to the page with its value.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());

    QCOMPARE(meta.enumeratorCount() - meta.enumeratorOffset(), 1);
    // An unknown name gives index -1 and with it an invalid QMetaEnum, which the next check
    // catches.
    const QMetaEnum authState = meta.enumerator(meta.indexOfEnumerator("AuthState"));
    QVERIFY(authState.isValid());
    QList<QPair<QByteArray, int>> enumerators;
    // Names, numbers and order are all pinned, because the page receives the names together with
    // their values: renumbering a state changes what both sides of the channel mean by it.
    for (int i = 0; i < authState.keyCount(); ++i)
        enumerators << qMakePair(QByteArray(authState.key(i)), authState.value(i));
    const QList<QPair<QByteArray, int>> expected {
        { "AS_SUCCESSFUL", 0 },
        { "AS_YRAID_UNBIND_WECHAT", 1 },
        { "AS_WECHAT_UNBIND_YRAID", 2 },
        { "AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID", 3 },
        { "AS_SERVER_ERROR", 4 },
        { "AS_UBID_INVALID", 5 },
        { "AS_SESSION_STATE_MISMATCH", 100 },
        { "AS_NO_RECHECK_KEY", 101 },
        { "AS_UNKNOWN_ERROR", 1000 },
    };
    QCOMPARE(enumerators, expected);
}

void TestWebChannelClient::authCallback_data()
{
    QTest::addColumn<QVariantMap>("tokenInfo");
    // When this is false, no signal may arrive, and the authState and key columns of the row are
    // only fillers that are not compared.
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<int>("authState");
    QTest::addColumn<QString>("key");
    // Warnings and infos are the complete lists expected in the category, so an additional line
    // fails the row just as a missing one does.
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("infos");

    // Builds the page's record. An invalid QVariant leaves the field out, while a null QString
    // still makes a valid QVariant and is stored as an empty text; that is how the rows tell "no
    // key field" from "empty key".
    const auto token = [](const QVariant& authState, const QVariant& sessionState, const QVariant& key,
                          const QString& message = QString()) {
        QVariantMap map;
        if (authState.isValid())
            map.insert(QStringLiteral("authState"), authState);
        if (sessionState.isValid())
            map.insert(QStringLiteral("sessionState"), sessionState);
        if (key.isValid())
            map.insert(QStringLiteral("key"), key);
        if (!message.isEmpty())
            map.insert(QStringLiteral("message"), message);
        return map;
    };
    // Gives the info line as the debug stream writes it, with quoted texts and a space before each
    // comma. The key appears only as a marker telling whether there was one. The call to arg()
    // with several texts fills all places in one pass, so a percent sign within a value is not
    // taken for a place.
    const auto info = [](const QString& state, const QString& sessionState, const QString& message,
                         bool keyEmpty) {
        return QStringLiteral("Auth state: \"%1\" , sessionState: \"%2\" , message: \"%3\" , key: \"%4\"")
            .arg(state, sessionState, message,
                 keyEmpty ? QStringLiteral("<empty>") : QStringLiteral("<hidden>"));
    };
    // A default-constructed QVariant is invalid, which token() takes as "leave this field out".
    const QVariant none;
    const QString mismatch = QStringLiteral("Session state mismatch, ignore this callback");
    const QString noKey = QStringLiteral("No recheck key, ignore this callback");
    const auto invalid = [](const QString& state) {
        return QStringLiteral("Invalid auth state string: \"%1\"").arg(state);
    };
    const QString success = QStringLiteral("AS_SUCCESSFUL");

    // The plain good case: the current state and a key give AS_SUCCESSFUL with the key and no
    // warning.
    QTest::newRow("success") << token(success, CurrentState, RecheckKey, QStringLiteral("ok")) << true
                             << int(WebChannelClient::AS_SUCCESSFUL) << RecheckKey << QStringList()
                             << QStringList { info(success, CurrentState, QStringLiteral("ok"), false) };
    // Only the latest state counts, even though this one came from the same client. The signal
    // still goes out, but with the mismatch state and an empty key: a key that came with a wrong
    // state is not passed on.
    QTest::newRow("success, earlier session state")
        << token(success, EarlierState, RecheckKey) << true
        << int(WebChannelClient::AS_SESSION_STATE_MISMATCH) << QString() << QStringList { mismatch }
        << QStringList { info(success, EarlierState, QString(), false) };
    QTest::newRow("success, foreign session state")
        << token(success, QStringLiteral("notTheStateThisPluginSentAtAll0"), RecheckKey) << true
        << int(WebChannelClient::AS_SESSION_STATE_MISMATCH) << QString() << QStringList { mismatch }
        << QStringList { info(success, QStringLiteral("notTheStateThisPluginSentAtAll0"), QString(), false) };
    // A missing session state is read as an empty text, which differs from the 32 characters the
    // client holds by then.
    QTest::newRow("success, no session state")
        << token(success, none, RecheckKey) << true << int(WebChannelClient::AS_SESSION_STATE_MISMATCH)
        << QString() << QStringList { mismatch }
        << QStringList { info(success, QString(), QString(), false) };
    QTest::newRow("success, no key field")
        << token(success, CurrentState, none) << true << int(WebChannelClient::AS_NO_RECHECK_KEY) << QString()
        << QStringList { noKey } << QStringList { info(success, CurrentState, QString(), true) };
    // An empty key is treated like a missing one, both in the signal and in the "<empty>" marker
    // of the log line.
    QTest::newRow("success, empty key")
        << token(success, CurrentState, QString()) << true << int(WebChannelClient::AS_NO_RECHECK_KEY)
        << QString() << QStringList { noKey } << QStringList { info(success, CurrentState, QString(), true) };
    QTest::newRow("success, wrong session state and no key: the state is tested first")
        << token(success, EarlierState, none) << true << int(WebChannelClient::AS_SESSION_STATE_MISMATCH)
        << QString() << QStringList { mismatch }
        << QStringList { info(success, EarlierState, QString(), true) };
    // The name may carry the client's own class in front. The log keeps the text as the page sent
    // it, not the shortened name.
    QTest::newRow("success, class-qualified name")
        << token(QStringLiteral("WebChannelClient::AS_SUCCESSFUL"), CurrentState, RecheckKey) << true
        << int(WebChannelClient::AS_SUCCESSFUL) << RecheckKey << QStringList()
        << QStringList { info(QStringLiteral("WebChannelClient::AS_SUCCESSFUL"), CurrentState, QString(),
                              false) };

    // The states other than success. Each makes two rows, so these eight give sixteen.
    const struct
    {
        const char* name;
        WebChannelClient::AuthState state;
    } errorStates[] = {
        { "AS_YRAID_UNBIND_WECHAT", WebChannelClient::AS_YRAID_UNBIND_WECHAT },
        { "AS_WECHAT_UNBIND_YRAID", WebChannelClient::AS_WECHAT_UNBIND_YRAID },
        { "AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID",
          WebChannelClient::AS_WECHAT_YRAID_DISMATCH_TERMINAL_YRAID },
        { "AS_SERVER_ERROR", WebChannelClient::AS_SERVER_ERROR },
        { "AS_UBID_INVALID", WebChannelClient::AS_UBID_INVALID },
        // The client's own names, sent by the page, are just other states.
        { "AS_SESSION_STATE_MISMATCH", WebChannelClient::AS_SESSION_STATE_MISMATCH },
        { "AS_NO_RECHECK_KEY", WebChannelClient::AS_NO_RECHECK_KEY },
        { "AS_UNKNOWN_ERROR", WebChannelClient::AS_UNKNOWN_ERROR },
    };
    for (const auto& row : errorStates) {
        const QString name = QLatin1String(row.name);
        // Neither check made for success applies here: the outdated state raises no mismatch, and
        // the key is handed on with the error.
        QTest::addRow("%s, key passed on, session state not looked at", row.name)
            << token(name, EarlierState, RecheckKey) << true << int(row.state) << RecheckKey << QStringList()
            << QStringList { info(name, EarlierState, QString(), false) };
        // The counterpart: without a key the error state itself is reported, not
        // AS_NO_RECHECK_KEY, and nothing is warned about.
        QTest::addRow("%s, no key", row.name)
            << token(name, CurrentState, none) << true << int(row.state) << QString() << QStringList()
            << QStringList { info(name, CurrentState, QString(), true) };
    }
    QTest::newRow("AS_SERVER_ERROR, class-qualified")
        << token(QStringLiteral("WebChannelClient::AS_SERVER_ERROR"), none, RecheckKey) << true
        << int(WebChannelClient::AS_SERVER_ERROR) << RecheckKey << QStringList()
        << QStringList { info(QStringLiteral("WebChannelClient::AS_SERVER_ERROR"), QString(), QString(),
                              false) };

    // Values that name no state. The expected text is kept apart from the value sent because the
    // two can differ: the double 4.0 is logged as "4", and a NUL is logged escaped.
    const struct
    {
        const char* tag;
        QVariant authState;
        const char* asText;
    } unknownStates[] = {
        { "lower-case name", QStringLiteral("as_successful"), "as_successful" },
        { "name with a space", QStringLiteral("AS_SUCCESSFUL "), "AS_SUCCESSFUL " },
        { "qualified with another class", QStringLiteral("LoginWidget::AS_SUCCESSFUL"),
          "LoginWidget::AS_SUCCESSFUL" },
        { "name of the enumeration", QStringLiteral("AuthState"), "AuthState" },
        { "name followed by a NUL", QString(QStringLiteral("AS_SUCCESSFUL") + QChar(0) + QStringLiteral("x")),
          "AS_SUCCESSFUL\\u0000x" },
        { "number 0", 0, "0" },
        { "number 4 as a double", 4.0, "4" },
        { "boolean", true, "true" },
    };
    for (const auto& row : unknownStates) {
        // As the debug stream writes it (it escapes a NUL).
        const QString text = QString::fromUtf8(row.asText);
        // State and key are both correct in these rows, so the unknown name alone causes
        // AS_UNKNOWN_ERROR and the empty key. The number 0 shows that only names are accepted: it
        // is the value of AS_SUCCESSFUL, yet it does not count as success.
        QTest::newRow(row.tag) << token(row.authState, CurrentState, RecheckKey) << true
                               << int(WebChannelClient::AS_UNKNOWN_ERROR) << QString()
                               << QStringList { invalid(text) }
                               << QStringList { info(text, CurrentState, QString(), false) };
    }

    const QString emptyState = QStringLiteral("Auth state string is empty");
    // Without a state there is nothing to report: one warning, no signal and no info line. The
    // debug line is still written, as authCallback() checks for every row.
    QTest::newRow("no authState") << token(none, CurrentState, RecheckKey) << false << 0 << QString()
                                  << QStringList { emptyState } << QStringList();
    QTest::newRow("empty authState") << token(QString(), CurrentState, RecheckKey) << false << 0 << QString()
                                     << QStringList { emptyState } << QStringList();
    // Map keys are case-sensitive, so "AuthState" is just an additional field and the record
    // counts as having no state.
    QVariantMap wrongCase = token(none, CurrentState, RecheckKey);
    wrongCase.insert(QStringLiteral("AuthState"), success);
    QTest::newRow("authState key in other case")
        << wrongCase << false << 0 << QString() << QStringList { emptyState } << QStringList();
    QTest::newRow("empty record") << QVariantMap() << false << 0 << QString() << QStringList { emptyState }
                                  << QStringList();
}

void TestWebChannelClient::authCallback()
{
    QFETCH(QVariantMap, tokenInfo);
    QFETCH(bool, emitted);
    QFETCH(int, authState);
    QFETCH(QString, key);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, infos);

    WebChannelClient client;
    // Two draws, so that the client has a state that was once valid and has since been replaced,
    // as the rows with the earlier state need.
    const QString earlier = client.refreshSessionState();
    const QString current = client.refreshSessionState();
    QVERIFY(earlier != current);
    // Looked up with find() rather than the index operator, which would insert the missing field
    // and spoil the rows that test its absence.
    const auto state = tokenInfo.find(QStringLiteral("sessionState"));
    if (state != tokenInfo.end())
        *state = substituteStates(state->toString(), current, earlier);

    // The spy and the log capture are made after the two draws, so that what they hold comes from
    // the one callback below.
    QSignalSpy spy(&client, &WebChannelClient::authStateChanged);
    PvoTest::LogCapture log;
    client.authCallback(tokenInfo);

    // A wrong count ends the test function here, so first() below is never called on an empty spy.
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(spy.first().at(0).toInt(), authState);
        QCOMPARE(spy.first().at(1).toString(), key);
    }
    QCOMPARE(log.messages(Category, QtWarningMsg), warnings);
    // The expected info lines quote the session state, so they need the same substitution as the
    // record did.
    QStringList expectedInfos;
    for (const QString& line : qAsConst(infos))
        expectedInfos.append(substituteStates(line, current, earlier));
    QCOMPARE(log.messages(Category, QtInfoMsg), expectedInfos);
    QCOMPARE(log.messages(Category, QtDebugMsg).size(), 1);
    // Searches the whole capture, not only this category and level, and does so in the rows where
    // the key is accepted too.
    QVERIFY2(!log.anyContains(RecheckKey), qPrintable(log.dump()));
    // A callback neither uses up nor replaces the state, not even a successful one; only
    // refreshSessionState() does that.
    QCOMPARE(client.sessionState(), current);
}

void TestWebChannelClient::debugLineMasksTheKey_data()
{
    // The lines are compared in full, in the form Qt's debug stream gives a map. QMap sorts its
    // keys, so the fields appear alphabetically whatever order the page used.
    QTest::addColumn<QVariantMap>("tokenInfo");
    QTest::addColumn<QString>("line");

    QTest::newRow("key present")
        << QVariantMap { { QStringLiteral("authState"), QStringLiteral("AS_SERVER_ERROR") },
                         { QStringLiteral("key"), RecheckKey },
                         { QStringLiteral("message"), QStringLiteral("m") } }
        << QStringLiteral(
               "Auth callback received: QMap((\"authState\", QVariant(QString, \"AS_SERVER_ERROR\"))"
               "(\"key\", QVariant(QString, \"<hidden>\"))(\"message\", QVariant(QString, \"m\")))");
    QTest::newRow("key empty")
        << QVariantMap { { QStringLiteral("authState"), QStringLiteral("AS_SUCCESSFUL") },
                         { QStringLiteral("key"), QString() } }
        << QStringLiteral("Auth callback received: QMap((\"authState\", QVariant(QString, \"AS_SUCCESSFUL\"))"
                          "(\"key\", QVariant(QString, \"<empty>\")))");
    // The marker replaces the value together with its type: the number is shown as a QString
    // reading "<hidden>", so the log does not even tell that it was a number.
    QTest::newRow("key not a string")
        << QVariantMap { { QStringLiteral("authState"), QStringLiteral("AS_SUCCESSFUL") },
                         { QStringLiteral("key"), 987654321 } }
        << QStringLiteral("Auth callback received: QMap((\"authState\", QVariant(QString, \"AS_SUCCESSFUL\"))"
                          "(\"key\", QVariant(QString, \"<hidden>\")))");
    // Masking must not add a key entry to a record that has none.
    QTest::newRow("no key") << QVariantMap {
        { QStringLiteral("sessionState"), QStringLiteral("abc") }
    } << QStringLiteral("Auth callback received: QMap((\"sessionState\", QVariant(QString, \"abc\")))");
}

void TestWebChannelClient::debugLineMasksTheKey()
{
    QFETCH(QVariantMap, tokenInfo);
    QFETCH(QString, line);

    WebChannelClient client;
    PvoTest::LogCapture log;
    client.authCallback(tokenInfo);
    QCOMPARE(log.messages(Category, QtDebugMsg), QStringList { line });
    QVERIFY(!log.anyContains(RecheckKey));
    // The numeric key of the third row does not contain RecheckKey, so it needs a search of its
    // own.
    QVERIFY(!log.anyContains(QStringLiteral("987654321")));
}

void TestWebChannelClient::successBeforeAnyPageLoad()
{
    // Before the first load the client's state is empty, and so is the page's:
    // the comparison passes; the online check refuses the empty state later.
    WebChannelClient client;
    QCOMPARE(client.sessionState(), QString());
    QSignalSpy spy(&client, &WebChannelClient::authStateChanged);
    // The record has no sessionState; it is read as an empty text and so equals the client's
    // state, which nothing has drawn yet.
    client.authCallback({ { QStringLiteral("authState"), QStringLiteral("AS_SUCCESSFUL") },
                          { QStringLiteral("key"), RecheckKey } });
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), int(WebChannelClient::AS_SUCCESSFUL));
    QCOMPARE(spy.first().at(1).toString(), RecheckKey);

    // With no state drawn, any text the page does send is a mismatch.
    client.authCallback({ { QStringLiteral("authState"), QStringLiteral("AS_SUCCESSFUL") },
                          { QStringLiteral("sessionState"), QStringLiteral("x") },
                          { QStringLiteral("key"), RecheckKey } });
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toInt(), int(WebChannelClient::AS_SESSION_STATE_MISMATCH));
}

// However long and however many the page's texts, the log takes the first callbacks of each page with
// every text cut to 200 characters, and counts the rest when the next page is loaded; every callback
// still gets its answer.
void TestWebChannelClient::pageTextsAreBounded()
{
    WebChannelClient client;
    // Starts the first page, to which the counting of logged callbacks below refers.
    const QString state = client.refreshSessionState();
    QSignalSpy spy(&client, &WebChannelClient::authStateChanged);
    PvoTest::LogCapture log;
    // 1048576 characters, the number that the shortened texts must quote. QString shares its data,
    // so the thousand fields below do not hold a copy each.
    const QString huge(1024 * 1024, QLatin1Char('x'));
    QVariantMap many;
    for (int i = 0; i < 1000; ++i)
        many.insert(QStringLiteral("field%1").arg(i), huge);
    many.insert(QStringLiteral("authState"), huge);
    // Each round makes two callbacks, one with an unknown state and one with a wrong session
    // state, so 100 in all, and 100 signals are expected although most callbacks are not logged.
    for (int i = 0; i < 50; ++i) {
        client.authCallback(many);
        client.authCallback({ { QStringLiteral("authState"), QStringLiteral("AS_SUCCESSFUL") },
                              { QStringLiteral("sessionState"), huge },
                              { QStringLiteral("message"), huge },
                              { QStringLiteral("key"), huge } });
    }
    QCOMPARE(spy.count(), 100);
    QCOMPARE(spy.at(0).at(0).toInt(), int(WebChannelClient::AS_UNKNOWN_ERROR));
    QCOMPARE(spy.at(1).at(0).toInt(), int(WebChannelClient::AS_SESSION_STATE_MISMATCH));

    // Adds up every captured message. The limit is 32768, far less than a single one of the texts
    // sent, so it holds only if the length of a text, the number of fields shown and the number of
    // callbacks logged are all limited.
    qint64 bytes = 0;
    for (const PvoTest::LogCapture::Entry& entry : log.entries())
        bytes += entry.message.size();
    QVERIFY2(bytes < 32 * 1024, qPrintable(QString::number(bytes)));
    // A run of 201 would mean that some text was cut too late; the next check wants exactly 200,
    // followed by the full length.
    QVERIFY(!log.anyContains(QString(201, QLatin1Char('x'))));
    QVERIFY(log.anyContains(QString(200, QLatin1Char('x')) + QStringLiteral("... (1048576 characters)")));
    QVERIFY(log.contains(QStringLiteral("org.orvane.kal.shell.qr-auth"), QtWarningMsg,
                         QStringLiteral("Invalid auth state string: \"") + QString(200, QLatin1Char('x'))
                             + QStringLiteral("... (1048576 characters)\""),
                         PvoTest::LogCapture::Match::Exact));
    // Drawing a new state is what marks the next page, and the count of unlogged callbacks is
    // written only then, so this has to come before the check below. Of the 100 callbacks ten were
    // logged, which leaves 90.
    QVERIFY(state != client.refreshSessionState());
    QVERIFY(log.contains(QStringLiteral("org.orvane.kal.shell.qr-auth"), QtInfoMsg,
                         QStringLiteral("Auth callbacks not logged for the page: 90")));
}

void TestWebChannelClient::qrcodeSignals()
{
    WebChannelClient client;
    QSignalSpy loaded(&client, &WebChannelClient::notifyQRCodeLoadFinished);
    QSignalSpy changed(&client, &WebChannelClient::notifyqrcodeChanged);
    QSignalSpy auth(&client, &WebChannelClient::authStateChanged);
    PvoTest::LogCapture log;

    // Repeated calls are not merged: every call gives one signal. None of them writes to the log,
    // touches the authentication signal or draws a session state.
    client.qrcodeLoadFinished();
    client.qrcodeLoadFinished();
    client.qrcodeChanged();
    client.qrcodeChanged();
    client.qrcodeChanged();

    QCOMPARE(loaded.count(), 2);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(auth.count(), 0);
    for (const QtMsgType type : { QtDebugMsg, QtInfoMsg, QtWarningMsg })
        QCOMPARE(log.messages(Category, type), QStringList());
    QCOMPARE(client.sessionState(), QString());
}

void TestWebChannelClient::refreshSessionStateFormat()
{
    WebChannelClient client;
    QCOMPARE(client.sessionState(), QString());
    const QString alphabet = PvoConstants::SessionStateAlphabet;
    // Pins the 62 characters themselves. As they are all letters and digits, a state can go into
    // the page's URL without escaping.
    QCOMPARE(alphabet, QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));

    const QString state = client.refreshSessionState();
    QCOMPARE(state.size(), 32);
    for (const QChar c : state)
        QVERIFY2(alphabet.contains(c), qPrintable(state));
    QCOMPARE(client.sessionState(), state);
}

void TestWebChannelClient::refreshSessionStateDistinct()
{
    WebChannelClient client;
    QSet<QString> seen;
    QString previous;
    for (int i = 0; i < 2000; ++i) {
        const QString state = client.refreshSessionState();
        QCOMPARE(client.sessionState(), state);
        seen.insert(state);
        previous = state;
    }
    // A set keeps equal texts once, so the full size means that no state was repeated. With 62
    // characters in 32 places a chance repetition is out of practical reach.
    QCOMPARE(seen.size(), 2000);

    // Once replaced, an earlier state is a mismatch.
    const QString earlier = client.sessionState();
    // Replaces the state that was just saved; without this draw the callback below would succeed.
    client.refreshSessionState();
    QSignalSpy spy(&client, &WebChannelClient::authStateChanged);
    client.authCallback({ { QStringLiteral("authState"), QStringLiteral("AS_SUCCESSFUL") },
                          { QStringLiteral("sessionState"), earlier },
                          { QStringLiteral("key"), RecheckKey } });
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), int(WebChannelClient::AS_SESSION_STATE_MISMATCH));
}

void TestWebChannelClient::refreshSessionStateUsesWholeAlphabetEvenly()
{
    // 64000 characters, about 1032 of each: every character appears, none is
    // far off (a bias such as a modulo of a byte would be 25 % off).
    WebChannelClient client;
    QHash<QChar, int> counts;
    // Together with 32 characters per state this sets the sample. Far fewer draws would let
    // ordinary chance exceed the limits below.
    const int draws = 2000;
    for (int i = 0; i < draws; ++i) {
        const QString state = client.refreshSessionState();
        for (const QChar c : state)
            ++counts[c];
    }
    const QString alphabet = PvoConstants::SessionStateAlphabet;
    // Together with the loop, which wants each character of the alphabet to be present, this also
    // rules out characters from outside it.
    QCOMPARE(counts.size(), alphabet.size());
    const double mean = draws * 32.0 / alphabet.size();
    // The limits are about 826 and 1239 around a mean of 1032. Chance scatters a count by roughly
    // 32, so an even draw stays well inside. A byte taken modulo 62 would give the first eight
    // characters 5 of 256 values, about 1250 each, which is over the limit.
    for (const QChar c : alphabet) {
        const int count = counts.value(c);
        QVERIFY2(
            count > 0.8 * mean && count < 1.2 * mean,
            qPrintable(QStringLiteral("%1 drawn %2 times, expected about %3").arg(c).arg(count).arg(mean)));
    }
}

void TestWebChannelClient::pageReachesClientOverWebChannel()
{
    // Wired as the login view wires it: Qt's channel library injected at
    // document creation through the view, the client as "client".
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QVERIFY(channelScript.open(QIODevice::ReadOnly));
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
    // The page's own script calls QWebChannel, so the library must run in the same JavaScript
    // world; in an isolated one the page would not see it.
    script.setWorldId(QWebEngineScript::MainWorld);
    // The page uses the library from an inline script while it is being parsed, so injecting it
    // any later would be too late.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);

    // The view is declared first because it is the parent of the client and the channel. Locals
    // are destroyed in reverse order, so both children go first and leave their parent, and the
    // view does not delete them a second time.
    WebView view(nullptr);
    WebChannelClient client(&view);
    QWebChannel channel(&view);
    channel.registerObject(QStringLiteral("client"), &client);
    // The channel and the script must be in place before the URL is loaded, since the page
    // connects as soon as it is parsed.
    view.setWebChannel(&channel, script);
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // One list shared by three connections, because separate spies would show how often each
    // signal came but not their order across signals.
    QStringList events;
    connect(&client, &WebChannelClient::notifyQRCodeLoadFinished, this, [&events]() {
        events.append(QStringLiteral("loaded"));
    });
    connect(&client, &WebChannelClient::notifyqrcodeChanged, this, [&events]() {
        events.append(QStringLiteral("changed"));
    });
    connect(&client, &WebChannelClient::authStateChanged, this, [&events](int authState, const QString& key) {
        events.append(QStringLiteral("auth %1 %2").arg(authState).arg(key));
    });
    QSignalSpy auth(&client, &WebChannelClient::authStateChanged);

    PvoTest::LogCapture log;
    // Drawn before the URL is built: the page takes the state from its query and sends it back,
    // and only then does the comparison succeed.
    const QString sessionState = client.refreshSessionState();
    QUrl url = m_server.url(QStringLiteral("/qrcode.html"));
    url.setQuery(QStringLiteral("state=%1&ubid=ubid-1&key=%2").arg(sessionState, RecheckKey));
    view.setUrl(url);

    // The page calls authCallback last, so once this signal is in, the events before it have been
    // recorded too.
    QVERIFY(auth.wait(15000));
    QCOMPARE(events,
             QStringList({ QStringLiteral("loaded"), QStringLiteral("changed"), QStringLiteral("changed"),
                           QStringLiteral("auth 0 %1").arg(RecheckKey) }));

    // The enumeration travels with the object.
    const auto evaluate = [&view](const QString& code) {
        // Result and flag are shared with the callback, which may still run after the wait has
        // timed out and this function has returned; plain locals would be gone by then.
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        view.page()->runJavaScript(code, [result, done](const QVariant& value) {
            *result = value;
            *done = true;
        });
        // The wait keeps the event loop running, without which the answer could not arrive. A
        // timeout gives an invalid QVariant, which reads as 0 or as an empty text and so fails the
        // comparisons made with it.
        return QTest::qWaitFor(
                   [done]() {
                       return *done;
                   },
                   10000)
            ? *result
            : QVariant();
    };
    QCOMPARE(evaluate(QStringLiteral("window.pvoAuthStates.AS_SERVER_ERROR")).toInt(), 4);
    QCOMPARE(evaluate(QStringLiteral("window.pvoAuthStates.AS_UNKNOWN_ERROR")).toInt(), 1000);
    // The page can call the three slots only: no way to draw or read a session state, or look up a UBID.
    for (const char* member : { "refreshSessionState", "sessionState", "getUBID", "m_sessionState" })
        QCOMPARE(evaluate(QStringLiteral("typeof window.pvoClient.%1").arg(QLatin1String(member))).toString(),
                 QStringLiteral("undefined"));
    // The counterpart to the loop above: a member that is published does show up under the same
    // query.
    QCOMPARE(evaluate(QStringLiteral("typeof window.pvoClient.authCallback")).toString(),
             QStringLiteral("function"));

    // JavaScript values as the channel delivers them: a number is read as its text.
    const struct
    {
        // The script is only a template, as the session state is not known until run time;
        // "@state@" and "@key@" are filled in before each call.
        const char* call;
        int authState;
        QString key;
    } calls[] = {
        { "{ authState: 0, sessionState: '@state@', key: '@key@' }", WebChannelClient::AS_UNKNOWN_ERROR,
          QString() },
        { "{ authState: 'AS_SUCCESSFUL', sessionState: '@state@' }", WebChannelClient::AS_NO_RECHECK_KEY,
          QString() },
        { "{ authState: 'AS_SUCCESSFUL', sessionState: 'old', key: '@key@' }",
          WebChannelClient::AS_SESSION_STATE_MISMATCH, QString() },
        { "{ authState: 'AS_UBID_INVALID', key: '@key@', extra: { nested: [1, 2] } }",
          WebChannelClient::AS_UBID_INVALID, RecheckKey },
        { "{ authState: 'AS_SUCCESSFUL', sessionState: '@state@', key: 12345 }",
          WebChannelClient::AS_SUCCESSFUL, QStringLiteral("12345") },
    };
    // The table covers what only JavaScript can send: the number 0 is read as "0" and names no
    // state, a numeric key arrives as the text "12345", and a nested additional field does not
    // disturb the rest.
    for (const auto& call : calls) {
        const QString record = QString::fromUtf8(call.call)
                                   .replace(QStringLiteral("@state@"), sessionState)
                                   .replace(QStringLiteral("@key@"), RecheckKey);
        // Empties the spy, so that the count and first() below refer to this call alone.
        auth.clear();
        evaluate(QStringLiteral("window.pvoClient.authCallback(%1); true").arg(record));
        // The call crosses the channel asynchronously, so the signal may already have come while
        // evaluate() was waiting. wait() looks only for a new signal and would then time out,
        // hence the count is tested first.
        QVERIFY2(auth.count() == 1 || auth.wait(10000), qPrintable(record));
        QCOMPARE(auth.count(), 1);
        QCOMPARE(auth.first().at(0).toInt(), call.authState);
        QCOMPARE(auth.first().at(1).toString(), call.key);
    }

    QVERIFY2(!log.anyContains(RecheckKey), qPrintable(log.dump()));
    // Shows that debug lines were really captured; otherwise the search for the key above could
    // pass merely because they were switched off.
    QVERIFY(!log.messages(Category, QtDebugMsg).isEmpty());
}

PVO_WEBENGINE_TEST_MAIN(TestWebChannelClient)

#include "tst_webchannel_client.moc"
