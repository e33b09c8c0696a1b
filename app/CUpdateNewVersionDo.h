#pragma once

// Brings the settings and the document folder of an older installation up to
// the current data version, once. Runs during the launch before any screen.
class CUpdateNewVersionDo {
public:
    static constexpr int kDataVersion = 8;

    // Creates and loads the settings record, then migrates it. A settings
    // file that could not be read has been kept aside by the record; the user
    // is told once the launch has finished.
    static void checkUpdateNewVersionDo();
};
