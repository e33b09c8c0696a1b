#pragma once
#include "foundation/ui/DoThingsResult.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class CFileBrowserState;
class CPhpickImageBase;
class GIAccordionViewController;

// The file manager's imports into the shown folder: picked documents are
// copied at once, pictures, videos and songs by worker jobs whose answers
// the screen hands back here; nothing replaces a file. Owned by the screen.
class GIAccordionImports {
public:
    GIAccordionImports(GIAccordionViewController& screen, CFileBrowserState& state);

    void showTheiCloudForGet();
    void documentPicker(const QStringList& didPickDocumentsAtURLs);
    void photoFromCamera();
    void videoStart();
    void photoFromLibrary();
    void getVedioFromLibrary();
    void getTheMusic();
    // Records from the microphone with the recording panel over the screen;
    // the recording becomes "recordvoice_N.wav" in the folder.
    void recordVoice();
    void realRecordVoice();
    void picker(CPhpickImageBase* picker, const QStringList& didFinishPicking);
    void mediaPicker(const QStringList& didPickMediaItems);

    // The answers of the import jobs; false for other keys.
    bool finishImportJob(const DoThingsResult& result, bool stopped);
    bool importJobProgress(const DoThingsResult& result);

private:
    void startImportJob(const char* key, const QVariant& parameters, bool withCancel);

    GIAccordionViewController& m_Screen;
    CFileBrowserState& m_State;
};
