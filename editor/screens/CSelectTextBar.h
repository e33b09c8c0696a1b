#pragma once
#include "editor/text/CBarTitleView.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {
class NavigationBar;
class NavigationItem;
}

// The selection bar pushed over the editor's navigation bar while code is
// selected: outdent, indent, comment, uncomment, run the selection, close.
// The first ten selection changes are followed 0.1 s later, every later one
// at once.
class CSelectTextBar : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> shiftLeft, shiftRight, addComment, delComment, run, close;
    };
    CSelectTextBar(platform::NavigationBar* bar, const Actions& actions);
    ~CSelectTextBar() override;

    platform::NavigationItem* navigationItem() const { return m_Item; }
    bool isShown() const;
    bool isTop() const;
    // The selection changed: check calls follow, now or deferred.
    void selectionDidChange(const std::function<void()>& check);
    int deferredChecks() const { return m_DeferredChecks; }
    // Shown while there is a selection.
    void follow(bool selected);
    // Taken off the navigation bar, wherever it stands.
    void remove();

private:
    QPointer<platform::NavigationBar> m_Bar;
    platform::NavigationItem* m_Item = nullptr;
    QPointer<CBarTitleView> m_View;
    int m_DeferredChecks = 0;
};
