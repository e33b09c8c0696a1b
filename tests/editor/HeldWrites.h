#pragma once

#include "editor/text/CCodeDocument.h"
#include "tests/support/TestSupport.h"

#include <QSemaphore>

#include <atomic>

// Holds each background write of a code document until the test lets it go
// (mayWrite.release()); started counts the writes that reached the writer.
struct HeldWrites {
    QSemaphore mayWrite;
    std::atomic<int> started{0};

    HeldWrites()
    {
        CCodeDocument::setBeforeBackgroundWriteForTesting([this] {
            ++started;
            mayWrite.tryAcquire(1, testsupport::kHangGuardMs);
        });
    }
    ~HeldWrites()
    {
        CCodeDocument::setBeforeBackgroundWriteForTesting({});
        mayWrite.release(100);
        CCodeDocument::waitForBackgroundSaves();
    }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;
};
