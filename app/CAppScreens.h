#pragma once

// Puts the screens and pages of every library into the shell's registry
// (CScreenRegistry): the main tabs and the pages the shell's openers lead to.
// The app calls it once at start; calling it again changes nothing.
class CAppScreens {
public:
    static void registerAll();
};
