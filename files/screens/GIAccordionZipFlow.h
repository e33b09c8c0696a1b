#pragma once
#include "foundation/ui/DoThingsResult.h"

#include <QString>

class CFileBrowserState;
class GIAccordionViewController;
class QScrollArea;
class QWidget;
namespace platform {
class AlertController;
}

// The file manager's zip and unzip flows: the zip menu of the bars and of a
// long press, the password prompts, a tapped archive, and the answers of
// the jobs "zipfiles", "zipselectfiles" and "unzipfiles" that the screen
// hands back here. Owned by the screen.
class GIAccordionZipFlow {
public:
    // What a zip menu packs: the shown folder, the search results or the
    // selection.
    enum MenuType { kZipMenuNone = 0, kZipMenuFolder = 1, kZipMenuSearch = 2, kZipMenuSelection = 3 };

    GIAccordionZipFlow(GIAccordionViewController& screen, CFileBrowserState& state);

    void zipAllFiles(QWidget* sender);
    void zipAllSearchFiles(QWidget* sender);
    void zipAllSelectFiles(QWidget* sender);
    // The answer of a zip menu ("zipNOEncode" or "zipEncode") for what the
    // menu type names.
    void zipSelectFiles(bool withPassword);
    void setMenuType(MenuType type) { m_FpPopViewType = type; }
    void createPassWordZipWithAlertView(platform::AlertController* alert);
    void createPassWordUNZipWithAlertView(platform::AlertController* alert);
    void openZipArchive(const QString& path);
    // The zip button of a bar (null when it has none).
    static QWidget* zipButtonOf(QScrollArea* bar);

    // The answers of the zip jobs; false for other keys.
    bool answerZipJob(const DoThingsResult& result, bool stopped);
    bool showZipProgress(const DoThingsResult& result);

private:
    void showZipMenu(QWidget* sender);
    void startZipJob(const QString& password, bool withPassword);
    void startUnzipJob(const QString& path, const QString& password, bool withPassword);

    GIAccordionViewController& m_Screen;
    CFileBrowserState& m_State;
    MenuType m_FpPopViewType = kZipMenuNone;
    QString m_CopyUnZipFileFullPath;
};
