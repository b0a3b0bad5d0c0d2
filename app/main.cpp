// The entry point of the vantory executable.

#include "app/AppLaunch.h"

int main(int argc, char** argv)
{
    return vantoryMain(argc, argv);
}
