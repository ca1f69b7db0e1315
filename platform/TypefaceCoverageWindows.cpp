/*
 * Answers the coverage questions through GDI by selecting a face into a memory device context and
 * asking for the glyph indices of the text. The search builds one list of candidate families, from
 * the registry's font links, a fixed list and the installed faces in that order, and puts each
 * through the same test as a single family. Candidates need not be installed, because a face that
 * GDI replaces with another counts as having no glyphs.
 */
#include "platform/TypefaceCoverage.h"

#include "platform/WindowsCalls.h"

#include <vector>

namespace platform::system
{
namespace
{
    /** A memory device context with the face of the given family selected; invalid when GDI
        has no face of that name (it would stand another face in). */
    class FaceContext
    {
    public:
        explicit FaceContext (const juce::String& family)
        {
            // LF_FACESIZE (32) counts the terminating zero, so a name of 32 characters or more
            // cannot fit the description.
            if (family.isEmpty() || family.length() >= LF_FACESIZE)
                return;

            LOGFONTW description {};
            description.lfHeight = -32;
            description.lfCharSet = DEFAULT_CHARSET;
            family.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (description.lfFaceName),
                                sizeof (description.lfFaceName));
            context = CreateCompatibleDC (nullptr);
            font = CreateFontIndirectW (&description);
            if (context == nullptr || font == nullptr)
                return;
            previous = SelectObject (context, font);

            // GDI selects a substitute without an error when the name is unknown, so the name of
            // the face really selected is compared with the one asked for.
            WCHAR chosen[LF_FACESIZE] = {};
            if (GetTextFaceW (context, LF_FACESIZE, chosen) > 0)
                valid = family.equalsIgnoreCase (juce::String (chosen));
        }

        ~FaceContext()
        {
            // The order matters: GDI does not delete a font that is still selected into a context,
            // so the earlier one goes back first. Each handle is tested because the constructor
            // can return at several points.
            if (previous != nullptr)
                SelectObject (context, previous);
            if (font != nullptr)
                DeleteObject (font);
            if (context != nullptr)
                DeleteDC (context);
        }

        // A copy would release the same GDI handles a second time.
        FaceContext (const FaceContext&) = delete;
        FaceContext& operator= (const FaceContext&) = delete;

        bool hasGlyphs (const juce::String& text) const
        {
            if (! valid)
                return false;

            // One UTF-16 unit each: a character beyond the Basic Multilingual Plane (two
            // units) is left out, GDI cannot answer for it.
            std::vector<WCHAR> units;
            // Control characters below 0x20 are left out too, so a line break does not rule a face
            // out. For "A", a line feed and U+1F600 only 0x41 is asked for.
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p < 0x10000 && *p >= 0x20)
                    units.push_back ((WCHAR) *p);
            // Nothing left to ask for counts as covered, but only for a valid face.
            if (units.empty())
                return true;

            std::vector<WORD> glyphs (units.size());
            if (GetGlyphIndicesW (context, units.data(), (int) units.size(), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS)
                == GDI_ERROR)
                return false;
            // 0xffff is the index that GGI_MARK_NONEXISTING_GLYPHS gives for a missing glyph.
            for (const auto glyph : glyphs)
                if (glyph == 0xffff)
                    return false;
            return true;
        }

    private:
        HDC context = nullptr;
        HFONT font = nullptr;
        HGDIOBJ previous = nullptr;
        bool valid = false;
    };

    /** The families the system links to its user-interface faces for the characters they
        lack (FontLink\SystemLink: "FILE.TTC,Family[,scaling]" lines). */
    juce::StringArray linkedFamilies()
    {
        juce::StringArray families;
        for (const auto* face : { L"Segoe UI", L"Tahoma", L"Microsoft Sans Serif", L"Arial" })
        {
            DWORD size = 0;
            constexpr auto key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
            // The first call only asks for the size, which is in bytes; a face without an entry is
            // skipped.
            if (RegGetValueW (HKEY_LOCAL_MACHINE, key, face, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS
                || size == 0)
                continue;
            // Two zeros more than the value needs, so the walk below ends at an empty string: 100
            // bytes give 52 units.
            std::vector<WCHAR> lines (size / sizeof (WCHAR) + 2, 0);
            if (RegGetValueW (HKEY_LOCAL_MACHINE, key, face, RRF_RT_REG_MULTI_SZ, nullptr, lines.data(), &size)
                != ERROR_SUCCESS)
                continue;
            for (const WCHAR* line = lines.data(); *line != 0; line += wcslen (line) + 1)
            {
                // "FILE.TTC,Family,128,96" gives "Family"; a line that names only a file is
                // skipped.
                const auto parts = juce::StringArray::fromTokens (juce::String (line), ",", "");
                if (parts.size() >= 2)
                    families.addIfNotAlreadyThere (parts[1].trim());
            }
        }
        return families;
    }

    int CALLBACK addFamily (const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list)
    {
        // Faces named with a leading '@' are the vertical forms of East Asian faces.
        if (font->lfFaceName[0] != L'@')
            reinterpret_cast<juce::StringArray*> (list)->addIfNotAlreadyThere (juce::String (font->lfFaceName));
        // Any value but zero keeps the enumeration going.
        return 1;
    }

    juce::StringArray installedFamilies()
    {
        juce::StringArray families;
        LOGFONTW any {};
        // With this character set and an empty face name GDI lists the families of all character
        // sets, one family possibly several times, hence the check for duplicates in addFamily.
        any.lfCharSet = DEFAULT_CHARSET;
        if (auto* context = CreateCompatibleDC (nullptr))
        {
            EnumFontFamiliesExW (context, &any, addFamily, reinterpret_cast<LPARAM> (&families), 0);
            DeleteDC (context);
        }
        return families;
    }
} // namespace

bool typefaceHasGlyphs (const juce::String& family, const juce::String& text)
{
    return FaceContext (family).hasGlyphs (text);
}

juce::String findTypefaceWithGlyphs (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    auto candidates = linkedFamilies();
    // The user-interface faces of the scripts, newest first within each script.
    for (const auto* face : { "Yu Gothic UI", "Meiryo UI", "Meiryo", "MS UI Gothic", "MS Gothic",
                              "Microsoft YaHei UI", "Microsoft YaHei", "SimSun", "Microsoft JhengHei UI",
                              "Microsoft JhengHei", "PMingLiU", "Malgun Gothic", "Gulim", "Nirmala UI",
                              "Leelawadee UI", "Ebrima", "Segoe UI Historic", "Segoe UI Symbol", "Segoe UI",
                              "Arial Unicode MS" })
        candidates.addIfNotAlreadyThere (face);
    candidates.addArray (installedFamilies());
    // Ignores case and keeps the first of equal names, so a family holds its most preferred place
    // and is not tested twice.
    candidates.removeDuplicates (true);

    for (const auto& family : candidates)
        if (typefaceHasGlyphs (family, text))
            return family;
    return {};
}
} // namespace platform::system
