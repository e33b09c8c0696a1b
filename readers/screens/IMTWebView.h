#pragma once
#include <QColor>
#include <QWebEngineView>

#include <functional>

class CWebPage;

// The web view of a browser tab. Its context menu offers to run the
// selected text or save it as a script when the browser allows it.
class IMTWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit IMTWebView(QWidget* parent = nullptr);
    // A view showing a page of its own kind (the view takes it).
    IMTWebView(CWebPage* page, QWidget* parent);

    CWebPage* webPage() const { return m_Page; }

    struct SelectionCommands {
        QString runTitle;
        QString saveTitle;
        std::function<void()> run;
        std::function<void()> save;
    };
    void setSelectionCommands(const SelectionCommands& commands) { m_Commands = commands; }
    // The selected text as the page gives it, no-break spaces made plain.
    void getSelectedText(const std::function<void(const QString&)>& done);
    // The ground behind the page: the theme's background while nothing is
    // drawn and behind pages whose text reads on it; white behind a page
    // without a background of its own whose text would not read on the
    // theme's (plain text in a dark theme). Again when the theme changes.
    void applyGround();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The page's own widget (the focus proxy) is watched for Escape, which
    // the engine would otherwise keep: it goes back as on any page, unless
    // a field of the page is being typed in.
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks the shown page whether it has a background and what colour its
    // text has.
    void checkPageGround();

    CWebPage* m_Page = nullptr;
    SelectionCommands m_Commands;
    // The text colour of the shown page when it has no background of its
    // own; invalid while that is not known, or when it has one.
    QColor m_PlainPageInk;
};
