#pragma once
#include <QUrl>

class ViewBookmarkViewController;

// What the bookmark list tells the browser.
class ViewBookmarkDelegate {
public:
    virtual ~ViewBookmarkDelegate() = default;
    virtual void openThisURL(const QUrl& url) = 0;
    virtual void dismissViewBookmMarkViewController(ViewBookmarkViewController* list) = 0;
};
