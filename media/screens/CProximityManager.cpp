/*
 * Gates sensor reports behind a monitoring flag. As isSensorAvailable() returns false, starting
 * leaves the flag off and proximityStateDidChange() returns before recording anything.
 */
#include "media/screens/CProximityManager.h"

CProximityManager::CProximityManager(QObject* parent) : QObject(parent) {}

CProximityManager::~CProximityManager() { stopProximite(); }

bool CProximityManager::isSensorAvailable() { return false; }

void CProximityManager::startProximite()
{
    if (m_IsMonitoring)
        return;
    // Without a sensor the monitor cannot be turned on.
    m_IsMonitoring = isSensorAvailable();
}

void CProximityManager::stopProximite()
{
    if (!m_IsMonitoring)
        return;
    m_IsMonitoring = false;
}

void CProximityManager::proximityStateDidChange(bool isNear)
{
    if (!m_IsMonitoring)
        return;
    onlyStop();
    m_IsNear = isNear;
}
