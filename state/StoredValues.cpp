#include "state/StoredValues.h"

#include "state/DecimalText.h"

#include <cmath>
#include <limits>

namespace varnix
{
namespace
{
    constexpr std::int64_t intMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t intMin = std::numeric_limits<std::int32_t>::min();

    std::int64_t clampToInt (std::int64_t v) noexcept
    {
        return v < intMin ? intMin : (v > intMax ? intMax : v);
    }

    // The framework's integer reading of a double is a plain cast, undefined for
    // NaN and huge values; saturate instead (identical for every sane value).
    std::int32_t readInteger (const juce::var& value) noexcept
    {
        if (value.isDouble())
        {
            const double d = value;

            if (std::isnan (d))
                return 0;

            return (std::int32_t)clampToInt ((std::int64_t)juce::jlimit ((double)intMin, (double)intMax, d));
        }

        return (int)value;
    }

    // nearest(y): halves go to the even neighbour.
    std::int64_t nearestEven (float y) noexcept
    {
        if (std::isnan (y))
            return 0;

        if (y >= (float)intMax)
            return intMax;

        if (y <= (float)intMin)
            return intMin;

        const float below = std::floor (y);
        const float fraction = y - below; // exact: below and y are within one unit
        auto result = (std::int64_t)below;

        if (fraction > 0.5f || (fraction == 0.5f && (result & 1) != 0))
            ++result;

        return result;
    }

    std::int64_t nearestAwayFromZero (float y) noexcept
    {
        constexpr float limit = 9.0e18f; // inside the int64 range

        if (std::isnan (y))
            return 0;

        return (std::int64_t)std::round (juce::jlimit (-limit, limit, y));
    }

    // The number a form's cell is divided by; 0 for the forms without a plain divisor.
    // Transpose and octave shift by an offset first (see below).
    float divisorOf (StoredForm form) noexcept
    {
        switch (form)
        {
        case StoredForm::thousandths:    return 1000.0f;
        case StoredForm::hundredths:     return 100.0f;
        case StoredForm::per127:         return 127.0f;
        case StoredForm::sixteenths:     return 16.0f;
        case StoredForm::per4095:        return 4095.0f;
        case StoredForm::tenths:         return 10.0f;
        case StoredForm::twelfths:       return 12.0f;
        case StoredForm::chord:          return 200.0f;
        case StoredForm::tenThousandths: return 10000.0f;
        case StoredForm::transpose:      return 100.0f;
        case StoredForm::octave:         return 10.0f;
        case StoredForm::none:
        case StoredForm::flag:
            break;
        }

        return 0.0f;
    }

    // Offset added before dividing: transposes of -12..12 and octaves of -2..2
    // are kept as non-negative numbers.
    std::int64_t offsetOf (StoredForm form) noexcept
    {
        return form == StoredForm::transpose ? 12 : (form == StoredForm::octave ? 2 : 0);
    }
} // namespace

std::int32_t integerOf (const juce::var& value) noexcept
{
    // Texts come from edit labels ("+5", "-12") and stored files. The framework's own
    // integer reading takes a leading '+' for no number at all (0), so every text goes
    // through the one sign-aware reader that the settings store uses as well.
    if (value.isString())
        return parseDecimalPrefix (value.toString());

    return readInteger (value);
}

float boolToStoredValue (const juce::var& value) noexcept
{
    return (bool)value ? 1.0f : 0.0f;
}

float toStoredForm (StoredForm form, const juce::var& value) noexcept
{
    switch (form)
    {
    case StoredForm::flag:
        return boolToStoredValue (value);
    case StoredForm::transpose:
    case StoredForm::octave:
        return toStoredForm (form, readInteger (value));
    case StoredForm::none:
        return noStoredValue;
    default:
        break;
    }

    return (float)(double)value / divisorOf (form);
}

float toStoredForm (StoredForm form, std::int32_t value) noexcept
{
    switch (form)
    {
    case StoredForm::none:
        return noStoredValue;
    case StoredForm::flag:
        return value != 0 ? 1.0f : 0.0f;
    default:
        return (float)((std::int64_t)value + offsetOf (form)) / divisorOf (form);
    }
}

std::int64_t restoreInteger (StoredForm form, float x) noexcept
{
    switch (form)
    {
    case StoredForm::none:
        return noRestoredValue;
    case StoredForm::flag:
        return x != 0.0f ? 1 : 0; // NaN != 0: true
    case StoredForm::chord:
        return nearestAwayFromZero (x * divisorOf (form));
    default:
        return clampToInt (nearestEven (x * divisorOf (form)) - offsetOf (form));
    }
}

juce::var fromStoredForm (StoredForm form, float stored)
{
    const auto restored = restoreInteger (form, stored);

    switch (form)
    {
    case StoredForm::flag:
        return juce::var (restored != 0);
    case StoredForm::chord:
        return juce::var ((juce::int64)restored);
    default:
        return juce::var ((int)restored);
    }
}

StoredForm storedFormOf (const juce::Identifier& id) noexcept
{
    const auto info = recogniseIdentifier (id);

    switch (info.kind)
    {
    case IdentifierInfo::Kind::named:
        return namedInfo (info.named).storedForm;
    case IdentifierInfo::Kind::familyMember:
        return familyInfo (info.family).storedForm;
    case IdentifierInfo::Kind::unknown:
        break;
    }

    const auto family = familyByPrefix (id);
    return family != Family::count ? familyInfo (family).storedForm : StoredForm::none;
}

float toStoredValue (const juce::Identifier& id, const juce::var& value) noexcept
{
    return toStoredForm (storedFormOf (id), value);
}

juce::var fromStoredValue (const juce::Identifier& id, float stored)
{
    return fromStoredForm (storedFormOf (id), stored);
}
} // namespace varnix
