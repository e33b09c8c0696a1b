#pragma once
#include <QList>
#include <QString>
#include <memory>

namespace platform {

// The idle timer: while it is disabled the desktop's screen saver (and its
// lock) is held off. The real one is used unless a test installs another.
class IdleTimer {
public:
    virtual ~IdleTimer() = default;
    virtual void setIdleTimerDisabled(bool disabled) = 0;
    virtual bool isIdleTimerDisabled() const = 0;

    static IdleTimer* current();
    // Null restores the real one.
    static void install(std::unique_ptr<IdleTimer> timer);
};

// Asks org.freedesktop.ScreenSaver on the session bus to inhibit the screen
// saver; without that service nothing happens and nothing fails.
class DBusIdleTimer : public IdleTimer {
public:
    DBusIdleTimer();
    ~DBusIdleTimer() override;
    void setIdleTimerDisabled(bool disabled) override;
    bool isIdleTimerDisabled() const override { return m_disabled; }

private:
    struct Impl;
    std::shared_ptr<Impl> d;
    bool m_disabled = false;
};

// Records what it was told (tests).
class RecordingIdleTimer : public IdleTimer {
public:
    void setIdleTimerDisabled(bool disabled) override
    {
        m_disabled = disabled;
        calls.append(disabled);
    }
    bool isIdleTimerDisabled() const override { return m_disabled; }
    QList<bool> calls;

private:
    bool m_disabled = false;
};

} // namespace platform
