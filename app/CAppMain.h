#pragma once

// Process start-up: the application object, the home folder, the device
// facts, clean exits on SIGTERM/SIGINT, then the app delegate's launch.
class CAppMain {
public:
    static int run(int argc, char** argv);
};
