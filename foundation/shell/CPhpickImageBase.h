#pragma once
#include <QStringList>

class CPhpickImageBase;
namespace platform {
class ViewController;
}

// Adopted by the screens that import pictures from the photo library.
class CPhpickImageBaseDelegate {
public:
    virtual ~CPhpickImageBaseDelegate() = default;
    // The picker's answer: the chosen image files, empty when cancelled.
    virtual void picker(CPhpickImageBase* picker, const QStringList& didFinishPicking) = 0;
};

// The photo-library picker: the desktop's file dialog for any number of
// images, starting in the user's Pictures folder, over a screen that takes
// the answer itself.
class CPhpickImageBase {
public:
    static void showPhpickImageBase(platform::ViewController* controller, CPhpickImageBaseDelegate* delegate);

    platform::ViewController* m_Controller() const { return m_Presenter; }

private:
    CPhpickImageBase(platform::ViewController* controller, CPhpickImageBaseDelegate* delegate);
    void showPicker();

    platform::ViewController* m_Presenter = nullptr;
    CPhpickImageBaseDelegate* m_Delegate = nullptr;
};
