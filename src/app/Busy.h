#pragma once

namespace planivo {

// What the data layer tells the user interface while a database call runs: the
// window shows its database-wait pointer. The data layer knows only this interface.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void callStarted() = 0;
    virtual void callEnded() = 0;

    // The indicator in use; none until the user interface installs one.
    static BusyIndicator* installed();
    static void install(BusyIndicator* indicator);
};

// Marks one database call for as long as it lives.
class BusyScope {
public:
    BusyScope() : m_indicator(BusyIndicator::installed())
    {
        if (m_indicator)
            m_indicator->callStarted();
    }
    ~BusyScope()
    {
        if (m_indicator)
            m_indicator->callEnded();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyIndicator* m_indicator;
};

} // namespace planivo
