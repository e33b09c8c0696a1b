/*
 * Hands the command line to CAppMain::run and passes its result to exitProcess.
 */
#include "app/CAppMain.h"
#include "platform/widgets/Application.h"

int main(int argc, char** argv)
{
    platform::Application::exitProcess(CAppMain::run(argc, argv));
}
