#pragma once
// Notes the first paint of a view that shows what is asked for (the
// condition is checked as the paint begins).
#include <QEvent>
#include <QObject>

#include <functional>

class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool()> shows) : m_shows(std::move(shows)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !painted)
            painted = m_shows();
        return false;
    }
    bool painted = false;

private:
    std::function<bool()> m_shows;
};
