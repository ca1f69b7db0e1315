#pragma once

#include "state/StateIdentifiers.h"

#include <cstdint>

namespace varnix
{
/** What an identifier outside the stored-value table converts to, both ways. */
constexpr float noStoredValue = -9999.0f;
constexpr int noRestoredValue = -9999;

/** 1.0 when the value reads as true, else 0.0. */
float boolToStoredValue (const juce::var& value) noexcept;

/** The stored form of a value under one conversion. Divisions and products run
    in single precision, as the stored format was written. */
float toStoredForm (StoredForm, const juce::var& value) noexcept;
float toStoredForm (StoredForm, std::int32_t value) noexcept;

/** The integer a stored float restores to: flags give 0 or 1 (a NaN reads as
    1), chord cells round halves away from zero, every other form rounds halves
    to even. Values beyond the int range saturate and a NaN restores to 0
    rather than being undefined. A form without conversion gives -9999. */
std::int64_t restoreInteger (StoredForm, float stored) noexcept;

/** The integer a state-tree value reads as: a double is rounded towards zero and
    saturated to the int range (a NaN reads as 0), a boolean as 0 or 1, a text as its
    leading integer with an optional sign ("+5" is 5; parseDecimalPrefix). The framework's own conversion is a plain cast, undefined for NaN
    and huge doubles, and the tree takes values from hosts and the Max device. */
std::int32_t integerOf (const juce::var& value) noexcept;

/** The state value a stored float restores to: a boolean for flags, a 64-bit
    integer for chord cells, else an integer. */
juce::var fromStoredForm (StoredForm, float stored);

/** The conversion an identifier uses. Named identifiers and exact family
    members are looked up; any other text that begins with a family code
    converts like that family's first member. */
StoredForm storedFormOf (const juce::Identifier&) noexcept;

float toStoredValue (const juce::Identifier&, const juce::var& value) noexcept;
juce::var fromStoredValue (const juce::Identifier&, float stored);
} // namespace varnix
