#pragma once

namespace planivo {

// What the data layer tells the user interface while a database call runs: the
// windows show the database-wait pointer and take no clicks; what is typed meanwhile waits
// for the call to end, but Esc, which cancels it, as the close box does.
// The data layer knows only this interface.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void callStarted() = 0;
    virtual void callEnded() = 0;

    // The indicator in use; none until the user interface installs one.
    static BusyIndicator* installed();
    static void install(BusyIndicator* indicator);
};

// Marks one database call for as long as it lives. Calls nest: an open that connects
// first is one call to the user.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyIndicator* m_indicator;
};

// True while a database call runs (the event loop goes on meanwhile).
bool databaseCallInProgress();
// The user's cancel (Esc, or closing the window): the call in progress fails as
// cancelled by the user. Does nothing when no call runs; the next call starts afresh.
void cancelDatabaseCall();
// How many times the call in progress was cancelled: a second Esc while the server has
// not yet answered the first gives up waiting for it.
int databaseCallCancels();

} // namespace planivo
