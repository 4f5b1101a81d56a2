// JUCE's LV2 manifest writer, run with HOME and XDG_CONFIG_HOME inside the build tree so that
// building the plug-in never reads or writes the builder's own settings.

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#define main juceLv2DumpMain
#include GRAVLOW_LV2_DUMP_PROGRAM
#undef main

int main (int argc, const char** argv)
{
    const std::string home = GRAVLOW_LV2_HELPER_HOME;
    const std::string config = home + "/.config";
    mkdir (home.c_str(), 0755);
    mkdir (config.c_str(), 0755);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    return juceLv2DumpMain (argc, argv);
}
