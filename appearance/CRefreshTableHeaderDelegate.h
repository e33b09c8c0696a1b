#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;

// The owner of a pull-to-refresh header or footer. The optional methods
// answer std::nullopt when the owner has nothing to say.
class CRefreshTableHeaderDelegate {
public:
    virtual ~CRefreshTableHeaderDelegate() = default;
    // Start reloading.
    virtual void egoRefreshTableHeaderDidTriggerRefresh(QWidget* view) = 0;
    // Whether a reload is under way.
    virtual bool egoRefreshTableHeaderDataSourceIsLoading(QWidget* view) = 0;
    // The time to show as the last update.
    virtual std::optional<QDateTime> egoRefreshTableHeaderDataSourceLastUpdated(QWidget*) { return std::nullopt; }
    // The owner's own text for a state (0 pulled past, 1 normal, 2 loading).
    virtual std::optional<QString> stateLabelText(int) { return std::nullopt; }
    // The owner's own prefix of the last-update line.
    virtual std::optional<QString> updateStateLabelText() { return std::nullopt; }
};
