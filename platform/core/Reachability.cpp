#include "platform/core/Reachability.h"

#include <QNetworkInformation>

#include <atomic>

namespace platform {

namespace {
std::optional<bool> g_answer;
std::atomic<int> g_questions{0};
}

bool Reachability::isReachable()
{
    ++g_questions;
    if (g_answer)
        return *g_answer;
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    default:
        return true;
    }
}

void Reachability::setForTesting(std::optional<bool> answer)
{
    g_answer = answer;
}

int Reachability::questionsForTesting()
{
    return g_questions;
}

} // namespace platform
