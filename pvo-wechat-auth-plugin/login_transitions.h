// SPDX-FileCopyrightText: 2026 Orvane
//
// SPDX-License-Identifier: MIT

#pragma once

#include "hint_type.h"

#include <QList>

// The login flow in one table: for the state of the current load cycle and an event, the state it goes to,
// the hint the view shows and what is done, with the delay of what is done later. The first row that
// matches counts; an event without a row changes nothing.
class LoginTransitions
{
public:
    enum State {
        // No cycle yet, or a login outcome came.
        Idle,
        // A cycle looks up the binding id; the page on screen, if any, is the replaced one.
        LookingUp,
        // The cycle's page is loading; the load time-out runs.
        Loading,
        // The page reported its code, which is on screen.
        Shown,
        // The page erred before it reported: the reaction to the error is due; its report is held back.
        LoadingErred,
        // The page erred after it reported: the reaction is due; the code stays meanwhile.
        ShownErred,
        // The reaction to the error of a page that had not reported loaded nothing (no full connectivity):
        // the page's report is still held back, and the load time-out bounds the wait.
        Held,
        // The page's renderer died: a fresh cycle follows.
        Reviving,
        // An error hint is shown; a refresh or the network starts anew.
        Failed,
        // In rows only: any state, and the state unchanged.
        AnyState,
        SameState,
    };

    enum Event {
        Refresh, // loadQrUrl: the user, a loading period's end, the network, a reaction
        BindingFound,
        BindingEmpty,
        BindingUnbound,
        AddressRefused,
        PageLoaded,
        PageLoadFailed,
        ReloadsUsedUp, // PageLoadFailed or RendererDied past the automatic reloads
        Report, // the page's qrcodeLoadFinished
        ScriptError,
        ErrorReactionDue,
        ErrorsUsedUp, // ErrorReactionDue past the reloads for script errors
        LoadTimeout,
        RendererDied,
        ReviveDue,
        SnapshotBlank,
        AuthError, // the page reported an authentication state other than success
        LoginSucceeded,
        LoginFailed,
        LoginRejected, // the check answered for a page of another user
        ConnectivityLost,
        ConnectivityRegained, // while the view is visible
        ReconnectDue,
        StartAfterShow,
        LoadingPeriodOver,
        Hidden,
    };

    // The stored connectivity a row asks for.
    enum Network { AnyNetwork, Online, Offline };
    // The hint on screen a row asks for.
    enum Showing { AnyHint, ShowingGettingQrcode, ShowingScanQrcode, ShowingNetworkFailure };

    // Hints beyond QR_AUTH::HintType.
    static constexpr int KeepHint = -1;
    // HT_NETWORK_FAILURE, unless a loading period still waits for the network with HT_GETTING_QRCODE.
    static constexpr int NetworkErrorView = -2;
    // The hint of the authentication state the page reported.
    static constexpr int AuthStateHint = -3;

    enum Action {
        NoAction,
        KeepLoading, // "Qrcode url is loading, do nothing"
        StartCycle, // a new cycle with a binding-id lookup replaces the current one
        LoadPage, // the page address is loaded; the load time-out starts
        ScheduleReload, // the same address again after the delay; counts one automatic reload
        ResetReloads, // a page loaded
        ScheduleErrorReaction, // the reaction to a script error after the delay
        StopLoadTimeout,
        ShowCode, // the time-out stops, the error and renderer counts start anew
        ScheduleRevive, // counts an automatic reload and a renderer death; a fresh cycle after the delay
        CountRendererDeath, // counts them, and nothing follows
        GiveUp, // the counts of automatic reloads and renderer deaths start anew
        GiveUpErrors, // the count of script errors starts anew
        ResetRendererDeaths,
        EmitAuthFinished,
        StartReconnectDelay,
        StartLoadingPeriod,
        RefreshNow, // loadQrUrl at once
    };

    struct Row
    {
        State from;
        Event event;
        Network network;
        Showing showing;
        State to;
        int hint;
        Action action;
        int delayMs;
    };

    static const QList<Row>& rows();
    // The row for the state and event, or null; online is the stored connectivity's test for 4.
    static const Row* find(State state, Event event, bool online, QR_AUTH::HintType showing);

    static const char* stateName(State state);
    static const char* eventName(Event event);
    static const char* actionName(Action action);
};
