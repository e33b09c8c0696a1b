#pragma once
#include <QObject>

// Turns the proximity monitor on and off and records each change of its
// state. A desktop has no proximity sensor: turning it on leaves it off,
// and no change ever arrives.
class CProximityManager : public QObject {
    Q_OBJECT
public:
    explicit CProximityManager(QObject* parent = nullptr);
    ~CProximityManager() override;

    // Whether this machine has a proximity sensor (never on a desktop).
    static bool isSensorAvailable();

    // On only when off, off only when on.
    void startProximite();
    void stopProximite();
    bool isProximityMonitoring() const { return m_IsMonitoring; }
    // The last reported state: something is near the sensor.
    bool isNear() const { return m_IsNear; }

    // A change reported by the sensor.
    void proximityStateDidChange(bool isNear);
    void onlyStop() {}
    void reStartPlay() {}

private:
    bool m_IsMonitoring = false;
    bool m_IsNear = false;
};
