#pragma once
// Runs a script in a web view's page and waits for its value.
#include "tests/support/TestSupport.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace testsupport {

inline QVariant evalJs(QWebEngineView* view, const QString& script)
{
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; })) << script.toStdString();
    return result;
}

// Whether the view shows the page at its address, loaded. The view names the
// address of a load from its start on, while the document before it (on a
// new view the empty first one, always complete) still answers scripts until
// the new one arrives: the address and the document are checked to be one.
inline bool showsLoadedPage(QWebEngineView* view)
{
    const QUrl url = view->url();
    if (!url.isValid() || url.isEmpty() || view->page()->isLoading())
        return false;
    const QVariantList document =
        evalJs(view, QStringLiteral("[location.href, document.readyState]")).toList();
    return document.size() == 2 && QUrl(document.at(0).toString()) == url
           && document.at(1).toString() == QLatin1String("complete");
}

} // namespace testsupport
