#include "theme/TextFallback.h"

#include "platform/TypefaceCoverage.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace varnix
{
namespace
{
    /** The fallback family for one character, decided once per process: the installed
        typefaces do not change while it runs. */
    juce::String fallbackFamilyFor (juce::juce_wchar character)
    {
        static std::mutex lock;
        static std::unordered_map<juce::juce_wchar, juce::String> families;
        const std::scoped_lock guard (lock);
        if (const auto found = families.find (character); found != families.end())
            return found->second;
        auto family = platform::findTypefaceWithGlyphs (juce::String::charToString (character));
        families.emplace (character, family);
        return family;
    }

    /** A typeface that is its primary typeface for the characters that one has, and an
        installed typeface found for each of the others. Glyph numbers of the primary pass
        unchanged; a fallback's carry the fallback's number above them. */
    class FallbackTypeface final : public juce::Typeface
    {
    public:
        explicit FallbackTypeface (juce::Typeface::Ptr primaryToUse)
            : juce::Typeface (primaryToUse->getName(), primaryToUse->getStyle()), primary (std::move (primaryToUse)),
              primaryKnown (platform::typefaceHasGlyphs (getName(), "AZaz09"))
        {
        }

        const juce::Typeface::Ptr& getPrimary() const noexcept { return primary; }

        float getAscent() const override { return primary->getAscent(); }
        float getDescent() const override { return primary->getDescent(); }
        float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
        bool isHinted() const override { return primary->isHinted(); }
        bool isSuitableForFont (const juce::Font& font) const override { return primary->isSuitableForFont (font); }

        float getStringWidth (const juce::String& text) override
        {
            if (coveredByPrimary (text))
                return primary->getStringWidth (text);

            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            getGlyphPositions (text, glyphs, offsets);
            return offsets.isEmpty() ? 0.0f : offsets.getLast();
        }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
        {
            if (coveredByPrimary (text))
            {
                primary->getGlyphPositions (text, glyphs, offsets);
                return;
            }

            // Runs of characters drawn by one typeface, laid out by it, one after another.
            offsets.add (0.0f);
            float x = 0.0f;
            auto p = text.getCharPointer();
            while (! p.isEmpty())
            {
                const int source = sourceFor (*p);
                juce::String run;
                while (! p.isEmpty() && sourceFor (*p) == source)
                    run += p.getAndAdvance();

                juce::Array<int> runGlyphs;
                juce::Array<float> runOffsets;
                auto& face = source == 0 ? primary : fallbacks[(size_t) source - 1];
                face->getGlyphPositions (run, runGlyphs, runOffsets);
                // The text's characters and the glyphs go in step (one glyph per character,
                // as the framework lays text out): a face that returns fewer is padded.
                for (int i = 0; i < run.length(); ++i)
                {
                    const int glyph = i < runGlyphs.size() ? runGlyphs[i] : -1;
                    glyphs.add (glyph < 0 || source == 0 ? glyph : (source << fallbackShift) | glyph);
                    const float advance = i + 1 < runOffsets.size() ? runOffsets[i + 1] : runOffsets.getLast();
                    offsets.add (x + advance);
                }
                x = offsets.getLast();
            }
        }

        bool getOutlineForGlyph (int glyph, juce::Path& path) override
        {
            auto [face, number] = faceOf (glyph);
            return face != nullptr && face->getOutlineForGlyph (number, path);
        }

        juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float height) override
        {
            auto [face, number] = faceOf (glyph);
            return face != nullptr ? face->getEdgeTableForGlyph (number, transform, height) : nullptr;
        }

        juce::String familyFor (juce::juce_wchar c)
        {
            const int source = sourceFor (c);
            if (source == 0)
                return primaryKnown && ! primaryLacks (c) ? getName() : juce::String();
            return fallbacks[(size_t) source - 1]->getName();
        }

    private:
        // Above every glyph number a face gives (the framework's own faces on Linux number
        // their glyphs by character, up to 0x10ffff).
        static constexpr int fallbackShift = 21;

        juce::Typeface::Ptr primary;
        const bool primaryKnown; // a family the system can answer for
        std::mutex lock;
        std::unordered_map<juce::juce_wchar, bool> lacks;         // characters asked about
        std::unordered_map<juce::juce_wchar, int> sources;        // 0 primary, k fallbacks[k - 1]
        std::vector<juce::Typeface::Ptr> fallbacks;
        std::map<juce::String, int> fallbackByFamily;

        bool primaryLacks (juce::juce_wchar c)
        {
            // The theme's faces are chosen for their Latin letters: the text that has only
            // those keeps its path through the primary whatever the system says.
            if (c < 0x80 || ! primaryKnown)
                return false;
            const std::scoped_lock guard (lock);
            if (const auto found = lacks.find (c); found != lacks.end())
                return found->second;
            const bool missing = ! platform::typefaceHasGlyphs (getName(), juce::String::charToString (c));
            lacks.emplace (c, missing);
            return missing;
        }

        bool coveredByPrimary (const juce::String& text)
        {
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (primaryLacks (*p))
                    return false;
            return true;
        }

        int sourceFor (juce::juce_wchar c)
        {
            if (! primaryLacks (c))
                return 0;
            {
                const std::scoped_lock guard (lock);
                if (const auto found = sources.find (c); found != sources.end())
                    return found->second;
            }
            const auto family = fallbackFamilyFor (c);
            const std::scoped_lock guard (lock);
            int source = 0;
            if (family.isNotEmpty() && ! family.equalsIgnoreCase (getName()))
            {
                if (const auto known = fallbackByFamily.find (family); known != fallbackByFamily.end())
                    source = known->second;
                else if (auto face = juce::Font::getDefaultTypefaceForFont (juce::Font (family, getStyle(), 10.0f)))
                {
                    fallbacks.push_back (face);
                    source = (int) fallbacks.size();
                    fallbackByFamily.emplace (family, source);
                }
            }
            sources.emplace (c, source);
            return source;
        }

        std::pair<juce::Typeface*, int> faceOf (int glyph)
        {
            const int source = glyph < 0 ? 0 : glyph >> fallbackShift;
            if (source == 0)
                return { primary.get(), glyph };
            const std::scoped_lock guard (lock);
            if ((size_t) source > fallbacks.size())
                return { nullptr, 0 };
            return { fallbacks[(size_t) source - 1].get(), glyph & ((1 << fallbackShift) - 1) };
        }
    };
} // namespace

juce::Font withTextFallback (const juce::Font& font)
{
    if (hasTextFallback (font))
        return font;
    auto primary = font.getTypefacePtr();
    if (primary == nullptr)
        return font;

    juce::Font result (juce::Typeface::Ptr (new FallbackTypeface (primary)));
    result.setHeight (font.getHeight());
    result.setHorizontalScale (font.getHorizontalScale());
    result.setExtraKerningFactor (font.getExtraKerningFactor());
    result.setUnderline (font.isUnderlined());
    return result;
}

bool hasTextFallback (const juce::Font& font)
{
    return dynamic_cast<FallbackTypeface*> (font.getTypefacePtr().get()) != nullptr;
}

juce::String familyDrawing (const juce::Font& font, juce::juce_wchar character)
{
    if (auto* face = dynamic_cast<FallbackTypeface*> (font.getTypefacePtr().get()))
        return face->familyFor (character);
    return font.getTypefaceName();
}
} // namespace varnix
