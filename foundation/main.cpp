#include "foundation/CAppMain.h"

int main(int argc, char** argv)
{
    return CAppMain::run(argc, argv);
}
