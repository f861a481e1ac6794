#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>

namespace morva {

// A small registry of keys and typed values, read the way the Windows registry is: open a
// key under a root with an access mask, query one value's type and bytes into a buffer the
// caller owns, close the key. Names are 8-bit text in the system code page and match
// without regard to ASCII case.
using KeyHandle = std::uint32_t;

inline constexpr KeyHandle kNoKey = 0;
inline constexpr KeyHandle kClassesRoot = 0x80000000u;
inline constexpr KeyHandle kCurrentUser = 0x80000001u;
inline constexpr KeyHandle kLocalMachine = 0x80000002u;
inline constexpr KeyHandle kUsers = 0x80000003u;

// Access rights of a key.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001u;
inline constexpr std::uint32_t kKeySetValue = 0x0002u;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004u;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008u;
inline constexpr std::uint32_t kKeyNotify = 0x0010u;
inline constexpr std::uint32_t kKeyCreateLink = 0x0020u;
inline constexpr std::uint32_t kReadControl = 0x00020000u;
inline constexpr std::uint32_t kKeyRead =
    kReadControl | kKeyQueryValue | kKeyEnumerateSubKeys | kKeyNotify; // 0x20019
inline constexpr std::uint32_t kKeyWriteRights = kKeySetValue | kKeyCreateSubKey | kKeyCreateLink;

// Value types.
inline constexpr std::uint32_t kValueNone = 0;
inline constexpr std::uint32_t kValueString = 1;
inline constexpr std::uint32_t kValueExpandString = 2;
inline constexpr std::uint32_t kValueBinary = 3;
inline constexpr std::uint32_t kValueNumber32 = 4; // least significant byte first

enum class KeyResult : std::int32_t {
    Success = 0,
    NotFound = 2,
    AccessDenied = 5,
    InvalidHandle = 6,
    MoreData = 234,
};

class KeyValues {
public:
    KeyValues() = default;
    virtual ~KeyValues() = default;
    KeyValues(const KeyValues&) = delete;
    KeyValues& operator=(const KeyValues&) = delete;

    // Opens keyName under parent (a root or an open key). On success key names the open key;
    // otherwise key is left as it was.
    virtual KeyResult OpenKey(KeyHandle parent, const QByteArray& keyName, std::uint32_t access,
                              KeyHandle& key) = 0;
    // Reads a value of an open key. size is the length of the data on success; with MoreData
    // (the data does not fit data) it is the length needed and data is left as it was.
    virtual KeyResult QueryValue(KeyHandle key, const QByteArray& valueName, std::uint32_t& type,
                                 std::span<char> data, std::uint32_t& size) = 0;
    virtual KeyResult CloseKey(KeyHandle key) = 0;
};

} // namespace morva
