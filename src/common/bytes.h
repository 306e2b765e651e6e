#pragma once
// Fixed-size little-endian records: every record that goes to the keyboard or into a file is
// held as its bytes, with named fields that know their offset, so that byte order and layout
// are explicit and checked at compile time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace rv57 {

template <typename T>
constexpr T LoadLE(const std::uint8_t* p) {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(p[i])
                                                  << (8 * i));
    return static_cast<T>(v);
}

template <typename T>
constexpr void StoreLE(std::uint8_t* p, T value) {
    static_assert(std::is_integral_v<T>);
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint16_t LoadLE16(std::span<const std::uint8_t> s, std::size_t off) {
    return off + 2 <= s.size() ? LoadLE<std::uint16_t>(s.data() + off) : 0;
}

// A little-endian integer field of type T at byte Offset.
template <typename T, std::size_t Offset>
struct Field {
    using type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t size = sizeof(T);
    static constexpr std::size_t end = Offset + sizeof(T);
};

// A run of Size bytes at byte Offset (sub-records, text buffers, arrays).
template <std::size_t Offset, std::size_t Size>
struct Bytes {
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t size = Size;
    static constexpr std::size_t end = Offset + Size;
};

// A record of exactly N bytes.
template <std::size_t N>
struct Record {
    static constexpr std::size_t kSize = N;
    std::array<std::uint8_t, N> bytes{};

    template <typename F>
    typename F::type Get() const {
        static_assert(F::end <= N, "field outside the record");
        return LoadLE<typename F::type>(bytes.data() + F::offset);
    }
    template <typename F>
    void Set(typename F::type v) {
        static_assert(F::end <= N, "field outside the record");
        StoreLE<typename F::type>(bytes.data() + F::offset, v);
    }
    template <typename R>
    std::span<std::uint8_t, R::size> Span() {
        static_assert(R::end <= N, "range outside the record");
        return std::span<std::uint8_t, R::size>(bytes.data() + R::offset, R::size);
    }
    template <typename R>
    std::span<const std::uint8_t, R::size> Span() const {
        static_assert(R::end <= N, "range outside the record");
        return std::span<const std::uint8_t, R::size>(bytes.data() + R::offset, R::size);
    }
    std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
    std::uint8_t* data() { return bytes.data(); }
    const std::uint8_t* data() const { return bytes.data(); }
    static constexpr std::size_t size() { return N; }
    std::span<std::uint8_t, N> span() { return bytes; }
    std::span<const std::uint8_t, N> span() const { return bytes; }
    // Takes the bytes of `in` when it is exactly N long.
    bool Assign(std::span<const std::uint8_t> in) {
        if (in.size() != N) return false;
        std::memcpy(bytes.data(), in.data(), N);
        return true;
    }
    void Clear() { bytes.fill(0); }
    bool operator==(const Record&) const = default;
};

}  // namespace rv57
