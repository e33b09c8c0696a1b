/*
 * Runs the app and ends the process with its result.
 */
#include "foundation/CAppMain.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    platform::Application::exitProcess(CAppMain::run(argc, argv));
}
