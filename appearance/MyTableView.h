#pragma once

namespace platform {
class TableView;
}

// The skin's addition to tables: the background picture behind the rows, or
// the background colour.
class MyTableView {
public:
    static void changeViewBack(platform::TableView* table);
};
