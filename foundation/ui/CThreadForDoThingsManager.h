#pragma once
#include "foundation/ui/CThreadForDoThings.h"

#include <QHash>
#include <QStringList>

// The registry of worker jobs: at most one running job per key. Starting and
// closing are queued to the main thread, which alone touches the registry.
class CThreadForDoThingsManager {
public:
    // The keys the app starts jobs under.
    static inline const char* const kReadOneFile = "readOneFile";
    static inline const char* const kTxtToPdf = "txtToPdf";
    static inline const char* const kBlurImage = "blurImage";
    static inline const char* const kUnzipFiles = "unzipfiles";
    static inline const char* const kZipFiles = "zipfiles";
    static inline const char* const kZipSelectFiles = "zipselectfiles";
    static inline const char* const kMoveSelectFiles = "moveSelectFiles";
    static inline const char* const kCopySelectFiles = "copySelectFiles";
    static inline const char* const kSearchFiles = "searchFiles";
    static inline const char* const kSaveImage = "saveImage";
    static inline const char* const kSaveVedio = "saveVedio";
    static inline const char* const kSaveManyImageNew = "saveManyImageNew";
    static inline const char* const kSaveManyMusic = "saveManyMusic";
    static inline const char* const kGetAllFolder = "getAllFolder";

    static CThreadForDoThingsManager* getThreadForDoThingsManager();

    // The calling thread becomes the callback thread.
    static void createNewThreadForDoThings(const QVariant& parameters, const QString& key,
                                           CThreadForDoThingsDelegate* delegate,
                                           CThreadForDoThings::WorkerFunction func);
    static void createNewThreadForDoThings(const QVariant& parameters, const QString& key,
                                           CThreadForDoThingsDelegate* delegate,
                                           CThreadForDoThings::WorkerFunction func, QObject* backThread);
    static void closeOneThreadByKey(const QString& key);
    // Forgets the key only while that job has not been stopped.
    static void closeOneThreadByKey(const QString& key, const std::shared_ptr<CThreadForDoThings>& threadForDoThings);

    void addObject(const std::shared_ptr<CThreadForDoThings>& job, const QString& key);
    void removeThreadByKey(const QString& key);
    std::shared_ptr<CThreadForDoThings> jobForKey(const QString& key) const { return m_KeyandThreads.value(key); }

private:
    CThreadForDoThingsManager() = default;
    QHash<QString, std::shared_ptr<CThreadForDoThings>> m_KeyandThreads;
};
