// Part of the program that writes VarnixVST.lv2's TTL files after the link (JUCE's
// juce_lv2_helper, see cmake/Lv2TurtleHelper.cmake). The program loads the library and
// constructs the plug-in once, and a constructed plug-in opens its data folder and
// database: before the program's main runs, every folder the plug-in would write in
// points at a folder of the build tree, so that a build creates or touches nothing of the
// user's.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
struct BuildTreeFolders
{
    BuildTreeFolders()
    {
        const std::filesystem::path folder (VARNIX_LV2_HELPER_FOLDER);
        std::error_code ignored;
        std::filesystem::create_directories (folder / "data", ignored);
        std::filesystem::create_directories (folder / "common", ignored);

        // The plug-in's own data folder and the shared one (platform/SpecialFolders.h,
        // platform/InstallLocations.h), and for everything else the home folder with the
        // folders of the XDG base directories in it.
        setenv ("VARNIX_DATA_ROOT", (folder / "data").c_str(), 1);
        setenv ("VARNIX_COMMON_DATA_ROOT", (folder / "common").c_str(), 1);
        setenv ("HOME", folder.c_str(), 1);

        for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            unsetenv (variable);
    }
};

const BuildTreeFolders buildTreeFolders;
} // namespace
