/*
 * Keeps a set as one 64-bit mask in which the element with ordinal n owns bit n, so union (+),
 * difference (-) and intersection (*) are single bitwise operations. The operators build a new set
 * through FromBits, while Include and Exclude change the set in place and return it for chaining.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kiv {

/// A set of values of a small enumeration (at most 64 values), as the host library's
/// `set of` types: `TFontStyles Style{fsBold, fsItalic}; Style.Contains(fsBold)`.
template <class E>
class TSet {
public:
    using TElement = E;

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> Items)
    {
        for (E Item : Items)
            Include(Item);
    }
    static constexpr TSet FromBits(std::uint64_t Bits)
    {
        TSet S;
        S.FBits = Bits;
        return S;
    }

    constexpr bool Contains(E Item) const { return (FBits & Bit(Item)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr std::uint64_t Bits() const { return FBits; }
    constexpr TSet& Include(E Item)
    {
        FBits |= Bit(Item);
        return *this;
    }
    constexpr TSet& Exclude(E Item)
    {
        FBits &= ~Bit(Item);
        return *this;
    }

    constexpr TSet operator+(TSet Other) const { return FromBits(FBits | Other.FBits); }
    constexpr TSet operator-(TSet Other) const { return FromBits(FBits & ~Other.FBits); }
    constexpr TSet operator*(TSet Other) const { return FromBits(FBits & Other.FBits); }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    // The ordinal must lie in 0 to 63, since a larger shift is undefined. Ordinal 3 gives 8.
    static constexpr std::uint64_t Bit(E Item) { return std::uint64_t(1) << unsigned(Item); }
    std::uint64_t FBits = 0;
};

} // namespace kiv
