#pragma once
#include "readers/screens/AddBookmarkViewController.h"

// The page that edits a bookmark's name and address.
class EditBookmarkViewController : public AddBookmarkViewController {
public:
    explicit EditBookmarkViewController(QObject* parent = nullptr) : AddBookmarkViewController(true, parent) {}
};
