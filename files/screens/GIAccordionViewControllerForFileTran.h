#pragma once
#include "files/screens/GIAccordionViewController.h"

#include <QPointer>

#include <functional>

// The browser from which files are sent to nearby devices: the file
// manager whose bars hold "send" buttons (the whole folder, the search
// results, or the selection with select-all and invert).
class GIAccordionViewControllerForFileTran : public GIAccordionViewController {
public:
    static GIAccordionViewControllerForFileTran* createAccordionViewController(
        const QString& fullPath, bool andIsEdit, bool andIsEditText, const QString& scrollToFileName = QString());
    using GIAccordionViewController::GIAccordionViewController;

    QScrollArea* getNormalMenuView() override;
    QScrollArea* getSearchMenuView() override;
    QScrollArea* getEditMenuView() override;
    // A folder opens as another sending browser.
    void openFolderPage(const QString& path) override;

private:
    struct SendBarButton {
        int x;
        const char* textKey;
        const char* image; // null: text only
        std::function<void()> action;
    };
    static QScrollArea* makeSendBar(const QList<SendBarButton>& buttons, int contentWidth);

    QPointer<QScrollArea> m_SendNormalBar;
    QPointer<QScrollArea> m_SendSearchBar;
    QPointer<QScrollArea> m_SendEditBar;
};
