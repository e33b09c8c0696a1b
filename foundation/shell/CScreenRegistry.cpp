/*
 * Keeps one process-wide set of tabs and pages, made at first use and shared by the static
 * functions.
 */
#include "foundation/shell/CScreenRegistry.h"

namespace {

struct Registry {
    QList<CScreenRegistry::Tab> tabs;
    CScreenRegistry::Pages pages;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void CScreenRegistry::addTab(const Tab& tab)
{
    QList<Tab>& tabs = registry().tabs;
    for (Tab& t : tabs) {
        if (t.name == tab.name) {
            // Replacing keeps the position: adding A, B and then A again leaves A first.
            t = tab;
            return;
        }
    }
    tabs << tab;
}

QList<CScreenRegistry::Tab> CScreenRegistry::tabs()
{
    return registry().tabs;
}

CScreenRegistry::Pages& CScreenRegistry::pages()
{
    // A reference, so callers fill in the shared pages directly.
    return registry().pages;
}

void CScreenRegistry::clearForTesting()
{
    registry() = Registry();
}
