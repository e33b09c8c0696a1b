#pragma once

class CWebTab;

// What a browser tab tells the browser.
class TabDelegate {
public:
    virtual ~TabDelegate() = default;
    virtual void selectTab(CWebTab* tab) = 0;
    virtual void closeTab(CWebTab* tab) = 0;
    // The load progress of a tab's page, 0 to 1.
    virtual void changProgressView(double progress) = 0;
    virtual void tabMoved(CWebTab*) {}
    virtual void tabMovedEnd(CWebTab*) {}
};
