// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "shell_stand_in.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPluginLoader>
#include <QWidget>

namespace {

// Plays the shell's part towards a login module: it hands over callbacks, sends JSON messages,
// answers the module's requests and records what it receives. load() or attach() has to supply the
// module first, then connectCallbacks() or connectAndInit() joins the two, and only then does
// send() make sense. The callbacks are static, so they find their object through this pointer,
// which the constructor sets. With several objects alive, the one built last receives the calls.
ShellStandIn* s_current = nullptr;

const QString GetProperties = QStringLiteral("GetProperties");

} // namespace

ShellStandIn::ShellStandIn(QObject* parent)
    : QObject(parent)
{
    // Lets an AuthCall travel as a signal argument through queued connections.
    qRegisterMetaType<ShellStandIn::AuthCall>();
    s_current = this;
}

ShellStandIn::~ShellStandIn()
{
    // An older object may be destroyed after a newer one has taken over. If A and then B are built
    // and A goes first, the pointer must stay on B.
    if (s_current == this)
        s_current = nullptr;
}

QString ShellStandIn::interfaceId()
{
    return QStringLiteral(LoginModuleInterfaceV2_iid);
}

bool ShellStandIn::load(const QString& fileName)
{
    m_loader.reset(new QPluginLoader(fileName));
    // The metadata is read without loading the library, so one with another interface id is
    // refused before its code runs.
    if (m_loader->metaData().value(QLatin1String("IID")).toString() != interfaceId()) {
        m_errorString = QStringLiteral("not a login module (%1)").arg(m_loader->errorString());
        return false;
    }
    // instance() loads the library and returns null on failure. The cast passes null on, so the
    // check below covers both a failed load and an object without the interface.
    m_plugin = m_loader->instance();
    m_module = qobject_cast<pvo::module_v2::LoginModuleInterfaceV2*>(m_plugin.data());
    if (!m_module) {
        m_errorString = QStringLiteral("no %1 object (%2)").arg(interfaceId(), m_loader->errorString());
        return false;
    }
    return true;
}

void ShellStandIn::attach(pvo::module_v2::LoginModuleInterfaceV2* module)
{
    // m_plugin is left alone, so destroyPlugin() does not delete a module passed in here; it stays
    // with the caller.
    m_module = module;
}

QJsonObject ShellStandIn::metaData() const
{
    return m_loader ? m_loader->metaData() : QJsonObject();
}

void ShellStandIn::destroyPlugin()
{
    // The content is taken out of the host's widgets first, while the module can still be asked
    // for it.
    if (QWidget* widget = content()) {
        if (widget->parentWidget())
            widget->setParent(nullptr);
    }
    delete m_plugin.data();
    // From here on content() returns null instead of calling into the deleted module.
    m_module = nullptr;
}

void ShellStandIn::setAppType(int appType)
{
    m_hasAppType = true;
    m_appType = appType;
}

void ShellStandIn::clearAppType()
{
    // The number stays stored but is left out of the answer.
    m_hasAppType = false;
}

void ShellStandIn::setCurrentUser(const User& user)
{
    m_hasUser = true;
    m_user = user;
}

void ShellStandIn::clearCurrentUser()
{
    m_hasUser = false;
    m_user = User();
}

QString ShellStandIn::propertiesAnswer() const
{
    QJsonObject data;
    if (m_hasAppType)
        data.insert(QStringLiteral("AppType"), m_appType);
    if (m_hasUser) {
        // The uid is cast because a JSON value has no constructor for unsigned integers. AppType 2
        // and user ann with uid 1000 give
        // {"Code":0,"Data":{"AppType":2,"CurrentUser":{"Name":"ann","Uid":1000}}}; with neither
        // set, Data is an empty object.
        data.insert(QStringLiteral("CurrentUser"),
                    QJsonObject { { QStringLiteral("Name"), m_user.name },
                                  { QStringLiteral("Uid"), static_cast<qint64>(m_user.uid) } });
    }
    return compact(QJsonObject { { QStringLiteral("Code"), 0 }, { QStringLiteral("Data"), data } });
}

void ShellStandIn::queueAnswers(const QStringList& answers)
{
    m_queuedAnswers.append(answers);
}

void ShellStandIn::setFixedAnswer(const QString& answer)
{
    m_fixedAnswer = answer;
}

void ShellStandIn::connectCallbacks()
{
    connectCallbacks(appData());
}

void ShellStandIn::connectCallbacks(void* appData)
{
    // The module pointer is not checked here or in send(), so a module must have been loaded or
    // attached.
    m_module->setAuthCallback(&ShellStandIn::onAuth);
    m_module->setAppData(appData);
    m_module->setMessageCallback(&ShellStandIn::onMessage);
}

void ShellStandIn::connectAndInit()
{
    // Comes before init(), so that a module which calls back during init() already has its
    // callbacks and data.
    connectCallbacks();
    m_module->init();
}

void ShellStandIn::clearRecords()
{
    // Only the records are emptied; queued and fixed answers stay in force.
    m_requests.clear();
    m_requestAppData.clear();
    m_authCalls.clear();
}

QString ShellStandIn::send(const QString& message)
{
    const QString answer = m_module->message(message);
    // Emitted after the module has returned, so requests it makes while handling the message are
    // signalled before this.
    emit messageSent(message, answer);
    return answer;
}

QString ShellStandIn::changeUser(const User& user)
{
    return send(userChangedMessage(user));
}

QString ShellStandIn::userChangedMessage(const User& user)
{
    const QJsonObject message {
        { QStringLiteral("CmdType"), QStringLiteral("CurrentUserChanged") },
        { QStringLiteral("Data"),
          QJsonObject { { QStringLiteral("Name"), user.name },
                        { QStringLiteral("Uid"), static_cast<qint64>(user.uid) } } },
    };
    return compact(message);
}

QJsonObject ShellStandIn::getConfigs()
{
    return answerData(send(QStringLiteral(R"({"CmdType": "GetConfigs"})")));
}

bool ShellStandIn::isPluginEnabled()
{
    // An answer without the key, or with a value that is not a boolean, counts as false.
    return answerData(send(QStringLiteral(R"({"CmdType": "IsPluginEnabled"})")))
        .value(QLatin1String("IsPluginEnabled"))
        .toBool();
}

QWidget* ShellStandIn::content() const
{
    return m_module ? m_module->content() : nullptr;
}

QLabel* ShellStandIn::titleLabel(const QWidget* content)
{
    // Limited to direct children, so that a label of the same name deeper in the content is not
    // picked up.
    return content ? content->findChild<QLabel*>(QStringLiteral("titleLabel"), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

QLabel* ShellStandIn::tipLabel(const QWidget* content)
{
    return content ? content->findChild<QLabel*>(QStringLiteral("tipLabel"), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

QWidget* ShellStandIn::qrStateFrame(const QWidget* content)
{
    if (!content)
        return nullptr;
    for (QWidget* child : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Compared by name, so the class itself need not be known here. A subclass would not
        // match, since className() gives the object's own class.
        if (qstrcmp(child->metaObject()->className(), "QrStateFrame") == 0)
            return child;
    }
    return nullptr;
}

QWidget* ShellStandIn::frameChild(const QWidget* content, const char* name)
{
    QWidget* frame = qrStateFrame(content);
    // Searches at any depth below the frame, unlike the label lookups above.
    return frame ? frame->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

QString ShellStandIn::compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString ShellStandIn::oneLine(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that does not parse as JSON is returned as it came.
    return document.isNull() ? text : QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

QJsonObject ShellStandIn::answerData(const QString& answer)
{
    // Invalid JSON, a missing "Data" or one that is not an object all end in an empty object.
    return QJsonDocument::fromJson(answer.toUtf8()).object().value(QLatin1String("Data")).toObject();
}

QString ShellStandIn::answer(const QString& request)
{
    // Queued answers go first, whatever the request, and each serves one request. With two queued,
    // the third request falls through to the fixed answer or the rules below.
    if (!m_queuedAnswers.isEmpty())
        return m_queuedAnswers.takeFirst();
    // Tests for null, not for empty: an empty string can be set as the fixed answer, and a null
    // one switches it off.
    if (!m_fixedAnswer.isNull())
        return m_fixedAnswer;
    const QJsonObject object = QJsonDocument::fromJson(request.toUtf8()).object();
    if (object.value(QLatin1String("CmdType")).toString() == GetProperties)
        return propertiesAnswer();
    return QStringLiteral("{}");
}

QString ShellStandIn::onMessage(const QString& message, void* appData)
{
    ShellStandIn* shell = s_current;
    if (!shell)
        return QString();
    // Recorded before the answer is worked out, so receivers of requestAnswered find the request
    // already in the list. The two lists grow together, and an index means the same request in
    // both.
    shell->m_requests.append(message);
    shell->m_requestAppData.append(appData);
    const QString answer = shell->answer(message);
    emit shell->requestAnswered(message, answer);
    return answer;
}

void ShellStandIn::onAuth(const pvo::module_v2::AuthCallbackData* data, void* appData)
{
    ShellStandIn* shell = s_current;
    if (!shell)
        return;
    AuthCall call;
    // A call without data is still recorded, with result -1 and the other data fields left at
    // their defaults.
    call.result = data ? data->result : -1;
    if (data) {
        call.account = data->account;
        call.reserved1 = data->reserved1;
        call.reserved2 = data->reserved2;
        call.reserved3 = data->reserved3;
    }
    call.appData = appData;
    shell->m_authCalls.append(call);
    emit shell->authenticated(call);
}
