#pragma once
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

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The page's own widget (the focus proxy) is watched for Escape, which
    // the engine would otherwise keep: it goes back as on any page, unless
    // a field of the page is being typed in.
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWebPage* m_Page = nullptr;
    SelectionCommands m_Commands;
};
