// What a host process sees of each bundle's library: its dynamic symbol table holds the
// entry points of its format and nothing of the plug-in's own code, of JUCE, of the standard
// library's templates or of the libraries JUCE's plug-in hosting brings (lilv and its kin,
// which hosts link themselves and would bind the bundle's calls to).
#include "HostRunner.h"

#include <set>
#include <sstream>

using namespace bundletest;

namespace
{
using Names = std::set<std::string>;

struct BundleCase
{
    const char* name;
    const char* bundle;
    Names entryPoints;
};

const Names vst3EntryPoints { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
const Names lv2EntryPoints { "lv2_descriptor", "lv2ui_descriptor" };

/** The one shared library inside a bundle: Contents/<arch>-linux/<name>.so for VST3, the
    bundle folder's own <name>.so for LV2. */
juce::File libraryIn (const juce::File& bundle)
{
    const auto vst3Contents = bundle.getChildFile ("Contents");
    const auto folder = vst3Contents.isDirectory() ? vst3Contents : bundle;
    const auto libraries = folder.findChildFiles (juce::File::findFiles, vst3Contents.isDirectory(), "*.so");

    if (libraries.size() != 1)
    {
        ADD_FAILURE() << "expected one library in " << bundle.getFullPathName() << ", found " << libraries.size();
        return {};
    }

    return libraries.getFirst();
}

/** The names nm lists as defined in the library's dynamic symbol table. */
Names definedDynamicSymbols (const juce::File& library)
{
    const auto finished = runProcess ({ "nm", "--dynamic", "--defined-only", "--format=posix",
                                        library.getFullPathName() });
    EXPECT_TRUE (finished.started) << "cannot start nm (Debian: binutils)";
    EXPECT_EQ (finished.exitCode, 0) << "nm failed on " << library.getFullPathName();

    // Each line: <name> <type> <value> <size>; a versioned name carries @VERSION.
    Names names;
    std::istringstream lines (finished.output);
    std::string line;

    while (std::getline (lines, line))
    {
        auto name = line.substr (0, line.find (' '));
        name = name.substr (0, name.find ('@'));

        if (!name.empty())
            names.insert (name);
    }

    return names;
}

std::string listed (const Names& names)
{
    std::string text;
    for (auto& name : names)
        text += "\n    " + name;
    return text.empty() ? " (none)" : text;
}

} // namespace

TEST (BundleExports, EachLibraryExportsItsEntryPointsOnly)
{
    const BundleCase cases[] {
        { "Varnix.vst3", VARNIX_BUNDLE_VARNIX, vst3EntryPoints },
        { "VarnixVST.vst3", VARNIX_BUNDLE_VARNIXVST, vst3EntryPoints },
        { "VarnixVST.lv2", VARNIX_BUNDLE_VARNIXVST_LV2, lv2EntryPoints },
    };

    for (auto& bundleCase : cases)
    {
        SCOPED_TRACE (bundleCase.name);
        const auto library = libraryIn (juce::File (bundleCase.bundle));
        if (library == juce::File())
            continue;

        const auto exported = definedDynamicSymbols (library);

        Names missing, extra;
        for (auto& name : bundleCase.entryPoints)
            if (exported.count (name) == 0)
                missing.insert (name);
        for (auto& name : exported)
            if (bundleCase.entryPoints.count (name) == 0)
                extra.insert (name);

        EXPECT_TRUE (missing.empty()) << "entry points missing from " << library.getFullPathName() << ":"
                                      << listed (missing);
        EXPECT_TRUE (extra.empty()) << extra.size() << " symbols exported besides the entry points by "
                                    << library.getFullPathName() << ":" << listed (extra);
    }
}
