#pragma once

#include <array>
#include <atomic>

// Lengths in bars (one bar = 4 beats), indexed by the choice index of the matching parameter.
inline constexpr std::array<double, 10> syncDivisionBars { 4.0, 2.0, 1.0, 1.0 / 2, 1.0 / 4, 1.0 / 8, 1.0 / 16, 1.0 / 32, 1.0 / 64, 1.0 / 128 };
inline constexpr std::array<double, 7> sweepBars { 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };
inline constexpr std::array<double, 4> randomDivisionBars { 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2 };
inline constexpr std::array<double, 6> restBars { 2.0, 1.0, 1.0 / 2, 1.0 / 4, 1.0 / 8, 1.0 / 16 };

// A choice parameter's raw value is its index as a float.
inline int choiceIndexOf (const std::atomic<float>* raw) noexcept
{
    return (int) raw->load();
}

inline bool isSwitchedOn (const std::atomic<float>* raw) noexcept
{
    return raw->load() > 0.5f;
}

// Table entry for a choice index, clamped so that a stray raw value never reads past the table.
template <size_t size>
constexpr double barsAt (const std::array<double, size>& table, int index) noexcept
{
    return table[(size_t) (index < 0 ? 0 : (index >= (int) size ? (int) size - 1 : index))];
}
