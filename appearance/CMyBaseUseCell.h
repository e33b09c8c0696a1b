#pragma once
#include "platform/widgets/TableView.h"

// A table row of the skinned lists. Rows are values the table paints; a
// data source fills one of these and hands it back as the row.
class CMyBaseUseCell : public platform::TableViewCell {
public:
    // A row with the disclosure indicator shows the skin's arrow instead of
    // the platform's (only its tint renewed when it has one); any other
    // accessory loses the arrow.
    void checkGeneralOrRemoveAccessoryView();
};
