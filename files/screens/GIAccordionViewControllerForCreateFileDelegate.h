#pragma once
#include <QString>

// Told the full path of the file to create when the new-file dialog closes
// with a name; the delegate writes the file.
class GIAccordionViewControllerForCreateFileDelegate {
public:
    virtual ~GIAccordionViewControllerForCreateFileDelegate() = default;
    virtual void createFileWithFullPath(const QString& fullPath) = 0;
};
