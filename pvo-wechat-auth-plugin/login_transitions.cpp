// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#include "login_transitions.h"

using namespace QR_AUTH;

namespace {

using T = LoginTransitions;

// Holds the login flow as data: one list of rows that says, for a state and an event, where to go,
// which hint to show and what to do. find() scans it from the top and gives back the first row
// that fits the state, event, connectivity and hint on screen, so the order of the rows is part of
// the logic. Nothing here runs a timer or changes a state; the caller carries out the row it gets.
// The name methods turn enum values into text by position, which ties their lists to the order of
// the enums in the header.
constexpr int LoadTimeoutMs = 10000;
// Used only when the view is shown without full connectivity; with it, StartAfterShow refreshes at
// once and no period runs.
constexpr int LoadingPeriodMs = 10000;
// Waited before the same address is loaded again. The rows that use it leave state and hint as
// they are, so a failed load by itself changes nothing on screen.
constexpr int ReloadAfterFailureMs = 2000;
// Further errors of a page within this time cost nothing more: the first moves Loading to
// LoadingErred or Shown to ShownErred, and there another ScriptError has no action.
constexpr int ScriptErrorReactionMs = 2000;
// After this wait ReviveDue asks for a refresh, which then matches the AnyState row and starts a
// new cycle, as Reviving is neither LookingUp nor Loading.
constexpr int ReloadAfterRendererDeathMs = 2000;
// If the network goes again within this time, ReconnectDue finds no row, as its only row asks for
// On, and no refresh is made.
constexpr int ReloadAfterConnectedMs = 2000;

// The states that hold a page of the current cycle.
const QList<T::State> PageStates = { T::Loading, T::LoadingErred, T::Held, T::Shown, T::ShownErred };

// Row columns: from, event, network, hint on screen, to, hint shown, action, delay of the action.
constexpr T::Network AnyNet = T::AnyNetwork;
constexpr T::Network On = T::Online;
constexpr T::Network Off = T::Offline;
constexpr T::Showing AnyHint = T::AnyHint;
constexpr T::Showing Getting = T::ShowingGettingQrcode;
constexpr T::Showing Scanning = T::ShowingScanQrcode;
constexpr T::Showing NoNetwork = T::ShowingNetworkFailure;
// A marker, not a HintType: find() hands it out as it is, so whoever applies a row must test for
// it before using the column as a hint.
constexpr int Keep = T::KeepHint;

// Rows for a single state have to stand above the AnyState row of the same event. With the
// AnyState row for Refresh first, a refresh during LookingUp or Loading would start a new cycle
// instead of leaving the one under way. A pair without a row is a decision too: BindingFound has a
// row for LookingUp only, so an answer that comes in another state is dropped. The from and to
// columns are both State, and hint and delay both int, so the compiler does not notice when the
// values of such a pair are swapped.
QList<T::Row> buildRows()
{
    // clang-format off
    QList<T::Row> rows = {
        // A load is under way: the refresh only shows the spinner again.
        { T::LookingUp,    T::Refresh,              AnyNet, AnyHint,  T::SameState,    HT_GETTING_QRCODE,      T::KeepLoading,           0 },
        { T::Loading,      T::Refresh,              AnyNet, AnyHint,  T::SameState,    HT_GETTING_QRCODE,      T::KeepLoading,           0 },
        { T::AnyState,     T::Refresh,              AnyNet, AnyHint,  T::LookingUp,    HT_GETTING_QRCODE,      T::StartCycle,            0 },

        // The binding id, and the configured address.
        { T::LookingUp,    T::BindingEmpty,         On,     AnyHint,  T::Failed,       HT_QRCODE_FAILED,       T::NoAction,              0 },
        { T::LookingUp,    T::BindingEmpty,         Off,    AnyHint,  T::Failed,       HT_NETWORK_FAILURE,     T::NoAction,              0 },
        { T::LookingUp,    T::BindingUnbound,       AnyNet, AnyHint,  T::Failed,       HT_YRAID_UNBOUND_LOCAL, T::NoAction,              0 },
        { T::LookingUp,    T::AddressRefused,       AnyNet, AnyHint,  T::Failed,       HT_SERVER_ABNORMAL,     T::NoAction,              0 },
        { T::LookingUp,    T::BindingFound,         AnyNet, AnyHint,  T::Loading,      Keep,                   T::LoadPage,              LoadTimeoutMs },

        // Page loads, and the automatic reloads of the same address after a failed one. A load time-out
        // does not end them: the count does.
        { T::AnyState,     T::PageLoaded,           AnyNet, AnyHint,  T::SameState,    Keep,                   T::ResetReloads,          0 },
        { T::Loading,      T::PageLoadFailed,       AnyNet, AnyHint,  T::SameState,    Keep,                   T::ScheduleReload,        ReloadAfterFailureMs },
        { T::Held,         T::PageLoadFailed,       AnyNet, AnyHint,  T::SameState,    Keep,                   T::ScheduleReload,        ReloadAfterFailureMs },
        { T::Shown,        T::PageLoadFailed,       AnyNet, AnyHint,  T::SameState,    Keep,                   T::ScheduleReload,        ReloadAfterFailureMs },
        { T::Failed,       T::PageLoadFailed,       AnyNet, AnyHint,  T::SameState,    Keep,                   T::ScheduleReload,        ReloadAfterFailureMs },
        { T::Failed,       T::ReloadsUsedUp,        AnyNet, AnyHint,  T::SameState,    HT_SERVER_ABNORMAL,     T::GiveUp,                0 },

        // The page's report of its code: shown only when nothing erred on the page.
        { T::Loading,      T::Report,               AnyNet, AnyHint,  T::Shown,        HT_SCAN_QRCODE,         T::ShowCode,              0 },
        { T::Shown,        T::Report,               AnyNet, AnyHint,  T::SameState,    Keep,                   T::ShowCode,              0 },
        { T::LoadingErred, T::Report,               AnyNet, AnyHint,  T::SameState,    Keep,                   T::NoAction,              0 },
        { T::Held,         T::Report,               AnyNet, AnyHint,  T::SameState,    Keep,                   T::NoAction,              0 },
        { T::Failed,       T::Report,               AnyNet, AnyHint,  T::SameState,    Keep,                   T::StopLoadTimeout,       0 },

        // Script errors: one reaction per page, 2 s later; the third gives up. The load time-out waits for
        // the reaction.
        { T::Loading,      T::ScriptError,          AnyNet, AnyHint,  T::LoadingErred, Keep,                   T::ScheduleErrorReaction, ScriptErrorReactionMs },
        { T::Held,         T::ScriptError,          AnyNet, AnyHint,  T::LoadingErred, Keep,                   T::ScheduleErrorReaction, ScriptErrorReactionMs },
        { T::Shown,        T::ScriptError,          AnyNet, AnyHint,  T::ShownErred,   Keep,                   T::ScheduleErrorReaction, ScriptErrorReactionMs },
        { T::LoadingErred, T::ScriptError,          AnyNet, AnyHint,  T::SameState,    Keep,                   T::NoAction,              0 },
        { T::ShownErred,   T::ScriptError,          AnyNet, AnyHint,  T::SameState,    Keep,                   T::NoAction,              0 },
        { T::LoadingErred, T::ErrorReactionDue,     On,     AnyHint,  T::SameState,    Keep,                   T::RefreshNow,            0 },
        { T::ShownErred,   T::ErrorReactionDue,     On,     AnyHint,  T::SameState,    Keep,                   T::RefreshNow,            0 },
        { T::LoadingErred, T::ErrorReactionDue,     Off,    AnyHint,  T::Held,         Keep,                   T::NoAction,              0 },
        { T::ShownErred,   T::ErrorReactionDue,     Off,    AnyHint,  T::Shown,        Keep,                   T::NoAction,              0 },
        { T::AnyState,     T::ErrorsUsedUp,         On,     AnyHint,  T::Failed,       HT_SERVER_ABNORMAL,     T::GiveUpErrors,          0 },
        { T::AnyState,     T::ErrorsUsedUp,         Off,    AnyHint,  T::Failed,       HT_NETWORK_FAILURE,     T::GiveUpErrors,          0 },

        // No code within 10 s of loading the address.
        { T::AnyState,     T::LoadTimeout,          On,     Getting,  T::Failed,       HT_SERVER_ABNORMAL,     T::ResetRendererDeaths,   0 },
        { T::AnyState,     T::LoadTimeout,          Off,    Getting,  T::Failed,       T::NetworkErrorView,    T::ResetRendererDeaths,   0 },
        { T::AnyState,     T::LoadTimeout,          AnyNet, AnyHint,  T::Failed,       Keep,                   T::NoAction,              0 },

        // The renderer died (the rows of the page states follow): its code goes at once, and a fresh cycle,
        // with a new renderer, follows; counted as a failed load. A cycle that looks up loads a new one anyway.
        { T::LookingUp,    T::RendererDied,         AnyNet, AnyHint,  T::SameState,    HT_GETTING_QRCODE,      T::NoAction,              0 },
        { T::Reviving,     T::ReviveDue,            AnyNet, AnyHint,  T::SameState,    Keep,                   T::RefreshNow,            0 },

        // A code that stays blank is not shown.
        { T::Shown,        T::SnapshotBlank,        AnyNet, Scanning, T::Failed,       HT_QRCODE_FAILED,       T::NoAction,              0 },
        { T::ShownErred,   T::SnapshotBlank,        AnyNet, Scanning, T::Failed,       HT_QRCODE_FAILED,       T::NoAction,              0 },

        // Outcomes. An error state of the page replaced during a lookup is the old page's.
        { T::LookingUp,    T::AuthError,            AnyNet, AnyHint,  T::SameState,    Keep,                   T::NoAction,              0 },
        { T::AnyState,     T::AuthError,            AnyNet, AnyHint,  T::Failed,       T::AuthStateHint,       T::NoAction,              0 },
        { T::AnyState,     T::LoginSucceeded,       AnyNet, AnyHint,  T::Idle,         HT_AUTH_SUCCESS,        T::EmitAuthFinished,      0 },
        { T::AnyState,     T::LoginFailed,          AnyNet, AnyHint,  T::Idle,         HT_VERIFY_FAILED,       T::NoAction,              0 },
        { T::AnyState,     T::LoginRejected,        AnyNet, AnyHint,  T::Idle,         HT_VERIFY_FAILED,       T::NoAction,              0 },

        // The network, the view's showing and hiding, and the loading period.
        { T::AnyState,     T::ConnectivityLost,     AnyNet, AnyHint,  T::SameState,    HT_NETWORK_FAILURE,     T::NoAction,              0 },
        { T::AnyState,     T::ConnectivityRegained, AnyNet, AnyHint,  T::SameState,    HT_GETTING_QRCODE,      T::StartReconnectDelay,   ReloadAfterConnectedMs },
        { T::AnyState,     T::ReconnectDue,         On,     AnyHint,  T::SameState,    Keep,                   T::RefreshNow,            0 },
        { T::AnyState,     T::StartAfterShow,       On,     AnyHint,  T::SameState,    Keep,                   T::RefreshNow,            0 },
        { T::AnyState,     T::StartAfterShow,       Off,    AnyHint,  T::SameState,    HT_GETTING_QRCODE,      T::StartLoadingPeriod,    LoadingPeriodMs },
        { T::AnyState,     T::LoadingPeriodOver,    On,     Getting,  T::SameState,    Keep,                   T::RefreshNow,            0 },
        { T::AnyState,     T::LoadingPeriodOver,    Off,    Getting,  T::SameState,    T::NetworkErrorView,    T::NoAction,              0 },
        // The period's read finds full connectivity, which it stores without a change to react to, while
        // the network failure shows: the network is back, and nothing else would say so.
        { T::AnyState,     T::LoadingPeriodOver,    On,     NoNetwork, T::SameState,   Keep,                   T::RefreshNow,            0 },
        { T::AnyState,     T::Hidden,               AnyNet, AnyHint,  T::SameState,    HT_GETTING_QRCODE,      T::NoAction,              0 },
    };
    // Adds three rows for each of the five page states, 15 in all. They can stand at the end
    // because no AnyState row for RendererDied or ReloadsUsedUp comes before them to take the
    // match.
    for (const T::State state : PageStates) {
        // Reviving also keeps out late news of the dead page: Report, PageLoadFailed and
        // ScriptError have no row for that state.
        rows.append({ state,   T::RendererDied,         On,     AnyHint,  T::Reviving,     HT_GETTING_QRCODE,      T::ScheduleRevive,        ReloadAfterRendererDeathMs });
        // Nothing is scheduled here: without full connectivity a new cycle has to wait for the
        // network's return or for a refresh.
        rows.append({ state,   T::RendererDied,         Off,    AnyHint,  T::Failed,       T::NetworkErrorView,    T::CountRendererDeath,    0 });
        // Failed has its own row for this event in the table above, because a failed load is
        // retried in that state as well. In Idle, LookingUp and Reviving the event has no row.
        rows.append({ state,   T::ReloadsUsedUp,        AnyNet, AnyHint,  T::Failed,       HT_SERVER_ABNORMAL,     T::GiveUp,                0 });
    }
    // clang-format on
    return rows;
}

// The value is used as a position, so the enum's values have to run from 0 without gaps. The
// list's array lives only for the call, but the returned pointer is to a string literal, which
// lasts as long as the code is loaded.
template<typename E> const char* nameOf(E value, std::initializer_list<const char*> names)
{
    const int index = int(value);
    // A value outside the list, such as 11 against the 11 state names, gives "?" instead of a read
    // past the end.
    return index >= 0 && index < int(names.size()) ? names.begin()[index] : "?";
}

} // namespace

const QList<LoginTransitions::Row>& LoginTransitions::rows()
{
    // Built at the first call; a second thread that comes meanwhile waits until it is complete.
    // buildRows() reads PageStates, which is itself filled during static initialisation, so no
    // static initialiser elsewhere may call this earlier: the page states might not be there yet.
    static const QList<Row> table = buildRows();
    return table;
}

// The scan stops at the first fit, so a general row is the fallback for the narrower ones above
// it. Take LoadTimeout in Loading while online: with HT_GETTING_QRCODE showing, the first
// LoadTimeout row fits and gives HT_SERVER_ABNORMAL. With HT_SCAN_QRCODE showing, the first is
// skipped for its hint and the second for its network, and the third gives Failed, keeps the hint
// and asks for no action.
const LoginTransitions::Row* LoginTransitions::find(State state, Event event, bool online, HintType showing)
{
    for (const Row& row : rows()) {
        // AnyState is a wildcard in the row only: a caller that passed it as the state would match
        // just the AnyState rows.
        if (row.event != event || (row.from != AnyState && row.from != state))
            continue;
        // AnyNetwork passes both tests, whichever value online has.
        if ((row.network == Online && !online) || (row.network == Offline && online))
            continue;
        // AnyHint passes because it is none of the three named here. A new Showing value needs its
        // own test in this condition, or its rows would fit every hint.
        if ((row.showing == ShowingGettingQrcode && showing != HT_GETTING_QRCODE)
            || (row.showing == ShowingScanQrcode && showing != HT_SCAN_QRCODE)
            || (row.showing == ShowingNetworkFailure && showing != HT_NETWORK_FAILURE))
            continue;
        // Points into the static table, which does not change once built: the pointer stays valid
        // between calls and is not the caller's to delete.
        return &row;
    }
    // An ordinary result, not an error: Report in Idle, for instance, has no row. The caller has
    // to test for null before it reads a column.
    return nullptr;
}

const char* LoginTransitions::stateName(State state)
{
    // Held has the value 6 and so takes the seventh entry. A state added to the enum needs its
    // name at the same place here, or the states from there on get wrong names.
    return nameOf(state,
                  { "Idle", "LookingUp", "Loading", "Shown", "LoadingErred", "ShownErred", "Held", "Reviving",
                    "Failed", "AnyState", "SameState" });
}

const char* LoginTransitions::eventName(Event event)
{
    // The 26 names stand in the order of the Event enum, from Refresh at 0 to Hidden at 25.
    // Swapping two of them would change only the text, not the flow.
    return nameOf(event,
                  { "Refresh",
                    "BindingFound",
                    "BindingEmpty",
                    "BindingUnbound",
                    "AddressRefused",
                    "PageLoaded",
                    "PageLoadFailed",
                    "ReloadsUsedUp",
                    "Report",
                    "ScriptError",
                    "ErrorReactionDue",
                    "ErrorsUsedUp",
                    "LoadTimeout",
                    "RendererDied",
                    "ReviveDue",
                    "SnapshotBlank",
                    "AuthError",
                    "LoginSucceeded",
                    "LoginFailed",
                    "LoginRejected",
                    "ConnectivityLost",
                    "ConnectivityRegained",
                    "ReconnectDue",
                    "StartAfterShow",
                    "LoadingPeriodOver",
                    "Hidden" });
}

const char* LoginTransitions::actionName(Action action)
{
    // RefreshNow, the last of the 18 names, has the value 17. An action added only at the end of
    // the enum would read "?"; one inserted in the middle would shift the names after it.
    return nameOf(action,
                  { "NoAction", "KeepLoading", "StartCycle", "LoadPage", "ScheduleReload", "ResetReloads",
                    "ScheduleErrorReaction", "StopLoadTimeout", "ShowCode", "ScheduleRevive",
                    "CountRendererDeath", "GiveUp", "GiveUpErrors", "ResetRendererDeaths", "EmitAuthFinished",
                    "StartReconnectDelay", "StartLoadingPeriod", "RefreshNow" });
}
